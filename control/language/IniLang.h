// IniLang: form translation from the control library's language files.
//
// The loaders open a language file (control/languagefile/LanguageFile.h: the file, its font
// options, the locale search) and apply it to every form open in the library, those of
// FormRegistry.h: the font options to the form and its components, and the texts of the
// form's section to the components they name. The capture dialogs, made after a load, take
// only the language's character set (applyLanguageCharset).
//
//     language::loadLanguageFile("/usr/lib/kestrel/bin/lumo.spa");   // current, forms translated
//     language::applyLanguageCharset(dialog);                        // Spanish: ANSI, true
//
// Qt fonts carry no character set, so a widget keeps its Windows character set number in the
// dynamic property "charset" (see fontCharSet()); applying a character set also adds a font
// family that covers its script, behind the designed face.
//
// Threads: the GUI thread only. Errors: translateComponent() throws LanguageError for a numeric
// escape above 255; the loaders turn every error into a false result and never let one escape.
#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "control/languagefile/LanguageFile.h"

class QWidget;

namespace lumo::ini {
class MemIniFile;
}

namespace lumo::language {

// Finds the language file for the locale (or, failing that, for US English, 1033) beside the
// host program; when one is found it becomes current and every open form is translated.
// Returns whether a file was found and applied without error.
bool loadLocaleLanguage(std::uint32_t localeId);
bool loadLocaleLanguage(std::uint32_t localeId, const LocaleEnvironment& environment);
// The load-time step of the library: loadLocaleLanguage() with the system's default locale.
bool loadSystemLocaleLanguage();

// Opens the language file at the path: it becomes current, the font options are read from it
// and every open form is translated. False when no file exists there (nothing changes) or when
// an error stops the work (what was done stays done).
bool loadLanguageFile(const std::filesystem::path& path);

// Applies the file's font options and texts to one form and its components; the section is
// normally the form's name. Throws LanguageError for a rejected escape.
void translateComponent(QWidget& form, const ini::MemIniFile& file, std::string_view section);

// Gives the widget's font the character set of the current language kind, keeping face and
// size. True only for Spanish (character set 0), whose dialogs need their ANSI fonts.
bool applyLanguageCharset(QWidget& widget);

// The Windows character set of a widget's font: its own "charset" property, else its parent's,
// else 1 (default).
std::uint8_t fontCharSet(const QWidget& widget);
// Sets the widget's character set and puts a family that covers its script behind the face.
void setFontCharSet(QWidget& widget, std::uint8_t charSet);
// A family installed with the system that covers the script of the character set; empty for
// character sets the face families cover anyway.
QString familyForCharSet(std::uint8_t charSet);

}  // namespace lumo::language
