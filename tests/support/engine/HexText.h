// hexText(): bytes as lowercase hexadecimal text, two digits a byte, as the engine doubles
// write byte buffers and keys into the calls they record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumo::test {

inline std::string hexText(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (std::uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

}  // namespace lumo::test
