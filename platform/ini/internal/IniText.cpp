/*
 * Turns raw file bytes into UTF-8 text and supplies the line, trim and case helpers the INI
 * readers parse with. readTextFile reads through readRegularFile under the kMaxFileSize cap and
 * turns each failure status into IniError or std::nullopt. It then cuts a UTF-8 mark, or sends
 * UTF-16 content through utf16ToUtf8 and appendUtf8. fileBytesFor is its inverse for writers, and
 * the other helpers are pure functions with no shared state.
 */
#include "platform/ini/internal/IniText.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/file/RegularFile.h"
#include "platform/ini/IniError.h"

namespace lumo::ini::internal {

namespace {

// Formats strerror(errno) at call time, so readTextFile loads the saved error number into errno
// before calling it.
std::string errnoText(const std::filesystem::path& path, const char* what) {
    return std::string(what) + " \"" + path.string() + "\": " + std::strerror(errno);
}

// Picks one to four bytes by range; U+20AC, for example, gives E2 82 AC. utf16ToUtf8 never passes
// anything above U+10FFFF.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Notepad saves "Unicode" files as UTF-16 with a byte order mark; lone surrogates become U+FFFD.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t i) -> char16_t {
        auto b0 = static_cast<unsigned char>(bytes[i]);
        auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0));
    };
    // An odd last byte forms no unit and is dropped: 5 bytes give n = 4.
    std::size_t n = bytes.size() & ~std::size_t{1};
    for (std::size_t i = 0; i < n; i += 2) {
        char32_t c = unit(i);
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. When the following unit is not
        // a low surrogate, it is not consumed and is read again on the next pass.
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < n) {
            char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

bool isBlankOrTab(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::optional<std::string> readTextFile(const std::filesystem::path& path) {
    platform::FileRead read = platform::readRegularFile(path, kMaxFileSize);
    switch (read.status) {
        case platform::FileReadStatus::Ok:
            break;
        case platform::FileReadStatus::Missing:
            return std::nullopt;
        case platform::FileReadStatus::NotRegular:
            throw IniError("Not a regular file: \"" + path.string() + "\"");
        case platform::FileReadStatus::TooLarge:
            throw IniError("File too large: \"" + path.string() + "\"");
        case platform::FileReadStatus::Failed:
            errno = read.errorNumber;
            throw IniError(errnoText(path, "Cannot read"));
    }
    std::string bytes = std::move(read.bytes);

    std::string_view view(bytes);
    if (view.starts_with("\xEF\xBB\xBF")) return std::string(view.substr(3));
    if (view.starts_with("\xFF\xFE")) return utf16ToUtf8(view.substr(2), false);
    if (view.starts_with("\xFE\xFF")) return utf16ToUtf8(view.substr(2), true);
    return bytes;
}

std::string fileBytesFor(std::string text) {
    const std::string_view view(text);
    // Text beginning FF FE is stored as EF BB BF FF FE ..., so readTextFile cuts only the
    // three-byte mark instead of treating the rest as UTF-16.
    if (view.starts_with("\xEF\xBB\xBF") || view.starts_with("\xFF\xFE") ||
        view.starts_with("\xFE\xFF"))
        text.insert(0, "\xEF\xBB\xBF");
    return text;
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\n' && c != '\r') continue;
        lines.push_back(text.substr(start, i - start));
        // CR LF counts as one break: "a\r\r\nb" gives "a", "" and "b", while "\n\n" gives two
        // empty lines.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::string_view trimControl(std::string_view text) {
    // Every byte up to 0x20 is cut, NUL and tabs included; the unsigned cast keeps bytes of 0x80
    // and above.
    auto isTrimmed = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && isTrimmed(text.front())) text.remove_prefix(1);
    while (!text.empty() && isTrimmed(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlankOrTab(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlankOrTab(text.back())) text.remove_suffix(1);
    return text;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Folds exactly as equalsIgnoreCase compares, so two texts fold alike just when that function
// calls them equal; map lookups and direct comparisons therefore agree.
std::string foldCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace lumo::ini::internal
