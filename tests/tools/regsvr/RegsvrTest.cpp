/*
 * Runs the regsvr tool as a child process through the shell against a test COM server library and
 * checks its exit status, its merged stdout and stderr, and the registry it leaves behind. Every
 * command line is built from shell-quoted paths, and an optional environment prefix sets variables
 * for that one run, which is how the test server is told to refuse. The fixture holds a temporary
 * registry for each test, and its folder also holds the scratch files of the error cases. Usage
 * errors are expected to exit with 2, and failures to load or call the library with 1.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/com/Guid.h"
#include "platform/registry/Registry.h"
#include "tests/platform/com/TestServerIds.h"
#include "tests/support/registry/TempRegistry.h"

using lumo::registry::Root;

namespace {

// The tool and the two test libraries come from paths defined at build time.
const std::string kRegsvr = LUMO_REGSVR;
const std::string kServer = LUMO_TEST_COM_SERVER;
const std::string kNoExports = LUMO_TEST_COM_NOEXPORTS;

// Wraps a string in single quotes for the POSIX shell. Each embedded quote becomes '\'' (close,
// escaped quote, reopen), so it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

struct Outcome {
    int status = -1;
    std::string output;  // stdout and stderr together
};

// Runs regsvr with the given arguments (already quoted) and environment prefix.
Outcome regsvr(const std::string& arguments, const std::string& environment = {}) {
    // A "VAR=value" prefix sets the variable for this command only. 2>&1 merges stderr into the
    // captured text.
    const std::string command = environment + " " + quoted(kRegsvr) + " " + arguments + " 2>&1";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return outcome;
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.output.append(buffer, n);
    const int raw = pclose(pipe);
    // The status stays -1 if popen failed or the child ended by a signal. Otherwise it is the exit
    // code.
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return outcome;
}

std::string classKey() {
    return "CLSID\\" + lumo::com::guidToString(lumo::com::test::CLSID_Calculator);
}

class RegsvrTest : public ::testing::Test {
protected:
    lumo::test::TempRegistry m_registry;
};

}  // namespace

TEST_F(RegsvrTest, RegistersAndUnregisters) {
    Outcome out = regsvr(quoted(kServer));
    EXPECT_EQ(out.status, 0) << out.output;
    EXPECT_NE(out.output.find("DllRegisterServer"), std::string::npos) << out.output;
    EXPECT_EQ(lumo::registry::readValue(Root::ClassesRoot, "LumoTest.Calculator\\CLSID", ""),
              lumo::com::guidToString(lumo::com::test::CLSID_Calculator));
    // The InprocServer32 default value must be the canonical path of the library, not the path as
    // it was given.
    EXPECT_EQ(lumo::registry::readValue(Root::ClassesRoot, classKey() + "\\InprocServer32", ""),
              std::filesystem::canonical(kServer).string());

    out = regsvr("-u " + quoted(kServer));
    EXPECT_EQ(out.status, 0) << out.output;
    EXPECT_FALSE(lumo::registry::keyExists(Root::ClassesRoot, classKey()));
    EXPECT_FALSE(lumo::registry::keyExists(Root::ClassesRoot, "LumoTest.Calculator"));
}

TEST_F(RegsvrTest, FailingServerReportsStatusAndDescription) {
    // Both registering and unregistering are tried, with the server told to refuse. Each must exit
    // with 1 and print the code and description the server returned.
    for (const char* option : {"", "-u "}) {
        SCOPED_TRACE(option);
        const Outcome out = regsvr(option + quoted(kServer), "LUMO_TEST_SERVER_REFUSE=1");
        EXPECT_EQ(out.status, 1);
        EXPECT_NE(out.output.find("0x80070005"), std::string::npos) << out.output;
        EXPECT_NE(out.output.find("Registration refused by the test server"), std::string::npos)
            << out.output;
    }
    // A refused registration must leave no class key behind.
    EXPECT_FALSE(lumo::registry::keyExists(Root::ClassesRoot, classKey()));
}

TEST_F(RegsvrTest, ErrorPaths) {
    // A text file named like a library, so the tool finds it but cannot load it.
    const std::string textFile = (m_registry.path() / "notes.so").string();
    std::ofstream(textFile) << std::string(200, 'x') << "\n";
    const std::string missing = (m_registry.path() / "missing.so").string();

    struct Case {
        const char* name;
        std::string arguments;
        int status;
        std::string message;
    };
    // Argument mistakes expect status 2 with a usage message. Missing files, folders, unloadable
    // files and absent exports expect status 1.
    const Case cases[] = {
        {"no library", "", 2, "usage: regsvr [-u] LIBRARY"},
        {"only the option", "-u", 2, "usage"},
        {"unknown option", "-x " + quoted(kServer), 2, "unknown option -x"},
        {"two libraries", quoted(kServer) + " " + quoted(kServer), 2, "only one library"},
        {"missing file", quoted(missing), 1, "cannot find the library " + missing},
        {"folder", quoted(m_registry.path().string()), 1, "cannot find the library"},
        {"not a library", quoted(textFile), 1, "cannot load the library " + textFile},
        {"no register export", quoted(kNoExports), 1, "does not export DllRegisterServer"},
        {"no unregister export", "-u " + quoted(kNoExports), 1,
         "does not export DllUnregisterServer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = regsvr(c.arguments);
        EXPECT_EQ(out.status, c.status) << out.output;
        EXPECT_NE(out.output.find(c.message), std::string::npos) << out.output;
    }
}
