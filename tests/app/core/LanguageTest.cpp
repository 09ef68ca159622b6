/*
 * Tests the language table and the paths that load and apply it. LanguageTable holds numbered
 * texts with English defaults plus the control's language file name, and load() fills it from the
 * LANGUAGE section of an INI file. ApplyLanguage, ReadDefaultLanguage and ChangeLanguage pass the
 * shared table to each form target in order and the file name to the control sink. Startup and
 * change also read and write the Language setting in a temporary registry, with English.ini in the
 * program folder as the fallback. The shipped language files and the message box button texts per
 * control file are checked as well.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "app/core/BoxButtonTexts.h"
#include "app/core/CommonPF.h"
#include "app/core/Language.h"
#include "platform/ini/IniFile.h"
#include "tests/support/registry/TempRegistry.h"

using lumo::test::TempRegistry;

using namespace lumo::app;

namespace {

// Records which target received the table, and what it read from it.
struct RecordingTarget final : LanguageTarget {
    RecordingTarget(QStringList* log, QString name) : m_log(log), m_name(std::move(name)) {}
    // Logging the target name together with text 10 shows both the call order and which table
    // content each form saw.
    void applyLanguage(const LanguageTable& table) override {
        m_log->append(m_name + ":" + table.text(10));
    }
    QStringList* m_log;
    QString m_name;
};

struct RecordingControl final : ControlLanguageSink {
    explicit RecordingControl(QStringList* log) : m_log(log) {}
    // The prefix tells control calls apart from form calls in the shared log.
    void SetLanguageFile(const QString& fileName) override { m_log->append("control:" + fileName); }
    QStringList* m_log;
};

// LUMO_SOURCE_DIR is a string literal joined to the path at compile time, so shipped files are
// read from the source tree.
QString shippedFile(const char* name) {
    return QStringLiteral(LUMO_SOURCE_DIR "/app/resources/") + QString::fromUtf8(name);
}

class LanguageTest : public ::testing::Test {
protected:
    // Each test starts from the default shared table, with the program folder set to its own
    // temporary directory, where startup looks for English.ini.
    void SetUp() override {
        languageTable().resetToDefaults();
        setProgramFolder(m_folder.path());
    }
    // Clearing the folder and resetting the table keeps this test's state out of later tests.
    void TearDown() override {
        setProgramFolder(QString());
        languageTable().resetToDefaults();
    }

    // Creates or truncates the file in the temporary folder and returns its full path. A failed
    // open is reported, but the path is still returned.
    QString writeFile(const QString& name, const QByteArray& content) {
        const QString path = m_folder.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return path;
    }

    TempRegistry m_registry;
    QTemporaryDir m_folder;
    QStringList m_log;
    // Both forms and the control append to m_log, so a single list records the order of all calls.
    RecordingTarget m_login{&m_log, "login"};
    RecordingTarget m_main{&m_log, "main"};
    RecordingControl m_control{&m_log};
    // The login form comes before the main form, which fixes the order in which the forms receive
    // the language.
    LanguageTargets targets() { return {&m_login, &m_main}; }
};

// A fresh table already holds the English texts and "Lumo.en" as the control file, with no file
// loaded.
TEST_F(LanguageTest, NewTableHoldsTheEnglishDefaults) {
    LanguageTable table;
    EXPECT_EQ(table.text(1), "User ID");
    EXPECT_EQ(table.text(29), "=Do you want to delete ?");
    EXPECT_EQ(table.text(65), "Please follow below steps to complete the enrollment process : ");
    EXPECT_EQ(table.text(86), "Empty MFCard Fail");
    EXPECT_EQ(table.text(56), "Empty MFCard Fail");  // shared with LANG_86, which is read later
    EXPECT_EQ(table.controlLanguageFile(), "Lumo.en");
    // Valid text numbers run from 1 to kCount; 0 and kCount + 1 throw out_of_range.
    EXPECT_THROW(table.text(0), std::out_of_range);
    EXPECT_THROW(table.text(LanguageTable::kCount + 1), std::out_of_range);
}

// A load resets the table first: texts set before it, including text 11 and the control file name,
// return to their defaults when the file does not name them.
TEST_F(LanguageTest, FileWithOnlyLang10GivesNeuAndEveryOtherDefault) {
    const QString path = writeFile("Deutsch.ini", "[LANGUAGE]\nLANG_10 = Neu\n");
    LanguageTable table;
    table.setText(11, "stale");
    table.setControlLanguageFile("stale.file");
    ASSERT_TRUE(table.load(path));
    EXPECT_EQ(table.text(10), "Neu");
    for (int n = 1; n <= LanguageTable::kCount; ++n) {
        if (n == 10) continue;
        SCOPED_TRACE(n);
        // Texts 55 and 56 share their value with 85 and 86, so n = 55 is compared with
        // defaultText(85) and n = 56 with defaultText(86).
        const int shared = n == 55 ? 85 : n == 56 ? 86 : n;
        EXPECT_EQ(table.text(n), LanguageTable::defaultText(shared));
    }
    EXPECT_EQ(table.controlLanguageFile(), "Lumo.en");
}

TEST_F(LanguageTest, ValueRules) {
    struct Case {
        const char* line;
        int key;
        QString expected;
    } cases[] = {
        {"LANG_29==Wirklich loeschen ?", 29, "=Wirklich loeschen ?"},  // only the first "=" splits
        {"LANG_29 = =x", 29, "=x"},
        {"LANG_1=", 1, ""},                             // present but empty
        {"LANG_2=\"  Name  \"", 2, "  Name  "},         // quotes keep blanks
        {"lang_3=Geburtstag", 3, "Geburtstag"},         // key case ignored
        {"LANG_4=住址", 4, QString::fromUtf8("住址")},  // UTF-8 text
        {"LANG_5", 5, "Tel"},                           // malformed: default
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each line is loaded alone into a new table, under its own LANGUAGE header.
        const QString path = writeFile("case.ini", QByteArray("[LANGUAGE]\n") + c.line + "\n");
        LanguageTable table;
        ASSERT_TRUE(table.load(path));
        EXPECT_EQ(table.text(c.key), c.expected);
    }
}

// Keys are applied in number order rather than file order, so LANG_85 overwrites LANG_55 even
// though it comes first in the file. The LUMO key names the control file.
TEST_F(LanguageTest, Lang85WinsOverLang55) {
    const QString path = writeFile("x.ini",
                                   "[LANGUAGE]\nLANG_85=eighty-five\nLANG_55=fifty-five\n"
                                   "LANG_56=fifty-six\nLUMO=lumo.chs\n");
    LanguageTable table;
    ASSERT_TRUE(table.load(path));
    EXPECT_EQ(table.text(85), "eighty-five");
    EXPECT_EQ(table.text(55), "eighty-five");
    // LANG_86 is missing, so its default is read after LANG_56 and wins too.
    EXPECT_EQ(table.text(56), "Empty MFCard Fail");
    EXPECT_EQ(table.controlLanguageFile(), "lumo.chs");
}

namespace {

// Bytes this process has read through read() so far; std::nullopt without I/O accounting.
std::optional<long long> bytesReadByThisProcess() {
    // /proc/self/io is the Linux per-process I/O count. Where it is absent, or lacks an rchar
    // line, the function returns nullopt.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return std::nullopt;
    // mid(6) drops the "rchar:" prefix before the number is parsed.
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    return std::nullopt;
}

}  // namespace

TEST_F(LanguageTest, LargeFileIsReadOnceForAllTexts) {
    // A translator's file with a long comment block: about 2 MB, read once, not once per text.
    QByteArray content = "; notes\n";
    // Each note line is 101 bytes, and lines are added until the content reaches 2 MiB, all ahead
    // of the LANGUAGE section.
    const QByteArray note = "; " + QByteArray(98, 'x') + "\n";
    while (content.size() < 2 * 1024 * 1024) content += note;
    content += "[LANGUAGE]\nLANG_1=Kennung\nLANG_86=Leeren fehlgeschlagen\nLUMO=lumo.de\n";
    const QString path = writeFile("Large.ini", content);
    const auto before = bytesReadByThisProcess();
    // Without I/O accounting the read count cannot be measured, so the test is skipped instead of
    // failed.
    if (!before) GTEST_SKIP() << "no I/O accounting in /proc/self/io";
    LanguageTable table;
    ASSERT_TRUE(table.load(path));
    const auto after = bytesReadByThisProcess();
    ASSERT_TRUE(after);
    EXPECT_EQ(table.text(1), "Kennung");
    EXPECT_EQ(table.text(86), "Leeren fehlgeschlagen");
    EXPECT_EQ(table.text(2), "Name");
    EXPECT_EQ(table.controlLanguageFile(), "lumo.de");
    // One full read adds about content.size() bytes, and the limit of three times that leaves room
    // for other reads. Reading the file again for each of the texts would go far past it.
    EXPECT_LT(*after - *before, 3LL * content.size()) << "the file was read more than once";
}

// A missing file, a folder and an empty path each make load return false and leave earlier texts
// untouched.
TEST_F(LanguageTest, MissingFileOrFolderLeavesTheTableUnchanged) {
    LanguageTable table;
    table.setText(10, "kept");
    EXPECT_FALSE(table.load(m_folder.filePath("nothing.ini")));
    EXPECT_FALSE(table.load(m_folder.path()));
    EXPECT_FALSE(table.load(QString()));
    EXPECT_EQ(table.text(10), "kept");
}

// The control receives the file's LUMO value after both forms have received the table.
TEST_F(LanguageTest, ApplyGoesOverTheFormsInOrderThenTheControl) {
    const QString path = writeFile("de.ini", "[LANGUAGE]\nLANG_10=Neu\nLUMO=lumo.de\n");
    ASSERT_TRUE(LoadLanguageTable(path));
    ApplyLanguage(path, targets(), &m_control);
    EXPECT_EQ(m_log, QStringList({"login:Neu", "main:Neu", "control:lumo.de"}));
}

// A missing file calls no form and not the control.
TEST_F(LanguageTest, ApplyWithMissingFileDoesNothing) {
    ApplyLanguage(m_folder.filePath("gone.ini"), targets(), &m_control);
    EXPECT_TRUE(m_log.isEmpty());
}

// The stored path is used instead of English.ini, which is also present. Mine.ini has no LUMO key,
// so the control gets the default "Lumo.en", and the settings key is closed again afterwards.
TEST_F(LanguageTest, StartupUsesTheStoredFile) {
    const QString path = writeFile("Mine.ini", "[LANGUAGE]\nLANG_10=Mine\n");
    writeFile("English.ini", "[LANGUAGE]\nLANG_10=English\n");
    TempRegistry::setLumoValue("Language", path.toStdString());
    const DefaultLanguageChoice choice = ReadDefaultLanguage(targets(), &m_control);
    EXPECT_EQ(choice.path, path);
    EXPECT_TRUE(choice.loaded);
    EXPECT_EQ(m_log, QStringList({"login:Mine", "main:Mine", "control:Lumo.en"}));
    EXPECT_FALSE(SettingsKeyIsOpen());
}

// Three unusable settings are tried: a path to a deleted file, no value at all, and a folder. Each
// time startup loads English.ini from the program folder, writes its path back to the setting and
// gives the control "Lumo.en".
TEST_F(LanguageTest, StartupWithDeletedOrMissingFileFallsBackToEnglishAndWritesItBack) {
    const QString english = writeFile("English.ini", "[LANGUAGE]\nLANG_10=English\n");
    for (const char* stored : {"deleted", "none", "folder"}) {
        SCOPED_TRACE(stored);
        m_log.clear();
        // Creating and then removing Gone.ini leaves a path that names no file.
        const QString gone = writeFile("Gone.ini", "[LANGUAGE]\nLANG_10=Gone\n");
        QFile::remove(gone);
        if (QByteArray(stored) == "deleted")
            TempRegistry::setLumoValue("Language", gone.toStdString());
        if (QByteArray(stored) == "none")
            lumo::registry::deleteValue(lumo::registry::Root::LocalMachine, "SOFTWARE\\LUMO",
                                        "Language");
        if (QByteArray(stored) == "folder")
            TempRegistry::setLumoValue("Language", m_folder.path().toStdString());
        const DefaultLanguageChoice choice = ReadDefaultLanguage(targets(), &m_control);
        EXPECT_EQ(choice.path, english);
        EXPECT_TRUE(choice.loaded);
        EXPECT_EQ(TempRegistry::lumoValue("Language"), english.toStdString());
        EXPECT_EQ(languageTable().text(10), "English");
        EXPECT_EQ(m_log.last(), "control:Lumo.en");
    }
}

// With no English.ini, the choice is marked not loaded, yet the path English.ini would have is
// still stored.
TEST_F(LanguageTest, StartupWithoutAnyLanguageFileShowsEnglishDefaults) {
    languageTable().setText(10, "stale");
    const DefaultLanguageChoice choice = ReadDefaultLanguage(targets(), &m_control);
    EXPECT_FALSE(choice.loaded);
    // The path is built from the program folder set in SetUp.
    EXPECT_EQ(choice.path, m_folder.filePath("English.ini"));
    EXPECT_EQ(TempRegistry::lumoValue("Language"), choice.path.toStdString());
    // The forms get the defaults; the control keeps the language it chose itself.
    EXPECT_EQ(m_log, QStringList({"login:Add", "main:Add"}));
}

// A loadable file is applied to both forms and the control, and its path is stored in the setting.
TEST_F(LanguageTest, ChangeLanguageRemembersEvenWhatItCannotLoad) {
    const QString path = writeFile("Neu.ini", "[LANGUAGE]\nLANG_10=Neu\n");
    ChangeLanguage(path, targets(), &m_control);
    EXPECT_EQ(m_log, QStringList({"login:Neu", "main:Neu", "control:Lumo.en"}));
    EXPECT_EQ(TempRegistry::lumoValue("Language"), path.toStdString());

    m_log.clear();
    // An empty path or a folder is stored as given, but no target is called and the table keeps
    // "Neu".
    for (const QString& notAFile : {QString(), m_folder.path()}) {
        SCOPED_TRACE(notAFile.toStdString());
        ChangeLanguage(notAFile, targets(), &m_control);
        EXPECT_TRUE(m_log.isEmpty());
        EXPECT_EQ(languageTable().text(10), "Neu");
        EXPECT_EQ(TempRegistry::lumoValue("Language"), notAFile.toStdString());
    }
}

TEST_F(LanguageTest, ShippedFilesHoldEveryKeyAndNameAShippedControlFile) {
    const char* files[] = {"English.ini", "Chinese Simplified.ini", "Chinese Traditional.ini",
                           "Spanish.ini"};
    for (const char* name : files) {
        SCOPED_TRACE(name);
        const lumo::ini::IniFile file(shippedFile(name).toStdString());
        for (int n = 1; n <= LanguageTable::kCount; ++n) {
            SCOPED_TRACE(n);
            // Every text number must have a key in each shipped file, and no value may be empty.
            const auto value = file.value("LANGUAGE", LanguageTable::keyName(n).toStdString());
            ASSERT_TRUE(value.has_value());
            EXPECT_FALSE(value->empty());
        }
        // The LUMO value must name a file that exists in the control's languages folder.
        const auto control = file.value("LANGUAGE", "LUMO");
        ASSERT_TRUE(control.has_value());
        EXPECT_TRUE(QFile::exists(QStringLiteral(LUMO_SOURCE_DIR "/control/resources/languages/") +
                                  QString::fromStdString(*control)))
            << *control;
    }
}

// Each translation is compared with English text by text. Fewer than five equal texts are allowed.
TEST_F(LanguageTest, ShippedTranslationsDifferFromEnglish) {
    LanguageTable english;
    ASSERT_TRUE(english.load(shippedFile("English.ini")));
    for (const char* name : {"Chinese Simplified.ini", "Chinese Traditional.ini", "Spanish.ini"}) {
        SCOPED_TRACE(name);
        LanguageTable other;
        ASSERT_TRUE(other.load(shippedFile(name)));
        int same = 0;
        // Each comparison adds 1 when the texts are equal and 0 otherwise.
        for (int n = 1; n <= LanguageTable::kCount; ++n) same += other.text(n) == english.text(n);
        EXPECT_LT(same, 5);  // only words that stay the same, such as "Foto"
    }
}

}  // namespace

namespace {

// The button texts are chosen from the control file name regardless of letter case; an empty or
// unknown name gives the English texts.
TEST(BoxButtonTextsTest, FollowTheControlLanguageFile) {
    const struct {
        const char* file;
        const char* yes;
        const char* ok;
    } cases[] = {
        {"lumo.en", "&Yes", "OK"},      {"Lumo.en", "&Yes", "OK"},
        {"lumo.chs", "是(&Y)", "确定"}, {"LUMO.CHT", "是(&Y)", "確定"},
        {"lumo.spa", "&Sí", "Aceptar"}, {"", "&Yes", "OK"},
        {"unknown.xyz", "&Yes", "OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const lumo::app::BoxButtonTexts texts =
            lumo::app::boxButtonTexts(QString::fromUtf8(c.file));
        EXPECT_EQ(texts.yes, QString::fromUtf8(c.yes));
        EXPECT_EQ(texts.ok, QString::fromUtf8(c.ok));
    }
}

}  // namespace
