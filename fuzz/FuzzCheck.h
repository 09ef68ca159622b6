// Helpers shared by the fuzz targets: a property check that stops the run with a readable
// message, and a reader that splits one fuzz input into the values a target needs.
//
// A target is one function, LLVMFuzzerTestOneInput, built twice: with libFuzzer (clang,
// LUMO_BUILD_FUZZ) to search for inputs, and in the normal builds into fuzz_replay, which runs
// the kept inputs (regressions/ and corpus/) as part of the test suite.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::fuzz {

[[noreturn]] inline void propertyFailed(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, what);
    std::abort();
}

// A private folder for targets that read and write files: a new folder inside
// $LUMO_FUZZ_SCRATCH (scripts/fuzz points it at a folder it removes afterwards, since libFuzzer
// may end the process without running exit handlers), else inside /dev/shm or the temporary
// folder, removed when the process exits normally.
inline const std::filesystem::path& scratchDir() {
    // Never destroyed: the exit handler below runs after the destructors of statics made later.
    static const std::filesystem::path* const dir = [] {
        std::error_code error;
        std::filesystem::path base;
        if (const char* given = std::getenv("LUMO_FUZZ_SCRATCH"); given && *given) {
            base = given;
            std::filesystem::create_directories(base, error);
        } else if (std::filesystem::is_directory("/dev/shm", error) &&
                   ::access("/dev/shm", W_OK) == 0) {
            base = "/dev/shm";  // memory-backed: some targets write a file per input
        } else {
            base = std::filesystem::temp_directory_path();
        }
        std::string pattern = (base / "lumo-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchDir(), ignored);
        });
        return new std::filesystem::path(pattern);
    }();
    return *dir;
}

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::abort();
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Splits one input into parts: whole integers from the front, strings ended by a separator byte,
// and the rest. Reading past the end gives zeros and empty strings.
class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size) : m_bytes(data, size) {}

    std::uint8_t u8() {
        if (m_pos >= m_bytes.size()) return 0;
        return m_bytes[m_pos++];
    }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t{u8()} << (8 * i);
        return v;
    }
    bool flag() { return (u8() & 1) != 0; }
    // The bytes up to the next `separator` (not included) or the end.
    std::string text(char separator = '\x01') {
        std::string out;
        while (m_pos < m_bytes.size()) {
            const char c = static_cast<char>(m_bytes[m_pos++]);
            if (c == separator) break;
            out += c;
        }
        return out;
    }
    std::vector<std::uint8_t> rest() {
        std::vector<std::uint8_t> out(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_pos),
                                      m_bytes.end());
        m_pos = m_bytes.size();
        return out;
    }
    std::string restText() {
        const auto bytes = rest();
        return {bytes.begin(), bytes.end()};
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
};

}  // namespace lumo::fuzz

#define FUZZ_CHECK(condition)                                                           \
    do {                                                                                \
        if (!(condition)) ::lumo::fuzz::propertyFailed(#condition, __FILE__, __LINE__); \
    } while (0)
