// The current language file and its font options, opened without widgets.
#include <optional>
#include <string>

#include "LanguageFileTestSupport.h"

namespace lumo::language {
namespace {

using test::LanguageFileTest;

// With no file open the font options are the defaults: MS Sans Serif, 8 points, character set 1.
TEST_F(LanguageFileTest, NothingIsCurrentBeforeAFileIsOpened) {
    EXPECT_EQ(currentLanguageFile(), nullptr);
    EXPECT_EQ(fontOptions(), (FontOptions{"MS Sans Serif", 8, 1}));
}

TEST_F(LanguageFileTest, OnlyFontNameGivesDefaultSizeAndCharSet) {
    const auto path = file("lumo.test", "[LanguageOptions]\nFontName=Tahoma\n");
    const auto opened = openLanguageFile(path);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(fontOptions(), (FontOptions{"Tahoma", 8, 1}));
    // The returned object and the current file are the same instance.
    EXPECT_EQ(currentLanguageFile(), opened.get());
    EXPECT_EQ(currentLanguageFile()->fileName(), path);
}

TEST_F(LanguageFileTest, FontOptionNumbers) {
    struct Case {
        const char* size;
        const char* charSet;
        int expectedSize;
        int expectedCharSet;
    };
    // Numbers are read as decimal, 0x or 0X hex, or $ hex. The character set keeps its low eight
    // bits, so 0x186 gives 0x86, which is 134, and -1 gives 255. A value that is no number or
    // empty falls back to the defaults, and so do the sizes 0 and 100000, while a character set of
    // 0 is kept.
    const Case cases[] = {
        {"10", "134", 10, 134},
        {"0xC", "0x86", 12, 134},
        {"0XC", "0X88", 12, 136},
        {"$B", "$B2", 11, 178},
        {"9", "0x186", 9, 134},  // only the low eight bits of the character
                                 // set count
        {"9", "-1", 9, 255},
        {"big", "none", 8, 1},  // not a number: the defaults
        {"", "", 8, 1},
        {"0", "0", 8, 0},  // a size of 0 points is no size
        {"100000", "1", 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " / " + c.charSet);
        // Section and key names in other letter case still match; FontName is absent, so the face
        // stays at its default.
        const auto path = file("lumo.opts", std::string("[languageoptions]\nfontsize=") + c.size +
                                                "\nFONTCHARSET=" + c.charSet + "\n");
        ASSERT_NE(openLanguageFile(path), nullptr);
        EXPECT_EQ(fontOptions().size, c.expectedSize);
        EXPECT_EQ(fontOptions().charSet, c.expectedCharSet);
        EXPECT_EQ(fontOptions().name, "MS Sans Serif");
    }
}

// The first FontName wins, and the second section, equal but for case, is not read, so FontSize
// stays 8.
TEST_F(LanguageFileTest, FirstOccurrenceOfSectionAndKeyCounts) {
    const auto path = file("lumo.dup",
                           "[LanguageOptions]\nFontName=First\nFontName=Second\n"
                           "[LANGUAGEOPTIONS]\nFontSize=12\n");
    ASSERT_NE(openLanguageFile(path), nullptr);
    EXPECT_EQ(fontOptions(), (FontOptions{"First", 8, 1}));
}

TEST_F(LanguageFileTest, MissingFileChangesNothing) {
    const auto first = file("lumo.first", "[LanguageOptions]\nFontName=Tahoma\nFontSize=11\n");
    ASSERT_NE(openLanguageFile(first), nullptr);
    // openLanguageFile returns null for a missing path or a folder and leaves the current file and
    // its options as they were.
    EXPECT_EQ(openLanguageFile(dir() / "lumo.missing"), nullptr);
    EXPECT_EQ(openLanguageFile(dir()), nullptr);  // a folder is no language file
    ASSERT_NE(currentLanguageFile(), nullptr);
    EXPECT_EQ(currentLanguageFile()->fileName(), first);
    EXPECT_EQ(fontOptions(), (FontOptions{"Tahoma", 11, 1}));
}

TEST_F(LanguageFileTest, BinaryFileOpensWithWhatItHolds) {
    std::string bytes = "[LanguageOptions]\nFontName=Tahoma\n";
    for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 7919) & 0xFF);
    // Bytes past the readable header do not stop the file from opening.
    ASSERT_NE(openLanguageFile(file("lumo.bin", bytes)), nullptr);
    EXPECT_EQ(fontOptions().name, "Tahoma");
}

// The kind comes from a lower-case name ending compared as a suffix. So lumo.ben counts as
// English, while ENU and the upper-case endings have no kind.
TEST_F(LanguageFileTest, LanguageKindByNameEnding) {
    struct Case {
        const char* name;
        std::optional<LangKind> kind;
    };
    const Case cases[] = {
        {"lumo.chs", LangKind::Chs}, {"lumo.cht", LangKind::Cht}, {"lumo.en", LangKind::En},
        {"lumo.ben", LangKind::En},  {"lumo.spa", LangKind::Spa}, {"lumo.my", LangKind::My},
        {"lumo.arb", LangKind::Arb}, {"lumo.deu", std::nullopt},  {"lumo.ENU", std::nullopt},
        {"lumo.EN", std::nullopt},   {"lumo.CHS", std::nullopt},  {"lumo.SPA", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(openLanguageFile(file(c.name, "")), nullptr);
        EXPECT_EQ(languageKind(), c.kind);
    }
}

// With no file current the kind is English.
TEST_F(LanguageFileTest, LanguageKindWithoutCurrentFileIsEnglish) {
    EXPECT_EQ(languageKind(), LangKind::En);
}

}  // namespace
}  // namespace lumo::language
