// LocaleSearch: where the control library looks for the language file of a locale, and the
// font options a locale starts from.
//
// The file is looked for beside the host program, by the locale's three-letter abbreviated
// language name ("ENU", "CHS"): for the program /opt/app/kestrel and Simplified Chinese,
//
//     /opt/app/kestrel.CHS, /opt/app/vexmora.CHS, /opt/app/kestrel.CH, /opt/app/vexmora.CH
//
// and the first that exists is taken. LanguageFile.h's openLocaleLanguage() runs the search.
// Pure functions over a LocaleEnvironment, which tests replace; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/languagefile/FontOptions.h"

namespace lumo::language {

// What the locale search needs from the system: the three-letter abbreviated language name of
// a Windows locale identifier ("ENU"), and the host program's executable.
struct LocaleEnvironment {
    std::function<std::optional<std::string>(std::uint32_t localeId)> abbreviation;
    std::filesystem::path hostProgram;
};
// The environment of this process: the system's locale table and /proc/self/exe.
LocaleEnvironment processLocaleEnvironment();

// The files the locale search tries for an abbreviation, in order: the host program's name with
// the abbreviation as its extension, "vexmora." + the abbreviation beside it, then the same two
// with the first two letters of the abbreviation.
std::vector<std::filesystem::path> localeCandidates(const std::filesystem::path& hostProgram,
                                                    std::string_view abbreviation);
// The first candidate for the locale that is a regular file; none when the locale has no
// abbreviation or no candidate exists.
std::optional<std::filesystem::path> findLocaleFile(std::uint32_t localeId,
                                                    const LocaleEnvironment& environment);
// The font options a locale starts from (Traditional and Simplified Chinese have their own).
FontOptions localeFontDefaults(std::uint32_t localeId);

}  // namespace lumo::language
