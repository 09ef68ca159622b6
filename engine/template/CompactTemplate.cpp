/*
 * Packs a Template into a small checksummed binary form and reads it back. encodeAll writes a
 * fixed header (magic, format version, generation, total length, CRC-32), then a bit stream: image
 * size, resolution, optional quality, minutia count and a Rice parameter, then each minutia in row
 * order with its row step Rice-coded. encode drops the least important minutiae until the bytes
 * fit a limit. decode checks the header, length and checksum before reading any bits, and rejects
 * any stream that is not the encoder's own coding, so one template has one byte form.
 */
#include "engine/template/CompactTemplate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numeric>
#include <string>

#include "engine/template/Crc32.h"
#include "engine/template/TemplateError.h"
#include "engine/template/TemplateLimits.h"
#include "engine/template/internal/BitStream.h"
#include "engine/template/internal/ByteReader.h"
#include "engine/template/internal/ByteWriter.h"
#include "engine/template/internal/FeatureChecks.h"

namespace lumo::engine {

namespace {

constexpr std::array<std::uint8_t, 2> kMagic = {'L', 'Z'};
constexpr std::uint32_t kAngleSteps = 256;
// The CRC field takes bytes 6..9, after the magic, version, generation byte and the 16-bit length
// at offset 4.
constexpr std::size_t kCrcOffset = 6;
constexpr int kSideBits = 12;
constexpr int kCountBits = 10;
constexpr int kRiceBits = 4;

[[noreturn]] void damaged(const std::string& detail) { throw TemplateError::damaged(detail); }

std::uint32_t formCrc(std::span<const std::uint8_t> bytes) {
    // The checksum covers every byte except its own field: the first six bytes, then everything
    // from byte 10 on, with the second CRC chained from the first.
    const std::uint32_t head = crc32(bytes.first(kCrcOffset));
    return crc32(bytes.subspan(kCrcOffset + 4), head);
}

int bitsFor(std::uint32_t maxValue) {
    // The bit width of the largest value, but never 0 bits: width 400 has a largest x of 399 and
    // needs 9 bits; width 1 gets 1 bit.
    return std::max(1, static_cast<int>(std::bit_width(maxValue)));
}

std::uint8_t qualityToCode(std::uint8_t quality) {
    // Maps quality 0..100 to a rounded 4-bit code: 50 gives 8, which decodes back to (800 + 7) /
    // 15 = 53, so quality survives only to within a few units.
    return static_cast<std::uint8_t>((quality * 15 + 50) / 100);
}
std::uint8_t codeToQuality(std::uint32_t code) {
    return static_cast<std::uint8_t>((code * 100 + 7) / 15);
}

// Rice parameter giving the shortest code for these steps.
int bestRiceParameter(const std::vector<std::uint32_t>& steps) {
    int best = 0;
    std::uint64_t bestBits = std::numeric_limits<std::uint64_t>::max();
    for (int k = 0; k < 12; ++k) {
        std::uint64_t bits = 0;
        // A Rice code spends (s >> k) unary bits, one stop bit and k remainder bits. For steps 3
        // and 10 the totals are 15, 10, 8 and 9 for k = 0..3, so k = 2 wins. Ties keep the smaller
        // k.
        for (std::uint32_t s : steps) bits += (s >> k) + 1 + k;
        if (bits < bestBits) {
            bestBits = bits;
            best = k;
        }
    }
    return best;
}

std::vector<std::uint8_t> encodeAll(const Template& tmpl) {
    const FeatureSet& f = tmpl.features;
    const bool gen10 = tmpl.generation == TemplateGeneration::Gen10;
    std::vector<Minutia> sorted = f.minutiae;
    // Sorting by row, then column, makes each row step non-negative. The stable sort keeps equal
    // positions in input order. The decoder rejects any other order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Minutia& a, const Minutia& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    std::vector<std::uint32_t> steps;
    int previousY = 0;
    for (const Minutia& m : sorted) {
        // The first step is the row itself, measured from 0.
        steps.push_back(static_cast<std::uint32_t>(m.y - previousY));
        previousY = m.y;
    }
    const int k = bestRiceParameter(steps);
    const int xBits = bitsFor(static_cast<std::uint32_t>(f.width - 1));

    internal::BitWriter bits;
    bits.put(static_cast<std::uint32_t>(f.width), kSideBits);
    bits.put(static_cast<std::uint32_t>(f.height), kSideBits);
    bits.put(static_cast<std::uint32_t>(f.resolution), kSideBits);
    // Only Gen10 stores print quality and per-minutia quality codes; decode branches on the same
    // flag to stay aligned with these bits.
    if (gen10) bits.put(static_cast<std::uint32_t>(std::clamp(f.quality, 0, 255)), 8);
    bits.put(static_cast<std::uint32_t>(sorted.size()), kCountBits);
    bits.put(static_cast<std::uint32_t>(k), kRiceBits);
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const Minutia& m = sorted[i];
        bits.rice(steps[i], k);
        bits.put(static_cast<std::uint32_t>(m.x), xBits);
        bits.put(internal::angleToUnits(m.angle, kAngleSteps), 8);
        bits.put(static_cast<std::uint32_t>(m.type), 2);
        if (gen10) bits.put(qualityToCode(m.quality), 4);
    }

    internal::ByteWriter w;
    w.append(kMagic);
    w.u8(CompactTemplate::kFormatVersion);
    w.u8(static_cast<std::uint8_t>(tmpl.generation));
    // Placeholders for the length and the CRC, filled in once the size is known.
    w.u16le(0);
    w.u32le(0);
    w.append(bits.bytes());
    if (w.size() > 0xFFFF)
        throw TemplateError("Feature data cannot be stored: the template is too large.");
    // The length is written before the CRC is computed, because the CRC covers it.
    w.putU16le(4, static_cast<std::uint16_t>(w.size()));
    w.putU32le(kCrcOffset, formCrc(w.bytes()));
    return std::move(w.bytes());
}

// Minutiae in the order they are given up last: quality first, then nearness to the centre.
std::vector<Minutia> byImportance(const std::vector<Minutia>& minutiae) {
    double cx = 0, cy = 0;
    for (const Minutia& m : minutiae) {
        cx += m.x;
        cy += m.y;
    }
    if (!minutiae.empty()) {
        cx /= minutiae.size();
        cy /= minutiae.size();
    }
    std::vector<std::size_t> order(minutiae.size());
    std::iota(order.begin(), order.end(), 0);
    auto distance = [&](const Minutia& m) { return std::hypot(m.x - cx, m.y - cy); };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Minutia& ma = minutiae[a];
        const Minutia& mb = minutiae[b];
        // Higher quality first; at equal quality, nearer to the centroid first. encode keeps a
        // prefix of this list.
        if (ma.quality != mb.quality) return ma.quality > mb.quality;
        return distance(ma) < distance(mb);
    });
    std::vector<Minutia> out;
    out.reserve(order.size());
    for (std::size_t i : order) out.push_back(minutiae[i]);
    return out;
}

}  // namespace

bool CompactTemplate::hasMagic(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), bytes.begin());
}

std::vector<std::uint8_t> CompactTemplate::encode(const Template& tmpl, std::size_t maxBytes) {
    internal::checkStorable(tmpl.features);
    std::vector<std::uint8_t> out = encodeAll(tmpl);
    // Fits at once, so every minutia is kept.
    if (out.size() <= maxBytes) return out;

    // Shorten the list until it fits. The size is close to linear in the count, so a guess from
    // the bytes per minutia lands near the answer and the loop then steps down one at a time.
    Template kept = tmpl;
    const std::vector<Minutia> ranked = byImportance(tmpl.features.minutiae);
    std::size_t count = ranked.size();
    while (out.size() > maxBytes) {
        // With no minutiae left and the header and fixed fields still over maxBytes, the limit
        // cannot be met.
        if (count == 0)
            throw TemplateError("Feature data cannot be stored: the template does not fit in " +
                                std::to_string(maxBytes) + " bytes.");
        // Example: about 5 bytes per minutia and 200 bytes too many give an excess of 40, so 20
        // are dropped this round. The clamp drops at least one, so the loop always advances, and
        // never more than remain.
        const double perMinutia =
            static_cast<double>(out.size() - kHeaderSize) / static_cast<double>(count);
        const auto excess = static_cast<std::size_t>(
            std::ceil(static_cast<double>(out.size() - maxBytes) / std::max(perMinutia, 1.0)));
        count -= std::clamp<std::size_t>(excess / 2, 1, count);
        kept.features.minutiae.assign(ranked.begin(),
                                      ranked.begin() + static_cast<std::ptrdiff_t>(count));
        out = encodeAll(kept);
    }
    // Stepping by half the estimate may undershoot; add back what still fits.
    while (count < ranked.size()) {
        kept.features.minutiae.assign(ranked.begin(),
                                      ranked.begin() + static_cast<std::ptrdiff_t>(count + 1));
        std::vector<std::uint8_t> bigger = encodeAll(kept);
        // Stops at the first count that no longer fits.
        if (bigger.size() > maxBytes) break;
        out = std::move(bigger);
        ++count;
    }
    return out;
}

std::vector<std::uint8_t> CompactTemplate::encodeForCard(const Template& tmpl) {
    return encode(tmpl, kMaxCardTemplateBytes);
}

Template CompactTemplate::decode(std::span<const std::uint8_t> bytes) {
    // Checks run cheapest first, and the CRC is checked before any bit of the body is trusted.
    if (bytes.empty()) damaged("the data is empty");
    if (!hasMagic(bytes)) damaged("it is not a compact template");
    internal::ByteReader r(bytes, [](const std::string& d) { damaged(d); });
    r.skip(kMagic.size());
    const std::uint8_t version = r.u8();
    const std::uint8_t generationByte = r.u8();
    const std::uint16_t length = r.u16le();
    const std::uint32_t storedCrc = r.u32le();
    // An unknown version is reported as unsupported, not as damaged.
    if (version != kFormatVersion)
        throw TemplateError("Compact template format version " + std::to_string(version) +
                            " is not supported.");
    const auto generation = generationFromByte(generationByte);
    if (!generation) damaged("unknown template generation " + std::to_string(generationByte));
    // The stored length must equal the whole input, so extra or missing bytes fail here.
    if (length != bytes.size()) damaged("its length does not match");
    if (formCrc(bytes) != storedCrc) damaged("checksum mismatch");

    const bool gen10 = *generation == TemplateGeneration::Gen10;
    internal::BitReader bits(bytes.subspan(kHeaderSize), [](const std::string& d) { damaged(d); });
    Template t;
    t.generation = *generation;
    FeatureSet& f = t.features;
    f.width = static_cast<int>(bits.get(kSideBits));
    f.height = static_cast<int>(bits.get(kSideBits));
    f.resolution = static_cast<int>(bits.get(kSideBits));
    f.quality = gen10 ? static_cast<int>(bits.get(8)) : 0;
    const std::uint32_t count = bits.get(kCountBits);
    const int k = static_cast<int>(bits.get(kRiceBits));
    if (f.width < 1 || f.height < 1) damaged("the image size is out of range");
    // The count is checked before the resize, so a 10-bit count cannot allocate past the template
    // limit.
    if (count > kMaxTemplateMinutiae) damaged("too many minutiae");
    // Must equal the encoder's width so that x fields are read at the same bit positions.
    const int xBits = bitsFor(static_cast<std::uint32_t>(f.width - 1));
    f.minutiae.resize(count);
    // Each template has one coding: the encoder's order and Rice parameter. Another coding of
    // the same minutiae would read, but its bytes would not be this template's bytes.
    std::vector<std::uint32_t> steps;
    steps.reserve(count);
    int y = 0;
    for (std::size_t i = 0; i < f.minutiae.size(); ++i) {
        Minutia& m = f.minutiae[i];
        const std::uint32_t step = bits.rice(k, static_cast<std::uint32_t>(f.height));
        steps.push_back(step);
        y += static_cast<int>(step);
        m.y = y;
        m.x = static_cast<int>(bits.get(xBits));
        // A smaller x on the same row than the minutia before means the sorted order was not kept.
        if (i > 0 && step == 0 && m.x < f.minutiae[i - 1].x)
            damaged("the minutiae are out of order");
        m.angle = internal::unitsToAngle(bits.get(8), kAngleSteps);
        const std::uint32_t type = bits.get(2);
        // Two bits allow 0..3; 3 is rejected.
        if (type > 2) damaged("a minutia has an unknown type");
        m.type = static_cast<MinutiaType>(type);
        // Gen10 stores quality codes; other generations have none and get kUnknownMinutiaQuality.
        m.quality = gen10 ? codeToQuality(bits.get(4)) : kUnknownMinutiaQuality;
    }
    bits.finish();
    // Recomputes the best k from the decoded steps; since ties go to the smaller k, exactly one k
    // passes.
    if (k != bestRiceParameter(steps)) damaged("the minutiae are not coded in their shortest form");
    internal::checkDecoded(f);
    return t;
}

}  // namespace lumo::engine
