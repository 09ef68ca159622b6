// Several writers on one root file at the same moment: every value written must survive.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/registry/Registry.h"
#include "tests/support/registry/TempRegistry.h"

using namespace lumo::registry;

namespace {

// Four writers each run 40 rounds. Each round stores one value of its own under one of three
// subkeys (i % 3) and overwrites its own last value, so all writers hit the same root file at
// once.
constexpr int kWriters = 4;
constexpr int kWritesEach = 40;

// Names such as w2_17 are unique per writer and round, so a lost update shows up as a missing or
// wrong value.
std::string valueName(int writer, int i) {
    return "w" + std::to_string(writer) + "_" + std::to_string(i);
}

// Writes its own values and a shared counter-like value; returns false on any error.
bool runWriter(int writer) {
    try {
        for (int i = 0; i < kWritesEach; ++i) {
            writeValue(Root::LocalMachine, "SOFTWARE\\Race\\" + std::to_string(i % 3),
                       valueName(writer, i), std::to_string(writer * 1000 + i));
            writeValue(Root::LocalMachine, "SOFTWARE\\Race", "last" + std::to_string(writer),
                       std::to_string(i));
        }
        return true;
    } catch (...) {
        return false;
    }
}

// Each w_i must hold writer*1000+i, so w3_7 holds 3007, and each last value must hold 39, the
// index of the final round.
void expectAllValues() {
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kWritesEach; ++i) {
            SCOPED_TRACE(valueName(w, i));
            EXPECT_EQ(readValue(Root::LocalMachine, "SOFTWARE\\Race\\" + std::to_string(i % 3),
                                valueName(w, i)),
                      std::to_string(w * 1000 + i));
        }
        EXPECT_EQ(readValue(Root::LocalMachine, "SOFTWARE\\Race", "last" + std::to_string(w)),
                  std::to_string(kWritesEach - 1));
    }
}

}  // namespace

TEST(RegistryConcurrency, ProcessesWritingAtOnceKeepEveryValue) {
    lumo::test::TempRegistry dir;
    // A value written before the writers start must also survive all their rewrites.
    writeValue(Root::LocalMachine, "SOFTWARE\\LUMO", "Password", "0");

    // The children wait on the pipe so that they all start writing together.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(gate[1]);
            char c;
            // Each child first closes its own copy of the write end. read returns 0 (end of file)
            // only once the parent closes its copy too, so all children start together, and a
            // negative result is retried. _exit skips the parent's atexit handlers and buffered
            // output.
            while (::read(gate[0], &c, 1) < 0) {
            }
            ::_exit(runWriter(w) ? 0 : 1);
        }
        children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    // A child exits 0 only if runWriter caught no exception.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer failed";
    }
    expectAllValues();
    EXPECT_EQ(readValue(Root::LocalMachine, "SOFTWARE\\LUMO", "Password"), "0");
}

TEST(RegistryConcurrency, ThreadsWritingAtOnceKeepEveryValue) {
    lumo::test::TempRegistry dir;
    std::vector<std::thread> threads;
    std::vector<char> ok(kWriters, 0);
    // The same writers run as threads in one process. ok holds char rather than vector<bool>, so
    // each thread writes a separate byte.
    for (int w = 0; w < kWriters; ++w) threads.emplace_back([w, &ok] { ok[w] = runWriter(w); });
    for (auto& t : threads) t.join();
    for (int w = 0; w < kWriters; ++w) EXPECT_TRUE(ok[w]) << "writer " << w;
    expectAllValues();
}
