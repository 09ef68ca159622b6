// The loaders, which open a language file and translate the open forms with it, and the
// character sets of the dialogs. (Reading the files themselves: tests/control/languagefile.)
#include <gtest/gtest.h>

#include <QWidget>
#include <map>
#include <string>

#include "LanguageTestSupport.h"
#include "control/language/FormRegistry.h"
#include "control/language/IniLang.h"
#include "platform/ini/MemIniFile.h"

namespace lumo::language {
namespace {

using test::LanguageTest;

class IniLangTest : public LanguageTest {};

// Font options missing from the file take their defaults, size 8 and character set 1, so a file
// naming only Tahoma yields {"Tahoma", 8, 1}. The loaded file becomes current and reports the path
// it was opened from.
TEST_F(IniLangTest, LoadedFileBecomesCurrentWithItsFontOptions) {
    const auto path = file("lumo.test", "[LanguageOptions]\nFontName=Tahoma\n");
    ASSERT_TRUE(loadLanguageFile(path));
    EXPECT_EQ(fontOptions(), (FontOptions{"Tahoma", 8, 1}));
    ASSERT_NE(currentLanguageFile(), nullptr);
    EXPECT_EQ(currentLanguageFile()->fileName(), path);
}

// A failed load returns false, whether the path does not exist or names a folder. The earlier file
// stays current with its font options, so the size 11 read from the first file survives both
// failures.
TEST_F(IniLangTest, MissingFileChangesNothing) {
    const auto first = file("lumo.first", "[LanguageOptions]\nFontName=Tahoma\nFontSize=11\n");
    ASSERT_TRUE(loadLanguageFile(first));
    EXPECT_FALSE(loadLanguageFile(dir() / "lumo.missing"));
    EXPECT_FALSE(loadLanguageFile(dir()));  // a folder is no language file
    ASSERT_NE(currentLanguageFile(), nullptr);
    EXPECT_EQ(currentLanguageFile()->fileName(), first);
    EXPECT_EQ(fontOptions(), (FontOptions{"Tahoma", 11, 1}));
}

TEST_F(IniLangTest, BinaryFileLoadsWhatItCan) {
    std::string bytes = "[LanguageOptions]\nFontName=Tahoma\n";
    for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 7919) & 0xFF);
    const auto path = file("lumo.bin", bytes);
    QWidget form;
    form.setObjectName("FMBinary");
    // Registering a form makes the load translate it over the damaged contents. The check
    // therefore covers translation as well as reading, and it tests only that no exception
    // escapes, not the result.
    registerForm(&form);
    EXPECT_NO_THROW(loadLanguageFile(path));
    unregisterForm(&form);
    ASSERT_NE(currentLanguageFile(), nullptr);
    EXPECT_EQ(fontOptions().name, "Tahoma");
}

// Forms are translated in registration order after the file has become current. FMFirst takes its
// caption, then FMSecond's \400 fails the load: octal 400 is 256, above the 255 a byte holds. The
// load returns false instead of throwing, the bad file stays current and FMFirst keeps the caption
// already set.
TEST_F(IniLangTest, BadEscapeInAFormSectionFailsAfterTheFileBecameCurrent) {
    QWidget first;
    first.setObjectName("FMFirst");
    QWidget second;
    second.setObjectName("FMSecond");
    registerForm(&first);
    registerForm(&second);
    const auto path = file("lumo.bad",
                           "[LanguageOptions]\nFontName=Tahoma\n"
                           "[FMFirst]\nFMFirst.Caption=Done\n"
                           "[FMSecond]\nFMSecond.Caption=Bad \\400\n");
    EXPECT_FALSE(loadLanguageFile(path));
    unregisterForm(&first);
    unregisterForm(&second);
    ASSERT_NE(currentLanguageFile(), nullptr);
    EXPECT_EQ(currentLanguageFile()->fileName(), path);
    EXPECT_EQ(first.windowTitle(), "Done");
    EXPECT_EQ(second.windowTitle(), "");
}

// ---------------------------------------------------------------------------------------------
// The locale search's loader

class LocaleLoadTest : public LanguageTest {
protected:
    // Puts the host program in the test folder and maps locale 1033 to ENU, 1034 to ESP and any
    // other id to no abbreviation. With host.exe and 1033 the search finds host.ENU beside it.
    LocaleEnvironment environment() const {
        LocaleEnvironment env;
        env.hostProgram = dir() / "host.exe";
        env.abbreviation = [](std::uint32_t id) -> std::optional<std::string> {
            static const std::map<std::uint32_t, std::string> names{{1033, "ENU"}, {1034, "ESP"}};
            auto it = names.find(id);
            if (it == names.end()) return std::nullopt;
            return it->second;
        };
        return env;
    }
};

// Locale 1034 maps to ESP, but the folder holds neither host.ESP nor the English host.ENU. The
// search fails and no file becomes current.
TEST_F(LocaleLoadTest, NoFileForTheLocaleOrForEnglishIsFalse) {
    EXPECT_FALSE(loadLocaleLanguage(1034, environment()));
    EXPECT_EQ(currentLanguageFile(), nullptr);
}

// The header is written [lumomain] yet still reaches the form LumoMain, because section names
// match without letter case.
TEST_F(LocaleLoadTest, FoundFileTranslatesOpenForms) {
    QWidget form;
    form.setObjectName("LumoMain");
    registerForm(&form);
    file("host.ENU", "[lumomain]\nLumoMain.Caption=Translated\n");
    EXPECT_TRUE(loadLocaleLanguage(1033, environment()));
    unregisterForm(&form);
    EXPECT_EQ(form.windowTitle(), "Translated");
}

TEST_F(LocaleLoadTest, ErrorEndsWithFalse) {
    QWidget form;
    form.setObjectName("LumoMain");
    registerForm(&form);
    // \777 is octal 511, above 255, so decoding the caption raises an error during translation.
    // loadLocaleLanguage reports it as false instead of letting it escape.
    file("host.ENU", "[LumoMain]\nLumoMain.Caption=\\777\n");
    EXPECT_FALSE(loadLocaleLanguage(1033, environment()));
    unregisterForm(&form);
}

// ---------------------------------------------------------------------------------------------
// Character sets

TEST_F(IniLangTest, ApplyLanguageCharset) {
    // Each case gives a name ending, the character set the dialog should carry afterwards and the
    // result of applyLanguageCharset. Only the .spa case returns true, and the ENU ending, which
    // has no kind, leaves the preset 77 alone.
    struct Case {
        const char* name;
        int charSet;
        bool result;
    };
    const Case cases[] = {
        {"lumo.chs", 134, false}, {"lumo.en", 1, false}, {"lumo.cht", 136, false},
        {"lumo.spa", 0, true},    {"lumo.my", 1, false}, {"lumo.arb", 178, false},
        {"lumo.ENU", 77, false},  // kind none: the font stays as it was
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(loadLanguageFile(file(c.name, "")));
        QWidget dialog;
        QFont designed("DejaVu Sans", 10);
        dialog.setFont(designed);
        // Presetting 77, a value no language case expects, tells a dialog left unchanged apart
        // from one that was set.
        setFontCharSet(dialog, 77);
        EXPECT_EQ(applyLanguageCharset(dialog), c.result);
        EXPECT_EQ(fontCharSet(dialog), c.charSet);
        // Face and size stay as designed.
        EXPECT_EQ(dialog.font().families().value(0), "DejaVu Sans");
        EXPECT_EQ(dialog.font().pointSize(), 10);
    }
}

// The application object must exist before any widget. A character set is carried as a covering
// family appended after the face: 134 adds the simplified CJK family and 136 the traditional one,
// 0 drops it, and a font without one reads as 1.
TEST(FontCharSet, CoveringFamilyFollowsTheFace) {
    test::ensureApplication();
    QWidget widget;
    QWidget child(&widget);
    widget.setFont(QFont("DejaVu Sans", 9));
    EXPECT_EQ(fontCharSet(widget), 1);
    setFontCharSet(widget, 134);
    EXPECT_EQ(widget.font().families(), (QStringList{"DejaVu Sans", "Noto Sans CJK SC"}));
    EXPECT_EQ(fontCharSet(child), 134);  // inherited with the font
    setFontCharSet(widget, 136);
    EXPECT_EQ(widget.font().families(), (QStringList{"DejaVu Sans", "Noto Sans CJK TC"}));
    setFontCharSet(widget, 0);
    EXPECT_EQ(widget.font().families(), (QStringList{"DejaVu Sans"}));
    EXPECT_FALSE(familyForCharSet(178).isEmpty());
}

}  // namespace
}  // namespace lumo::language
