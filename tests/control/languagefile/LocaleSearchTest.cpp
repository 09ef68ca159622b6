// Where the language file of a locale is looked for, and the font options it starts from.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LanguageFileTestSupport.h"
#include "control/languagefile/LocaleSearch.h"

namespace lumo::language {
namespace {

// The host program's extension is replaced by the abbreviation, or the abbreviation is appended
// when there is none; each host name comes before the fixed vexmora name, and the full
// abbreviation comes before its first two letters.
TEST(LocaleCandidates, OrderForAProgramWithAndWithoutExtension) {
    EXPECT_EQ(localeCandidates("/app/host.exe", "ENU"),
              (std::vector<std::filesystem::path>{"/app/host.ENU", "/app/vexmora.ENU",
                                                  "/app/host.EN", "/app/vexmora.EN"}));
    EXPECT_EQ(localeCandidates("/opt/lumo/bin/kestrel", "CHS"),
              (std::vector<std::filesystem::path>{
                  "/opt/lumo/bin/kestrel.CHS", "/opt/lumo/bin/vexmora.CHS",
                  "/opt/lumo/bin/kestrel.CH", "/opt/lumo/bin/vexmora.CH"}));
}

// The host program sits inside the test's private folder, so every candidate is looked for there.
class LocaleSearchTest : public test::LanguageFileTest {
protected:
    LocaleEnvironment environment(const std::string& program = "host.exe") const {
        LocaleEnvironment env;
        env.hostProgram = dir() / program;
        // Stands in for the system table with four locales; any other id gets no abbreviation, as
        // 9999 does below.
        env.abbreviation = [](std::uint32_t id) -> std::optional<std::string> {
            static const std::map<std::uint32_t, std::string> names{
                {1033, "ENU"}, {1028, "CHT"}, {2052, "CHS"}, {1034, "ESP"}};
            auto it = names.find(id);
            if (it == names.end()) return std::nullopt;
            return it->second;
        };
        return env;
    }
};

TEST_F(LocaleSearchTest, TakesTheFirstCandidateThatExists) {
    // All four Spanish candidates exist at first, and each names itself as FontName, so the opened
    // file shows through both currentName() and fontOptions().
    const char* names[] = {"host.ESP", "vexmora.ESP", "host.ES", "vexmora.ES"};
    for (const char* name : names)
        file(name, std::string("[LanguageOptions]\nFontName=") + name + "\n");
    for (const char* expected : names) {
        SCOPED_TRACE(expected);
        ASSERT_NE(openLocaleLanguage(1034, environment()), nullptr);
        EXPECT_EQ(currentName(), expected);
        EXPECT_EQ(fontOptions().name, expected);
        // Removing the winner makes the next candidate in localeCandidates order the first one
        // that exists, so the four rounds walk that order.
        std::filesystem::remove(dir() / expected);
    }
    // None left for Spanish, none for US English either.
    resetLanguageState();
    // With no Spanish file and no ENU or EN file, the search fails and the current file stays
    // unset.
    EXPECT_EQ(openLocaleLanguage(1034, environment()), nullptr);
    EXPECT_EQ(currentLanguageFile(), nullptr);
}

TEST_F(LocaleSearchTest, ProgramWithoutExtension) {
    file("kestrel.ESP", "");
    ASSERT_NE(openLocaleLanguage(1034, environment("kestrel")), nullptr);
    EXPECT_EQ(currentName(), "kestrel.ESP");
}

TEST_F(LocaleSearchTest, FallsBackToUsEnglish) {
    file("vexmora.EN", "[LanguageOptions]\nFontSize=10\n");
    ASSERT_NE(openLocaleLanguage(1034, environment()), nullptr);
    EXPECT_EQ(currentName(), "vexmora.EN");
    // The file sets only the size, 10; the name and the last field keep the defaults of the
    // English search that found the file.
    EXPECT_EQ(fontOptions(), (FontOptions{"MS Sans Serif", 10, 1}));
}

TEST_F(LocaleSearchTest, LocaleFontDefaultsApplyWithOrWithoutAFile) {
    const std::string song = "\xE5\xAE\x8B\xE4\xBD\x93";  // 宋体
    // Neither a CHT file nor an English file exists, so nothing opens, yet the font options still
    // change.
    EXPECT_EQ(openLocaleLanguage(1028, environment()), nullptr);
    // The English search ran last and set its own defaults.
    EXPECT_EQ(fontOptions(), (FontOptions{"MS Sans Serif", 8, 1}));

    file("host.CHT", "[LanguageOptions]\nFontSize=12\n");
    ASSERT_NE(openLocaleLanguage(1028, environment()), nullptr);
    // The file's FontSize of 12 overrides only the size; the name and the last field come from the
    // defaults of locale 1028.
    EXPECT_EQ(fontOptions(), (FontOptions{"MingLiU", 12, 136}));

    file("host.CHS", "");
    ASSERT_NE(openLocaleLanguage(2052, environment()), nullptr);
    // An empty file leaves all three fields at the defaults of locale 2052.
    EXPECT_EQ(fontOptions(), (FontOptions{song, 9, 134}));

    // Spanish has no defaults of its own and gets the same ones as US English.
    EXPECT_EQ(localeFontDefaults(1033), (FontOptions{"MS Sans Serif", 8, 1}));
    EXPECT_EQ(localeFontDefaults(1034), (FontOptions{"MS Sans Serif", 8, 1}));
}

TEST_F(LocaleSearchTest, UnknownLocaleUsesEnglishFile) {
    file("host.ENU", "");
    ASSERT_NE(openLocaleLanguage(9999, environment()), nullptr);  // no abbreviation for 9999
    EXPECT_EQ(currentName(), "host.ENU");
}

TEST_F(LocaleSearchTest, FoldersAndAMissingProgramFindNothing) {
    // A folder at the first candidate's path is skipped, and with no other candidate present
    // nothing is found.
    std::filesystem::create_directories(dir() / "host.ENU");  // a folder, not a file
    EXPECT_EQ(findLocaleFile(1033, environment()), std::nullopt);
    LocaleEnvironment noProgram = environment();
    // With no host program there is no folder to search, so even an existing vexmora.ENU is not
    // found.
    noProgram.hostProgram.clear();
    file("vexmora.ENU", "");
    EXPECT_EQ(findLocaleFile(1033, noProgram), std::nullopt);
    // With the host program back, the folder is passed over and the second candidate is returned.
    EXPECT_EQ(findLocaleFile(1033, environment()), dir() / "vexmora.ENU");
}

// Runs against the real process: the host program is this test binary, and abbreviations come from
// the system's own table.
TEST(ProcessLocaleEnvironment, HostProgramAndSystemTable) {
    const LocaleEnvironment environment = processLocaleEnvironment();
    EXPECT_EQ(environment.hostProgram.filename(), "test_control_languagefile");
    ASSERT_TRUE(environment.abbreviation);
    EXPECT_EQ(environment.abbreviation(1033), "ENU");
    EXPECT_EQ(environment.abbreviation(2052), "CHS");
    EXPECT_EQ(environment.abbreviation(1028), "CHT");
}

}  // namespace
}  // namespace lumo::language
