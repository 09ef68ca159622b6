// LanguageFile: the control library's current language file and its font options, without
// widgets.
//
// A language file is an INI text (ini::MemIniFile rules: case-insensitive names, the first
// occurrence of a section or key counts) with the font options in [LanguageOptions], the
// message texts in [MSGResource] (see control/language/LangStr.h) and one section per form,
// named after the form, whose keys name the form's components:
//
//     [LanguageOptions]
//     FontName=Noto Sans
//     FontSize=9
//     [LumoMain]
//     LumoMain.Caption=LUMO 3.0.0
//     LumoMain.Image1.Hint=Vantor
//
// Module-level state: the current language file (or none) and the font options. It is shared
// by every control instance and lives until the library is unloaded. Opening a file here makes
// it current; the loaders of the form translation (control/language/IniLang.h) open files
// through here and then apply them to the open forms.
//
// Threads: the GUI thread only. Errors: the openers let the reader's errors through (the
// loaders turn them into a false result); what was set before the error stays set.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "control/languagefile/FontOptions.h"
#include "control/languagefile/LocaleSearch.h"

namespace lumo::ini {
class MemIniFile;
}

namespace lumo::language {

// The kind of language the current language file is for, from the end of its name.
enum class LangKind { Chs = 0, En = 1, Cht = 2, Spa = 3, My = 4, Arb = 5 };

// The current language file, or nullptr when none has been opened.
const ini::MemIniFile* currentLanguageFile();
// The font options applied to translated forms.
const FontOptions& fontOptions();
// Forgets the current language file and restores the default font options. For tests.
void resetLanguageState();

// Opens the language file at the path: the font options become those it gives (the defaults
// where it gives none) and it becomes the current language file. Null when no file is there;
// nothing changes then.
std::shared_ptr<const ini::MemIniFile> openLanguageFile(const std::filesystem::path& path);
// The locale search: finds the language file for the locale (or, failing that, for US English,
// 1033) and opens it as above, starting from the font defaults of the locale it was found for.
// Null when none is found; the font options are then the defaults of US English.
std::shared_ptr<const ini::MemIniFile> openLocaleLanguage(std::uint32_t localeId,
                                                          const LocaleEnvironment& environment);

// The kind of the current language file (of "lumo.en" when none is current); std::nullopt when
// its name ends in none of the known endings.
std::optional<LangKind> languageKind();

}  // namespace lumo::language
