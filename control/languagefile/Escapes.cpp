/*
 * Decodes C-style backslash escapes in language-file texts into bytes, in one left-to-right pass
 * over the input. Simple escapes map to their literal or control characters, octal runs of up to
 * three digits and hex runs of up to two digits each become one byte, and anything else is copied
 * unchanged. An octal value above 255 throws LanguageError; the result is built into a new string
 * reserved to the input's size, which the output never exceeds.
 */
#include "control/languagefile/Escapes.h"

#include "control/languagefile/LanguageError.h"

namespace lumo::language {

std::string decodeEscapes(std::string_view text) {
    auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };

    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // A backslash as the last character has nothing to escape and is copied as it is.
        if (c != '\\' || i + 1 == text.size()) {
            out += c;
            ++i;
            continue;
        }
        const char e = text[i + 1];
        switch (e) {
            case '"':
            case '\'':
            case '?':
            case '\\':
                out += e;
                i += 2;
                continue;
            case 'a':
                out += '\a';
                i += 2;
                continue;
            case 'b':
                out += '\b';
                i += 2;
                continue;
            case 'f':
                out += '\f';
                i += 2;
                continue;
            case 'n':
                out += '\n';
                i += 2;
                continue;
            case 'r':
                out += '\r';
                i += 2;
                continue;
            case 't':
                out += '\t';
                i += 2;
                continue;
            case 'v':
                out += '\v';
                i += 2;
                continue;
            default:
                break;
        }
        // Example: "\101" reads three digits 1, 0, 1 and gives 65; "\0" gives a zero byte; "\1234"
        // stops after three digits (83) and leaves '4' as text; "\777" is 511 and throws.
        if (isOctal(e)) {
            int value = 0;
            std::size_t j = i + 1;
            for (int digits = 0; digits < 3 && j < text.size() && isOctal(text[j]); ++digits, ++j) {
                value = value * 8 + (text[j] - '0');
            }
            if (value > 255) throw LanguageError("Numeric constant too large.");
            out += static_cast<char>(value);
            i = j;
            continue;
        }
        // At most two hex digits: "\x41" gives 65, while "\x414" gives 65 followed by '4'. Two
        // digits never exceed 255.
        if (e == 'x' && i + 2 < text.size() && hexValue(text[i + 2]) >= 0) {
            int value = hexValue(text[i + 2]);
            std::size_t j = i + 3;
            if (j < text.size() && hexValue(text[j]) >= 0) {
                value = value * 16 + hexValue(text[j]);
                ++j;
            }
            out += static_cast<char>(value);
            i = j;
            continue;
        }
        // Unknown escapes and "\x" without digits stay as written.
        out += '\\';
        out += e;
        i += 2;
    }
    return out;
}

}  // namespace lumo::language
