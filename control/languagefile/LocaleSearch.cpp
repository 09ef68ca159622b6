/*
 * Finds a locale's language file on disk. processLocaleEnvironment supplies the abbreviation
 * lookup and the host program path. localeCandidates turns these into four paths, and
 * findLocaleFile returns the first of them that is a regular file. localeFontDefaults needs no
 * environment; openLocaleLanguage applies it whether or not a file is found.
 */
#include "control/languagefile/LocaleSearch.h"

#include <system_error>

#include "platform/win/Locale.h"

namespace lumo::language {

namespace {

constexpr std::uint32_t kTraditionalChinese = 1028;
constexpr std::uint32_t kSimplifiedChinese = 2052;

}  // namespace

LocaleEnvironment processLocaleEnvironment() {
    LocaleEnvironment environment;
    environment.abbreviation = [](std::uint32_t localeId) { return win::abbrevLangName(localeId); };
    std::error_code error;
    // When the link cannot be read, the error code is set and the path stays empty, which
    // findLocaleFile answers with no file.
    environment.hostProgram = std::filesystem::read_symlink("/proc/self/exe", error);
    return environment;
}

std::vector<std::filesystem::path> localeCandidates(const std::filesystem::path& hostProgram,
                                                    std::string_view abbreviation) {
    // Windows programs end in ".exe", whose last three letters make room for the abbreviation.
    // Programs here mostly have no extension; those get a dot instead, so that "kestrel"
    // looks for "kestrel.ENU" rather than "kestENU".
    const std::string program = hostProgram.string();
    const std::string fileName = hostProgram.filename().string();
    std::string base;
    // For /opt/app/kestrel.exe the fourth-last character is the dot, so cutting "exe" leaves
    // "/opt/app/kestrel."; a bare ".exe" (size 4) gets a dot appended instead.
    if (fileName.size() > 4 && fileName[fileName.size() - 4] == '.')
        base = program.substr(0, program.size() - 3);
    else
        base = program + ".";
    const std::filesystem::path folder = hostProgram.parent_path();
    const std::string three(abbreviation);
    const std::string two(abbreviation.substr(0, 2));
    return {std::filesystem::path(base + three), folder / ("vexmora." + three),
            std::filesystem::path(base + two), folder / ("vexmora." + two)};
}

std::optional<std::filesystem::path> findLocaleFile(std::uint32_t localeId,
                                                    const LocaleEnvironment& environment) {
    std::optional<std::string> abbreviation;
    if (environment.abbreviation) abbreviation = environment.abbreviation(localeId);
    // A missing lookup, an abbreviation of fewer than two letters or an empty host path ends the
    // search with no file.
    if (!abbreviation || abbreviation->size() < 2 || environment.hostProgram.empty())
        return std::nullopt;
    for (const std::filesystem::path& candidate :
         localeCandidates(environment.hostProgram, *abbreviation)) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    return std::nullopt;
}

FontOptions localeFontDefaults(std::uint32_t localeId) {
    switch (localeId) {
        // Any locale not listed here starts from the FontOptions member defaults.
        case kTraditionalChinese:
            return FontOptions{"MingLiU", 9, kBig5CharSet};
        case kSimplifiedChinese:
            return FontOptions{"\xE5\xAE\x8B\xE4\xBD\x93", 9, kGb2312CharSet};
        default:
            return FontOptions{};
    }
}

}  // namespace lumo::language
