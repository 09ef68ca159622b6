// The escape sequences of the control's language files (decodeEscapes).
// Properties: decoding never lengthens a text and leaves a text without a backslash as it is;
// the only error is LanguageError; any bytes written with escapes (a backslash doubled, every
// other byte outside printable ASCII as three octal digits) decode back to the same bytes.
#include <string>

#include "control/languagefile/Escapes.h"
#include "control/languagefile/LanguageError.h"
#include "fuzz/FuzzCheck.h"

namespace {

std::string escaped(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte >= 0x7F) {
            out += '\\';
            out += static_cast<char>('0' + (byte >> 6));
            out += static_cast<char>('0' + ((byte >> 3) & 7));
            out += static_cast<char>('0' + (byte & 7));
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const std::string decoded = lumo::language::decodeEscapes(text);
        FUZZ_CHECK(decoded.size() <= text.size());
        if (text.find('\\') == std::string_view::npos) FUZZ_CHECK(decoded == text);
    } catch (const lumo::language::LanguageError&) {
        // A numeric escape above 255: the file's error, reported as such.
        FUZZ_CHECK(text.find('\\') != std::string_view::npos);
    }
    FUZZ_CHECK(lumo::language::decodeEscapes(escaped(text)) == text);
    return 0;
}
