/*
 * Tests the registry functions that store each root key in its own INI-style file inside a
 * temporary folder. Key paths become section headers, value names become entry names, and the
 * tests check the exact file bytes as well as what reads, key checks and subkey lists return.
 * Names compare without case but keep their first spelling, key paths ignore blanks and separators
 * at their ends, and escaping lets any name or value round-trip. Garbage and random files are read
 * without crashing, and writes leave only the root file and its .lock file.
 */
#include <gtest/gtest.h>

#include <random>

#include "platform/registry/Registry.h"
#include "tests/support/file/TestFifo.h"
#include "tests/support/registry/TempRegistry.h"

namespace fs = std::filesystem;
using namespace lumo::registry;
using namespace std::string_literals;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    // Built anew for each test; its path, read and write give the folder and raw file access used
    // below.
    lumo::test::TempRegistry m_dir;
};

const Root HKLM = Root::LocalMachine;

}  // namespace

TEST_F(RegistryTest, FileFormat) {
    writeValue(HKLM, "SOFTWARE\\LUMO", "Password", "0");
    writeValue(HKLM, "SOFTWARE\\LUMO", "", "default");
    writeValue(HKLM, "SOFTWARE\\FPEngine", "Feed", "C:\\feed\nnext");
    EXPECT_EQ(m_dir.read("HKEY_LOCAL_MACHINE.ini"),
              "[SOFTWARE\\LUMO]\nPassword=0\n@=default\n\n"
              "[SOFTWARE\\FPEngine]\nFeed=C:\\\\feed\\nnext\n");
}

TEST_F(RegistryTest, NamesAndValuesRoundTrip) {
    struct Case {
        std::string name;
        std::string value;
    };
    const Case cases[] = {
        {"Plain", "value"},
        {"Empty", ""},
        {"Backslash", "C:\\Program Files\\Lumo\\"},
        {"Escape lookalike", "\\n is not a line break"},
        {"Line breaks", "one\ntwo\r\nthree\r"},
        {"Tab", "a\tb"},
        {"Outer blanks", "  padded  "},
        {"Equals", "=a=b="},
        {"Header lookalike", "[SOFTWARE\\X]"},
        {"Lone trailing backslash", "end\\"},
        {"UTF-8", "\xE5\xAE\x8B\xE4\xBD\x93"},
        {"NUL byte", "a\0b"s},
        {"with=equals", "1"},
        {"[bracket", "]"},
        {"[whole]", "2"},
        {";semicolon", "3"},
        {"#hash", "4"},
        {"@", "a value named @, not the default"},
        {" leading blank", "5"},
        {"trailing blank ", "6"},
        {"back\\slash", "7"},
        {"new\nline", "8"},
        {"\ttab first", "9"},
        {"", "the default value"},
    };
    // All names go into one key, so the file has one header and no separating blank line. A double
    // line break could then come only from a name or value left unescaped.
    for (const auto& c : cases) writeValue(HKLM, "SOFTWARE\\Test", c.name, c.value);
    for (const auto& c : cases) {
        SCOPED_TRACE("name \"" + c.name + "\"");
        EXPECT_EQ(readValue(HKLM, "SOFTWARE\\Test", c.name), c.value);
    }
    // Every line of the file is either a header or an entry: nothing leaked across lines.
    EXPECT_EQ(m_dir.read("HKEY_LOCAL_MACHINE.ini").find("\n\n"), std::string::npos);
}

// The second write, spelled in other case, replaces the value but keeps the first spellings
// SOFTWARE\LUMO and Password. The new subkey keeps its own spelling, Sub.
TEST_F(RegistryTest, NamesCompareWithoutCaseAndKeepFirstSpelling) {
    writeValue(HKLM, "SOFTWARE\\LUMO", "Password", "0");
    EXPECT_EQ(readValue(HKLM, "software\\lumo", "PASSWORD"), "0");
    writeValue(HKLM, "Software\\Lumo", "password", "abc");
    EXPECT_EQ(readValue(HKLM, "SOFTWARE\\LUMO", "Password"), "abc");
    EXPECT_EQ(m_dir.read("HKEY_LOCAL_MACHINE.ini"), "[SOFTWARE\\LUMO]\nPassword=abc\n");
    writeValue(HKLM, "software\\lumo\\Sub", "x", "1");
    EXPECT_EQ(subKeys(HKLM, "SOFTWARE"), std::vector<std::string>{"LUMO"});
    EXPECT_EQ(subKeys(HKLM, "SOFTWARE\\LUMO"), std::vector<std::string>{"Sub"});
    EXPECT_TRUE(keyExists(HKLM, "SOFTWARE\\LUMO\\Sub"));
}

// Leading and trailing backslashes are dropped and an empty part between two backslashes is
// skipped, so all three paths name SOFTWARE\LUMO.
TEST_F(RegistryTest, KeyPathSeparatorsAtTheEndsAreIgnored) {
    writeValue(HKLM, "\\SOFTWARE\\LUMO\\", "Language", "/opt/English.ini");
    EXPECT_EQ(readValue(HKLM, "SOFTWARE\\LUMO", "Language"), "/opt/English.ini");
    EXPECT_EQ(readValue(HKLM, "SOFTWARE\\\\LUMO", "Language"), "/opt/English.ini");
}

// Blanks around each part of the path are trimmed, so every spelling names SOFTWARE\X. Each write
// overwrites the same value, and the file's first header is the trimmed [SOFTWARE\X].
TEST_F(RegistryTest, BlanksAroundKeyNamesMeanTheSameKeyForReadAndWrite) {
    const char* spellings[] = {" SOFTWARE\\X", "SOFTWARE\\X ", "  SOFTWARE \\ X  ",
                               "\\ SOFTWARE\\X\\ "};
    for (const char* path : spellings) {
        SCOPED_TRACE(std::string("\"") + path + "\"");
        writeValue(HKLM, path, "Value", path);
        EXPECT_EQ(readValue(HKLM, path, "Value"), path);
        EXPECT_EQ(readValue(HKLM, "SOFTWARE\\X", "Value"), path);
        EXPECT_TRUE(keyExists(HKLM, path));
        EXPECT_EQ(subKeys(HKLM, " SOFTWARE "), std::vector<std::string>{"X"});
    }
    EXPECT_EQ(m_dir.read("HKEY_LOCAL_MACHINE.ini").substr(0, 13), "[SOFTWARE\\X]\n");
    deleteValue(HKLM, " SOFTWARE\\X ", "Value");
    EXPECT_EQ(readValue(HKLM, "SOFTWARE\\X", "Value"), std::nullopt);
}

TEST_F(RegistryTest, SpecialFileInPlaceOfTheRootFileIsRefusedAtOnce) {
    // A reader waiting on the FIFO would hold every writer up behind the hive lock.
    lumo::test::TestFifo fifo(m_dir.path() / "HKEY_LOCAL_MACHINE.ini");
    // Both calls must throw RegistryError instead of opening the FIFO, and the write's message
    // must name the cause.
    int refused = 0;
    EXPECT_TRUE(fifo.returnsWithoutWaiting([&] {
        try {
            (void)readValue(HKLM, "SOFTWARE", "x");
        } catch (const RegistryError&) {
            ++refused;
        }
        try {
            writeValue(HKLM, "SOFTWARE", "x", "1");
        } catch (const RegistryError& e) {
            EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos);
            ++refused;
        }
    }));
    EXPECT_EQ(refused, 2);
}

// There are 50000 keys, then a header spelled [software\KEY0]. Its entry late joins the first key
// and survives the write to Key5, and subKeys still counts 50000 keys, not 50001.
TEST_F(RegistryTest, ManyKeysAreReadInOneLinearPass) {
    // Headers repeated far apart still add to the first key of their path.
    constexpr int kKeys = 50000;
    std::string text;
    for (int i = 0; i < kKeys; ++i)
        text += "[SOFTWARE\\Key" + std::to_string(i) + "]\nv=" + std::to_string(i) + "\n";
    text += "[software\\KEY0]\nlate=yes\n";
    m_dir.write("HKEY_LOCAL_MACHINE.ini", text);
    const std::string last = std::to_string(kKeys - 1);
    EXPECT_EQ(readValue(HKLM, "SOFTWARE\\Key" + last, "v"), last);
    EXPECT_EQ(readValue(HKLM, "SOFTWARE\\Key0", "late"), "yes");
    EXPECT_EQ(subKeys(HKLM, "SOFTWARE").size(), static_cast<std::size_t>(kKeys));
    writeValue(HKLM, "SOFTWARE\\Key5", "v", "changed");
    EXPECT_EQ(readValue(HKLM, "SOFTWARE\\Key5", "v"), "changed");
    EXPECT_EQ(readValue(HKLM, "SOFTWARE\\Key0", "late"), "yes");
}

// The default value is stored under the name @, so a value really named @ is stored as \@.
// Deleting the default leaves the named one in place.
TEST_F(RegistryTest, DefaultValueIsWrittenAsAt) {
    writeValue(HKLM, "CLSID\\{1}", "", "Lumo control");
    writeValue(HKLM, "CLSID\\{1}", "@", "named at");
    EXPECT_EQ(readValue(HKLM, "CLSID\\{1}", ""), "Lumo control");
    EXPECT_EQ(readValue(HKLM, "CLSID\\{1}", "@"), "named at");
    EXPECT_EQ(m_dir.read("HKEY_LOCAL_MACHINE.ini"), "[CLSID\\{1}]\n@=Lumo control\n\\@=named at\n");
    deleteValue(HKLM, "CLSID\\{1}", "");
    EXPECT_EQ(readValue(HKLM, "CLSID\\{1}", ""), std::nullopt);
    EXPECT_EQ(readValue(HKLM, "CLSID\\{1}", "@"), "named at");
}

// With no file, reads give nullopt and deletes do nothing, and the file is still not created. The
// root path "" always exists. After a write, the value is not found under another name, in the
// parent key or in a deeper key.
TEST_F(RegistryTest, MissingThingsReadAsNothing) {
    EXPECT_FALSE(fs::exists(m_dir.path() / "HKEY_LOCAL_MACHINE.ini"));
    EXPECT_EQ(readValue(HKLM, "SOFTWARE\\LUMO", "Password"), std::nullopt);
    EXPECT_FALSE(keyExists(HKLM, "SOFTWARE"));
    EXPECT_TRUE(keyExists(HKLM, ""));
    EXPECT_TRUE(subKeys(HKLM, "SOFTWARE").empty());
    deleteValue(HKLM, "SOFTWARE\\LUMO", "Password");
    deleteKeyTree(HKLM, "SOFTWARE\\LUMO");
    EXPECT_FALSE(fs::exists(m_dir.path() / "HKEY_LOCAL_MACHINE.ini"));

    writeValue(HKLM, "SOFTWARE\\LUMO", "Password", "0");
    EXPECT_EQ(readValue(HKLM, "SOFTWARE\\LUMO", "Language"), std::nullopt);
    EXPECT_EQ(readValue(HKLM, "SOFTWARE", "Password"), std::nullopt);
    EXPECT_EQ(readValue(HKLM, "SOFTWARE\\LUMO\\Deeper", "Password"), std::nullopt);
}

// createKey adds the key and its missing parents with no values. Creating keys that already exist
// leaves the file byte for byte the same.
TEST_F(RegistryTest, CreateKeyMakesKeyAndParentsAndNothingElse) {
    createKey(HKLM, "SOFTWARE");
    EXPECT_TRUE(keyExists(HKLM, "SOFTWARE"));
    EXPECT_TRUE(subKeys(HKLM, "SOFTWARE").empty());
    createKey(HKLM, "SOFTWARE\\LUMO\\Deep");
    EXPECT_TRUE(keyExists(HKLM, "software\\lumo"));
    EXPECT_EQ(readValue(HKLM, "SOFTWARE\\LUMO", "Password"), std::nullopt);
    const std::string before = m_dir.read("HKEY_LOCAL_MACHINE.ini");
    createKey(HKLM, "SOFTWARE\\LUMO");
    createKey(HKLM, "SOFTWARE\\LUMO\\Deep");
    EXPECT_EQ(m_dir.read("HKEY_LOCAL_MACHINE.ini"), before);
}

// Deletion matches whole path parts without case. A\B and everything under it go, while A\B2, AB
// and the parent A keep their values. The root, written as "" or as a lone backslash, cannot be
// deleted.
TEST_F(RegistryTest, DeleteKeyTreeRemovesTheKeyAndBelowOnly) {
    writeValue(HKLM, "A\\B", "v", "1");
    writeValue(HKLM, "A\\B\\C", "v", "2");
    writeValue(HKLM, "A\\B\\C\\D", "v", "3");
    writeValue(HKLM, "A\\B2", "v", "4");
    writeValue(HKLM, "AB", "v", "5");
    writeValue(HKLM, "A", "v", "6");
    deleteKeyTree(HKLM, "a\\b");
    EXPECT_FALSE(keyExists(HKLM, "A\\B"));
    EXPECT_FALSE(keyExists(HKLM, "A\\B\\C\\D"));
    EXPECT_EQ(readValue(HKLM, "A\\B\\C", "v"), std::nullopt);
    EXPECT_EQ(readValue(HKLM, "A\\B2", "v"), "4");
    EXPECT_EQ(readValue(HKLM, "AB", "v"), "5");
    EXPECT_EQ(readValue(HKLM, "A", "v"), "6");
    EXPECT_EQ(subKeys(HKLM, "A"), std::vector<std::string>{"B2"});
    EXPECT_THROW(deleteKeyTree(HKLM, ""), RegistryError);
    EXPECT_THROW(deleteKeyTree(HKLM, "\\"), RegistryError);
}

// Children come in the order their keys were first stored. {B} came first through its
// InprocServer32 subkey, before its own value was written. CLSIDX shares a prefix with CLSID but
// is not its child.
TEST_F(RegistryTest, SubKeysAreDirectChildrenInStoredOrder) {
    writeValue(HKLM, "CLSID\\{B}\\InprocServer32", "", "/lib/liblumo.so");
    writeValue(HKLM, "CLSID\\{A}\\ProgID", "", "Lumo.LumoMain");
    writeValue(HKLM, "CLSID\\{B}", "", "x");
    createKey(HKLM, "CLSID\\{C}");
    writeValue(HKLM, "CLSIDX\\{D}", "", "not a child");
    EXPECT_EQ(subKeys(HKLM, "CLSID"), (std::vector<std::string>{"{B}", "{A}", "{C}"}));
    EXPECT_EQ(subKeys(HKLM, "clsid\\{b}"), std::vector<std::string>{"InprocServer32"});
    EXPECT_EQ(subKeys(HKLM, ""), (std::vector<std::string>{"CLSID", "CLSIDX"}));
    EXPECT_TRUE(subKeys(HKLM, "CLSID\\{C}").empty());
}

// Each root is stored in its own file, named rootName plus .ini.
TEST_F(RegistryTest, RootsAreSeparateFiles) {
    writeValue(Root::ClassesRoot, "Lumo.LumoMain\\CLSID", "", "{1}");
    writeValue(Root::CurrentUser, "Software", "x", "1");
    EXPECT_EQ(readValue(HKLM, "Lumo.LumoMain\\CLSID", ""), std::nullopt);
    EXPECT_EQ(readValue(Root::ClassesRoot, "Lumo.LumoMain\\CLSID", ""), "{1}");
    EXPECT_TRUE(fs::exists(m_dir.path() / "HKEY_CLASSES_ROOT.ini"));
    EXPECT_TRUE(fs::exists(m_dir.path() / "HKEY_CURRENT_USER.ini"));
    EXPECT_EQ(rootName(HKLM), "HKEY_LOCAL_MACHINE");
    EXPECT_EQ(rootName(Root::ClassesRoot), "HKEY_CLASSES_ROOT");
    EXPECT_EQ(rootName(Root::CurrentUser), "HKEY_CURRENT_USER");
}

// Lines without an equals sign or a name, comments, an entry before any header, and the second
// spelling of Password are dropped. The broken header is skipped, so Language stays in
// SOFTWARE\LUMO. The header with a control byte hides its entry. The padded repeat of the LUMO
// header adds FPCardKey to the same key, and [] is the root key.
TEST_F(RegistryTest, GarbageLinesAreSkipped) {
    m_dir.write("HKEY_LOCAL_MACHINE.ini",
                "orphan=before any key\r\n"
                "; comment=1\r\n"
                "# comment=2\r\n"
                "[SOFTWARE\\LUMO]\r\n"
                "Password=abc\r\n"
                "no equals sign here\r\n"
                "=no name\r\n"
                "password=second spelling loses\r\n"
                "[broken header\r\n"
                "Language=/x/English.ini\r\n"
                "[SOFTWARE\\Bad\x01Key]\r\n"
                "Hidden=under an unusable header\r\n"
                "   [ SOFTWARE\\LUMO ]   \r\n"
                "FPCardKey=000000\r\n"
                "\xff\xfe\x00\x01garbage\r\n"
                "[]\r\n"
                "RootValue=r\r\n"s);
    EXPECT_EQ(readValue(HKLM, "SOFTWARE\\LUMO", "Password"), "abc");
    EXPECT_EQ(readValue(HKLM, "SOFTWARE\\LUMO", "Language"), "/x/English.ini");
    EXPECT_EQ(readValue(HKLM, "SOFTWARE\\LUMO", "FPCardKey"), "000000");
    EXPECT_EQ(readValue(HKLM, "", "RootValue"), "r");
    EXPECT_EQ(readValue(HKLM, "SOFTWARE\\LUMO", "no equals sign here"), std::nullopt);
    // A write keeps every value that could be read and drops the garbage.
    writeValue(HKLM, "SOFTWARE\\LUMO", "New", "1");
    // The rewrite uses LF line breaks, merges both LUMO headers into one section, and leaves out
    // every skipped line and the hidden entry.
    EXPECT_EQ(m_dir.read("HKEY_LOCAL_MACHINE.ini"),
              "[SOFTWARE\\LUMO]\nPassword=abc\nLanguage=/x/English.ini\nFPCardKey=000000\nNew=1\n"
              "\n[]\nRootValue=r\n");
}

TEST_F(RegistryTest, RandomBytesNeverCrash) {
    // The fixed seed gives the same 20 files on every run.
    std::mt19937 rng(42);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::string bytes(4096, '\0');
        const char alphabet[] = "[]=\\@;#\n\r\t ab";
        for (char& c : bytes)
            c = (rng() % 2) ? alphabet[rng() % (sizeof alphabet - 1)] : static_cast<char>(rng());
        m_dir.write("HKEY_LOCAL_MACHINE.ini", bytes);
        (void)readValue(HKLM, "a", "b");
        (void)subKeys(HKLM, "");
        // A write over any garbage must still succeed and read back.
        writeValue(HKLM, "SOFTWARE\\LUMO", "Password", "kept");
        EXPECT_EQ(readValue(HKLM, "SOFTWARE\\LUMO", "Password"), "kept");
    }
}

// Line breaks and tabs in a key path throw for writes, createKey and reads alike.
TEST_F(RegistryTest, InvalidKeyPathsThrow) {
    EXPECT_THROW(writeValue(HKLM, "SOFTWARE\nLUMO", "x", "1"), RegistryError);
    EXPECT_THROW(createKey(HKLM, "A\\B\rC"), RegistryError);
    EXPECT_THROW(readValue(HKLM, "A\tB", "x"), RegistryError);
}

// The folder would have to be made below a regular file, so the write throws RegistryError, while
// the read simply finds nothing.
TEST_F(RegistryTest, UnwritableFolderThrows) {
    fs::path blocker = m_dir.path() / "file";
    std::ofstream(blocker) << "x";
    ::setenv("LUMO_REGISTRY", (blocker / "reg").c_str(), 1);
    EXPECT_THROW(writeValue(HKLM, "SOFTWARE", "x", "1"), RegistryError);
    EXPECT_EQ(readValue(HKLM, "SOFTWARE", "x"), std::nullopt);
}

// Ten writes leave only the root file and its lock file. Sorting makes the check independent of
// directory order.
TEST_F(RegistryTest, WritesLeaveNoTemporaryFiles) {
    for (int i = 0; i < 10; ++i) writeValue(HKLM, "K", "v", std::to_string(i));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m_dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"HKEY_LOCAL_MACHINE.ini", "HKEY_LOCAL_MACHINE.lock"}));
}

// A non-empty LUMO_REGISTRY wins. Otherwise a non-empty XDG_CONFIG_HOME gives its lumo-registry
// folder, and otherwise HOME gives .config/lumo-registry. Empty variables count as unset.
TEST(RegistryDir, EnvironmentDecidesTheFolder) {
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    // The three variables are saved first and restored after the cases, so later tests see the
    // environment they started with.
    Saved saved[] = {{"LUMO_REGISTRY", {}}, {"XDG_CONFIG_HOME", {}}, {"HOME", {}}};
    for (auto& s : saved)
        if (const char* v = ::getenv(s.name)) s.value = v;

    struct Case {
        const char* lumo;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/reg", "/xdg", "/home/u", "/reg"},
        {nullptr, "/xdg", "/home/u", "/xdg/lumo-registry"},
        {"", "/xdg", "/home/u", "/xdg/lumo-registry"},
        {nullptr, nullptr, "/home/u", "/home/u/.config/lumo-registry"},
        {nullptr, "", "/home/u", "/home/u/.config/lumo-registry"},
    };
    auto set = [](const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        set("LUMO_REGISTRY", c.lumo);
        set("XDG_CONFIG_HOME", c.xdg);
        set("HOME", c.home);
        EXPECT_EQ(registryDir(), fs::path(c.expected));
    }
    for (auto& s : saved) set(s.name, s.value ? s.value->c_str() : nullptr);
}
