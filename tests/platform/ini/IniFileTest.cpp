/*
 * Tests IniFile against files written into a fresh temporary folder for each test. Each case
 * writes raw bytes, builds an IniFile on the path, and checks either the values read back or the
 * exact bytes left after a write or delete. Every call is expected to see the file as it is at
 * that moment. Reads trim blanks, drop one pair of matching outer quotes, compare section and key
 * names without case, and keep the first match. Writes change only the lines they must and keep
 * every other line byte for byte.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/ini/IniError.h"
#include "platform/ini/IniFile.h"
#include "platform/ini/MemIniFile.h"
#include "tests/support/file/TestFifo.h"

namespace fs = std::filesystem;
using lumo::ini::IniError;
using lumo::ini::IniFile;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    // mkdtemp replaces the trailing XXXXXX inside the buffer and creates the folder, so
    // pattern.data() must be writable, and each test starts with its own empty folder.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "inifile-XXXXXX").string();
        m_dir = ::mkdtemp(pattern.data());
    }
    // Removes the folder together with everything a test left in it.
    void TearDown() override { fs::remove_all(m_dir); }

    // Every call with the default name overwrites the same English.ini, which lets a test change
    // the file under an IniFile that already exists. Binary mode keeps CR LF and other bytes as
    // given, and the temporary stream is closed before the path is returned.
    fs::path write(const std::string& bytes, const std::string& name = "English.ini") {
        fs::path p = m_dir / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // Reads the whole file in binary mode, so CR LF pairs and byte order marks can be compared
    // exactly.
    static std::string contents(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path m_dir;
};

// One read case: expected is what value() should return, and nullopt means the key is absent, so
// readString falls back to its default.
struct ReadCase {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

}  // namespace

TEST_F(IniFileTest, ReadRules) {
    // An entry splits at its first equals sign, then key and value are trimmed. For example,
    // "LANG_29 = = x" splits into "LANG_29 " and " = x", and trimming gives "= x". A repeated
    // section header is not searched: in "first section wins", k sits under the second [s] and
    // reads as missing.
    const ReadCase cases[] = {
        {"plain", "[LANGUAGE]\nLANG_10=Neu\n", "LANGUAGE", "LANG_10", "Neu"},
        {"blanks around key and value removed", "[LANGUAGE]\n  LANG_1 \t=  User  ID \t\n",
         "LANGUAGE", "LANG_1", "User  ID"},
        {"value starting with a second equals sign", "[LANGUAGE]\nLANG_29==Delete ?\n", "LANGUAGE",
         "LANG_29", "=Delete ?"},
        {"equals sign after blanks", "[LANGUAGE]\nLANG_29 = = x\n", "LANGUAGE", "LANG_29", "= x"},
        {"double quotes removed", "[S]\nk=\"a b\"\n", "S", "k", "a b"},
        {"single quotes removed", "[S]\nk='a b'\n", "S", "k", "a b"},
        {"blanks inside quotes kept", "[S]\nk=\"  a  \"\n", "S", "k", "  a  "},
        {"only one pair of quotes removed", "[S]\nk=\"\"a\"\"\n", "S", "k", "\"a\""},
        {"quotes removed after trimming", "[S]\nk=   'a'   \n", "S", "k", "a"},
        {"mismatched quotes kept", "[S]\nk=\"a'\n", "S", "k", "\"a'"},
        {"quote at one end kept", "[S]\nk=\"abc\n", "S", "k", "\"abc"},
        {"lone quote kept", "[S]\nk=\"\n", "S", "k", "\""},
        {"empty quotes give empty", "[S]\nk=\"\"\n", "S", "k", ""},
        {"inner quotes kept", "[S]\nk=a \"b\" c\n", "S", "k", "a \"b\" c"},
        {"empty value is empty, not the default", "[S]\nk=\n", "S", "k", ""},
        {"blank value is empty", "[S]\nk=   \n", "S", "k", ""},
        {"section case-insensitive", "[Language]\nk=v\n", "LANGUAGE", "k", "v"},
        {"key case-insensitive", "[S]\nlang_5=Tel\n", "S", "LANG_5", "Tel"},
        {"section name trimmed", "[ LANGUAGE ]\nk=v\n", "LANGUAGE", "k", "v"},
        {"text after the header ignored", "[LANGUAGE] ; texts\nk=v\n", "LANGUAGE", "k", "v"},
        {"first key wins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
        {"first section wins", "[S]\nj=1\n[s]\nk=2\n", "S", "k", std::nullopt},
        {"line without equals sign ignored", "[S]\nk\nk=v\n", "S", "k", "v"},
        {"comment ignored", "[S]\n;k=1\nk=2\n", "S", "k", "2"},
        {"entry before any section ignored", "k=v\n[S]\n", "S", "k", std::nullopt},
        {"key of another section not seen", "[S]\n[T]\nk=v\n", "S", "k", std::nullopt},
        {"missing section", "[S]\nk=v\n", "T", "k", std::nullopt},
        {"missing key", "[S]\nk=v\n", "S", "j", std::nullopt},
        {"CR LF line breaks", "[S]\r\nk=v\r\nj=w\r\n", "S", "j", "w"},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", "v"},
        {"UTF-8 text kept", "[S]\nk=\xE4\xB8\xAD\xE6\x96\x87\n", "S", "k",
         "\xE4\xB8\xAD\xE6\x96\x87"},
    };
    // Each case rewrites English.ini. Checking readString as well shows that an empty value comes
    // back empty, and only an absent key gives "default".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini(write(c.text));
        EXPECT_EQ(ini.value(c.section, c.key), c.expected);
        EXPECT_EQ(ini.readString(c.section, c.key, "default"), c.expected.value_or("default"));
    }
}

// A missing file is not an error: reads give the default, no section exists, and key lists are
// empty.
TEST_F(IniFileTest, MissingFileGivesDefaults) {
    IniFile ini(m_dir / "Deleted.ini");
    EXPECT_EQ(ini.readString("LANGUAGE", "LUMO", "Lumo.en"), "Lumo.en");
    EXPECT_FALSE(ini.hasSection("LANGUAGE"));
    EXPECT_TRUE(ini.sectionKeys("LANGUAGE").empty());
}

// The second write replaces the file under the same IniFile, and reading "2" shows nothing is kept
// from the first read.
TEST_F(IniFileTest, EveryReadSeesTheFileAsItIsNow) {
    fs::path p = write("[S]\nk=1\n");
    IniFile ini(p);
    EXPECT_EQ(ini.readString("S", "k", ""), "1");
    write("[S]\nk=2\n");
    EXPECT_EQ(ini.readString("S", "k", ""), "2");
}

// Keys come in file order from the section only. "bad line" has no equals sign and is skipped, and
// B=3 repeats b without case, so it is dropped. Section lookup ignores case.
TEST_F(IniFileTest, SectionKeysInFileOrder) {
    IniFile ini(write("[S]\nb=1\nbad line\na=2\nB=3\n[T]\nc=1\n"));
    EXPECT_EQ(ini.sectionKeys("s"), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(ini.hasSection("t"));
}

// A folder, unlike a missing file, makes a read throw IniError instead of returning the default.
TEST_F(IniFileTest, FolderThrows) {
    IniFile ini(m_dir);
    EXPECT_THROW(ini.readString("S", "k", "d"), IniError);
}

TEST_F(IniFileTest, SectionValuesAreWhatEachKeyReads) {
    // Only b and a of the first [S] count, and the later [s] adds nothing, so there are two pairs.
    // The entry a = "two" reads as two after trimming and quote removal, the same as value()
    // gives.
    IniFile ini(write("[S]\nb=1\nbad line\na = \"two\" \nB=3\n[T]\nc=1\n[s]\nd=4\n"));
    const auto values = ini.sectionValues("s");
    ASSERT_EQ(values.size(), 2u);
    for (const auto& [key, value] : values) {
        SCOPED_TRACE(key);
        EXPECT_EQ(ini.value("S", key), value);
    }
    EXPECT_EQ(values[1], (std::pair<std::string, std::string>{"a", "two"}));
    EXPECT_TRUE(ini.sectionValues("missing").empty());
    EXPECT_TRUE(IniFile(m_dir / "none.ini").sectionValues("S").empty());
}

// Opening a FIFO for reading would wait for a writer. Both the IniFile read and the MemIniFile
// constructor must throw IniError, run inside returnsWithoutWaiting, whose result must be true.
TEST_F(IniFileTest, FifoThrowsWithoutWaiting) {
    lumo::test::TestFifo fifo(m_dir / "English.ini");
    IniFile ini(fifo.path());
    EXPECT_TRUE(fifo.returnsWithoutWaiting([&] {
        EXPECT_THROW(ini.readString("S", "k", "d"), IniError);
        EXPECT_THROW(lumo::ini::MemIniFile{fifo.path()}, IniError);
    }));
}

// Each value is something the read rules would otherwise change (outer blanks, quotes, a leading
// equals sign), yet value() must return it exactly. The lookup also uses other letter case than
// the write.
TEST_F(IniFileTest, WrittenValuesReadBackUnchanged) {
    const char* values[] = {"plain",
                            "",
                            "=Do you want to delete ?",
                            "  outer blanks  ",
                            "\"quoted\"",
                            "'single'",
                            "\"",
                            "a \"b\" c",
                            "tab\tinside",
                            "\xE4\xB8\xAD\xE6\x96\x87",
                            "x="};
    // new.ini does not exist yet, so the first writeString creates it.
    IniFile ini(m_dir / "new.ini");
    for (const char* v : values) {
        SCOPED_TRACE(std::string("value \"") + v + "\"");
        ini.writeString("LUMO", "Language", v);
        EXPECT_EQ(ini.value("lumo", "language"), std::string(v));
    }
}

// Replacing rewrites only the matching line, with the key spelled as the caller gave it, so lang_2
// becomes LANG_2. A new key goes after the section's last entry and before the blank line. A new
// section is appended after a blank line.
TEST_F(IniFileTest, WriteReplacesInPlaceAndKeepsOtherLines) {
    fs::path p = write("; Kestrel\n[LANGUAGE]\nLANG_1 = User ID\nlang_2=Name\n\n[Other]\nx=1\n");
    IniFile ini(p);
    ini.writeString("language", "LANG_2", "Nom");
    EXPECT_EQ(contents(p), "; Kestrel\n[LANGUAGE]\nLANG_1 = User ID\nLANG_2=Nom\n\n[Other]\nx=1\n");
    ini.writeString("LANGUAGE", "LUMO", "lumo.fr");
    EXPECT_EQ(
        contents(p),
        "; Kestrel\n[LANGUAGE]\nLANG_1 = User ID\nLANG_2=Nom\nLUMO=lumo.fr\n\n[Other]\nx=1\n");
    ini.writeString("New", "k", "v");
    EXPECT_EQ(contents(p),
              "; Kestrel\n[LANGUAGE]\nLANG_1 = User ID\nLANG_2=Nom\nLUMO=lumo.fr\n\n[Other]\nx=1\n"
              "\n[New]\nk=v\n");
}

// The appended line takes the file's CR LF ending.
TEST_F(IniFileTest, WriteKeepsCrLfLineBreaks) {
    fs::path p = write("[S]\r\nk=1\r\n");
    IniFile(p).writeString("S", "j", "2");
    EXPECT_EQ(contents(p), "[S]\r\nk=1\r\nj=2\r\n");
}

TEST_F(IniFileTest, WriteKeepsTextThatBeginsLikeAByteOrderMark) {
    // After the UTF-8 mark, these files begin with bytes that would read as another mark once the
    // first one is gone: the written file keeps a mark in front, so every line reads as before.
    const struct {
        const char* what;
        std::string text;  // the file's text after its UTF-8 mark
    } cases[] = {
        {"a UTF-16 little-endian mark", "\xFF\xFE=x\n[S]\nk=1\n"},
        {"a UTF-16 big-endian mark", "\xFE\xFF=x\n[S]\nk=1\n"},
        {"a second UTF-8 mark", "\xEF\xBB\xBF[T]\nm=2\n[S]\nk=1\n"},
    };
    // Each file keeps its mark in front after the write, and both the old key and the new one
    // still read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path p = write("\xEF\xBB\xBF" + c.text);
        IniFile ini(p);
        ini.writeString("S", "j", "2");
        EXPECT_EQ(contents(p), "\xEF\xBB\xBF" + c.text + "j=2\n");
        EXPECT_EQ(ini.value("S", "k"), "1");
        EXPECT_EQ(ini.value("S", "j"), "2");
    }
}

// A new file starts directly with the header, with no blank line before it.
TEST_F(IniFileTest, WriteCreatesTheFile) {
    fs::path p = m_dir / "created.ini";
    IniFile(p).writeString("LUMO", "Password", "0");
    EXPECT_EQ(contents(p), "[LUMO]\nPassword=0\n");
}

// Each bad section, key or value throws IniError and leaves the file's bytes exactly as they were.
TEST_F(IniFileTest, UnstorableNamesAndValuesThrowAndChangeNothing) {
    const std::string before = "[S]\nk=1\n";
    fs::path p = write(before);
    IniFile ini(p);
    struct Case {
        const char* name;
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"line break in value", "S", "k", "a\nb"},
        {"carriage return in value", "S", "k", "a\rb"},
        {"equals sign in key", "S", "a=b", "v"},
        {"empty key", "S", "", "v"},
        {"key starting with a bracket", "S", "[k", "v"},
        {"key starting with a semicolon", "S", ";k", "v"},
        {"key with outer blanks", "S", " k", "v"},
        {"bracket in section", "S]", "k", "v"},
        {"line break in section", "S\nT", "k", "v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(ini.writeString(c.section, c.key, c.value), IniError);
        EXPECT_EQ(contents(p), before);
    }
}

// Missing parent folders are not created, so the write throws.
TEST_F(IniFileTest, WriteIntoMissingFolderThrows) {
    IniFile ini(m_dir / "no" / "such" / "x.ini");
    EXPECT_THROW(ini.writeString("S", "k", "v"), IniError);
}

// Five writes, each through a fresh IniFile, must leave only the one file in the folder.
TEST_F(IniFileTest, WriteLeavesNoTemporaryFiles) {
    fs::path p = write("[S]\nk=1\n");
    for (int i = 0; i < 5; ++i) IniFile(p).writeString("S", "k", std::to_string(i));
    int files = 0;
    for (const auto& e : fs::directory_iterator(m_dir)) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

// Both k and K go, because keys compare without case, while the k under T belongs to another
// section and stays. Deleting a missing key, section or file changes nothing and creates no file.
TEST_F(IniFileTest, DeleteKeyRemovesOnlyThatSectionsEntries) {
    fs::path p = write("[S]\nk=1\nj=2\nK=3\n[T]\nk=4\n");
    IniFile ini(p);
    ini.deleteKey("s", "K");
    EXPECT_EQ(contents(p), "[S]\nj=2\n[T]\nk=4\n");
    ini.deleteKey("S", "missing");
    ini.deleteKey("Missing", "k");
    IniFile(m_dir / "absent.ini").deleteKey("S", "k");
    EXPECT_EQ(contents(p), "[S]\nj=2\n[T]\nk=4\n");
    EXPECT_FALSE(fs::exists(m_dir / "absent.ini"));
}
