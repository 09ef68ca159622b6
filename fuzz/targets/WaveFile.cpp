// Wave files (the sound cues the dialogs play; a user may replace them).
// Properties: a file that parses holds whole frames of a format the player takes; written again
// as a plain PCM wave file it parses to the same format and samples, and writes the same bytes;
// loading the file from disk gives what parsing its bytes gives.
#include "platform/win/WaveFile.h"

#include "fuzz/FuzzCheck.h"

using lumo::win::WaveFile;

namespace {

void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::vector<std::uint8_t> written(const WaveFile& wave) {
    std::vector<std::uint8_t> out;
    const auto add = [&](const char* tag) { out.insert(out.end(), tag, tag + 4); };
    const auto dataSize = static_cast<std::uint32_t>(wave.samples.size());
    add("RIFF");
    put32(out, 4 + 8 + 16 + 8 + dataSize + (dataSize & 1));
    add("WAVE");
    add("fmt ");
    put32(out, 16);
    put16(out, 1);
    put16(out, wave.channels);
    put32(out, wave.sampleRate);
    put32(out, static_cast<std::uint32_t>(wave.sampleRate * wave.frameBytes()));
    put16(out, static_cast<unsigned>(wave.frameBytes()));
    put16(out, wave.bitsPerSample);
    add("data");
    put32(out, dataSize);
    out.insert(out.end(), wave.samples.begin(), wave.samples.end());
    if (dataSize & 1) out.push_back(0);
    return out;
}

bool same(const WaveFile& a, const WaveFile& b) {
    return a.channels == b.channels && a.sampleRate == b.sampleRate &&
           a.bitsPerSample == b.bitsPerSample && a.samples == b.samples;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto wave = WaveFile::parse(bytes);
    if (!wave) return 0;
    FUZZ_CHECK(wave->channels == 1 || wave->channels == 2);
    FUZZ_CHECK(wave->bitsPerSample == 8 || wave->bitsPerSample == 16);
    FUZZ_CHECK(wave->sampleRate > 0);
    FUZZ_CHECK(wave->samples.size() % wave->frameBytes() == 0);
    FUZZ_CHECK(wave->samples.size() <= size);

    const std::vector<std::uint8_t> out = written(*wave);
    const auto again = WaveFile::parse(out);
    FUZZ_CHECK(again && same(*again, *wave));
    FUZZ_CHECK(written(*again) == out);

    const auto file = lumo::fuzz::scratchDir() / "cue.wav";
    lumo::fuzz::writeFile(file, {reinterpret_cast<const char*>(data), size});
    const auto loaded = WaveFile::load(file);
    FUZZ_CHECK(loaded && same(*loaded, *wave));
    return 0;
}
