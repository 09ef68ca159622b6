/*
 * Turns a RIFF/WAVE byte image into a WaveFile of format fields and sample bytes. load reads at
 * most kMaxFileSize bytes from a regular file and passes them to parse. parse walks the chunks
 * after the 12-byte header, takes the format from "fmt " and the samples from "data" in either
 * order, and stops once it has both. Only PCM is accepted, plain or extensible, with one or two
 * channels of 8 or 16 bits and a non-zero rate; anything else gives nullopt.
 */
#include "platform/win/WaveFile.h"

#include "platform/file/RegularFile.h"

namespace lumo::win {

namespace {

// The wave cues are short; a bigger file is not one of them.
constexpr std::uintmax_t kMaxFileSize = 64 * 1024 * 1024;

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Little-endian reads; the caller must keep the 2 or 4 bytes in range.
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Compares the four id characters only; the literal's terminating null is never read.
bool isId(const std::uint8_t* p, const char (&id)[5]) {
    return p[0] == id[0] && p[1] == id[1] && p[2] == id[2] && p[3] == id[3];
}

}  // namespace

std::optional<WaveFile> WaveFile::parse(std::span<const std::uint8_t> bytes) {
    // The header is "RIFF", a four-byte size that is not checked, then "WAVE".
    if (bytes.size() < 12 || !isId(bytes.data(), "RIFF") || !isId(bytes.data() + 8, "WAVE"))
        return std::nullopt;

    WaveFile wave;
    bool haveFormat = false;
    std::optional<std::span<const std::uint8_t>> data;
    std::size_t pos = 12;
    while (bytes.size() - pos >= 8) {
        const std::uint8_t* header = bytes.data() + pos;
        // Held in 64 bits so that adding the pad byte below cannot wrap.
        const std::uint64_t size = u32(header + 4);
        pos += 8;
        const std::size_t available = bytes.size() - pos;
        if (isId(header, "data")) {
            // A data chunk longer than what remains is cut: size 1000 with 600 bytes left keeps
            // 600.
            data = bytes.subspan(
                pos, static_cast<std::size_t>(std::min<std::uint64_t>(size, available)));
            if (haveFormat) break;
        } else if (isId(header, "fmt ")) {
            if (size < 16 || size > available) return std::nullopt;
            const std::uint8_t* fmt = bytes.data() + pos;
            std::uint16_t format = u16(fmt);
            if (format == kFormatExtensible) {
                // The sub-format GUID starts with the plain format code.
                if (size < 40 || u16(fmt + 24) != kFormatPcm) return std::nullopt;
                format = kFormatPcm;
            }
            if (format != kFormatPcm) return std::nullopt;
            wave.channels = u16(fmt + 2);
            wave.sampleRate = u32(fmt + 4);
            wave.bitsPerSample = u16(fmt + 14);
            haveFormat = true;
            if (data) break;
        }
        if (size > available) break;
        // A chunk of odd size is followed by a pad byte, so a size of 7 moves pos by 8.
        pos += static_cast<std::size_t>(size + (size & 1));
        if (pos > bytes.size()) break;
    }
    if (!haveFormat || !data) return std::nullopt;
    if (wave.channels < 1 || wave.channels > 2) return std::nullopt;
    if (wave.bitsPerSample != 8 && wave.bitsPerSample != 16) return std::nullopt;
    if (wave.sampleRate == 0) return std::nullopt;

    // Drops a trailing partial frame: 1001 bytes with a frameBytes() of 4 keeps 1000.
    const std::size_t whole = data->size() - data->size() % wave.frameBytes();
    wave.samples.assign(data->begin(), data->begin() + static_cast<std::ptrdiff_t>(whole));
    return wave;
}

std::optional<WaveFile> WaveFile::load(const std::filesystem::path& path) {
    const platform::FileRead read = platform::readRegularFile(path, kMaxFileSize);
    if (!read) return std::nullopt;
    return parse(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(read.bytes.data()), read.bytes.size()));
}

}  // namespace lumo::win
