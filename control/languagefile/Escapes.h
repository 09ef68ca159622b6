// decodeEscapes(): the escape sequences of the control's language files.
//
// Message texts and most form texts of a language file are written with C-style escapes
// (\n, \t, \\, \x41, \101, ...), decoded when they are used:
//
//     decodeEscapes("Line one\\nLine two") == "Line one\nLine two"
//
// Unknown escapes, "\x" without hex digits and a final backslash stay as written. The value of
// a numeric escape is one byte of the UTF-8 text. Errors: throws LanguageError("Numeric
// constant too large.") for an octal value above 255. Pure; any thread.
#pragma once

#include <string>
#include <string_view>

namespace lumo::language {

std::string decodeEscapes(std::string_view text);

}  // namespace lumo::language
