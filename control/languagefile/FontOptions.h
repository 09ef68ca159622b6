// FontOptions: the font a language file gives the forms it translates, and the Windows
// character set numbers the language files use.
//
// Qt fonts carry no character set; the number travels beside the font (see the form
// translation, control/language/IniLang.h). Plain values; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace lumo::language {

// Windows character set numbers that the language files use.
inline constexpr std::uint8_t kAnsiCharSet = 0;
inline constexpr std::uint8_t kDefaultCharSet = 1;
inline constexpr std::uint8_t kGb2312CharSet = 134;
inline constexpr std::uint8_t kBig5CharSet = 136;
inline constexpr std::uint8_t kArabicCharSet = 178;

// A "FontSize" outside 1 to 144 points reads as not written (the default stays); of
// "FontCharSet" only the low eight bits count.
struct FontOptions {
    std::string name = "MS Sans Serif";
    int size = 8;  // points
    std::uint8_t charSet = kDefaultCharSet;

    friend bool operator==(const FontOptions&, const FontOptions&) = default;
};

}  // namespace lumo::language
