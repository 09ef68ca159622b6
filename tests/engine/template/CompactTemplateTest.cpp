/*
 * Checks the compact bit-packed template form. It tests round trips within its quantisation, the
 * card encoding that drops minutiae to fit kMaxCardTemplateBytes, and refusal of any coding the
 * encoder would not itself write. codedWith builds a generation-9 compact form by hand: a 10-byte
 * header (magic, version, generation, little-endian total length, CRC-32), then a bit stream of
 * image fields and per-minutia fields. The later tests use it to offer other well-formed codings,
 * and to seal random bodies so that they reach the bit-level checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>

#include "SampleFeatures.h"
#include "engine/template/CompactTemplate.h"
#include "engine/template/Crc32.h"
#include "engine/template/TemplateCodec.h"
#include "engine/template/TemplateError.h"
#include "engine/template/TemplateLimits.h"
#include "engine/template/internal/BitStream.h"
#include "engine/template/internal/FeatureChecks.h"

namespace lumo::engine {
namespace {

using test::angleDistance;
using test::sampleFeatures;

// The third member is left empty: no views.
Template sampleTemplate(TemplateGeneration generation, int count = 40) {
    return Template{generation, sampleFeatures(count), {}};
}

// Each minutia of `original` appears in `compact` with its position and type, its direction
// within half a 1/256 turn and its quality within half a 1/15 step.
void expectCompactCopy(const FeatureSet& original, const FeatureSet& compact, bool withQuality) {
    ASSERT_EQ(original.minutiae.size(), compact.minutiae.size());
    // Marks compact minutiae already paired, so two equal originals cannot both match one compact
    // minutia; order is not compared, since the compact form may reorder minutiae.
    std::vector<bool> used(compact.minutiae.size());
    for (const Minutia& m : original.minutiae) {
        bool found = false;
        for (std::size_t i = 0; i < compact.minutiae.size() && !found; ++i) {
            const Minutia& c = compact.minutiae[i];
            if (used[i] || c.x != m.x || c.y != m.y || c.type != m.type) continue;
            // pi/256 is half of one 1/256 turn (2*pi/256); the 1e-4 margin absorbs float rounding.
            if (angleDistance(c.angle, m.angle) > std::numbers::pi / 256 + 1e-4) continue;
            // Half a 1/15 step of the 0 to 100 range is about 3.33 (100/15/2), so up to 4 whole
            // points pass; generation 9 skips this, as its stream carries no quality.
            if (withQuality && std::abs(c.quality - m.quality) > 4) continue;
            used[i] = found = true;
        }
        EXPECT_TRUE(found) << "minutia at " << m.x << "," << m.y;
    }
}

// The compact form of a generation-9 template coded with Rice parameter `k` and the minutiae in
// the given order (the encoder's own choice is the shortest k and the minutiae by y, then x).
std::vector<std::uint8_t> codedWith(const FeatureSet& f, const std::vector<Minutia>& order, int k) {
    internal::BitWriter bits;
    // Width, height and resolution take 12 bits each, then the count 10 bits and the Rice
    // parameter 4 bits: 50 bits before the first minutia.
    bits.put(static_cast<std::uint32_t>(f.width), 12);
    bits.put(static_cast<std::uint32_t>(f.height), 12);
    bits.put(static_cast<std::uint32_t>(f.resolution), 12);
    bits.put(static_cast<std::uint32_t>(order.size()), 10);
    bits.put(static_cast<std::uint32_t>(k), 4);
    const auto widest = static_cast<std::uint32_t>(f.width - 1);
    // x takes just enough bits for width - 1, at least one: width 64 gives 63 and 6 bits; width 1
    // gives 0 and, through the max, 1 bit.
    const int xBits = std::max(1, static_cast<int>(std::bit_width(widest)));
    int previousY = 0;
    for (const Minutia& m : order) {
        // y is coded as the step from the previous y, so the order passed in must have
        // non-decreasing y; a step of 0 marks a minutia on the same row.
        bits.rice(static_cast<std::uint32_t>(m.y - previousY), k);
        previousY = m.y;
        bits.put(static_cast<std::uint32_t>(m.x), xBits);
        bits.put(internal::angleToUnits(m.angle, 256), 8);
        bits.put(static_cast<std::uint32_t>(m.type), 2);
    }
    // Bytes 4 and 5 (length) and 6 to 9 (CRC) stay zero until the body is appended.
    std::vector<std::uint8_t> bytes = {'L', 'Z', CompactTemplate::kFormatVersion, 9, 0, 0, 0, 0,
                                       0,   0};
    bytes.insert(bytes.end(), bits.bytes().begin(), bits.bytes().end());
    bytes[4] = static_cast<std::uint8_t>(bytes.size());
    bytes[5] = static_cast<std::uint8_t>(bytes.size() >> 8);
    // The CRC covers bytes 0 to 5 and the body from byte 10, skipping its own field; the second
    // call continues the first, as the split check in Crc32.CheckValue shows.
    std::uint32_t crc = crc32(std::span(bytes).first(6));
    crc = crc32(std::span(bytes).subspan(10), crc);
    for (int b = 0; b < 4; ++b) bytes[6 + b] = static_cast<std::uint8_t>(crc >> (8 * b));
    return bytes;
}

TEST(CompactTemplate, RoundTripKeepsMinutiaeWithinQuantisation) {
    for (auto generation : {TemplateGeneration::Gen9, TemplateGeneration::Gen10}) {
        SCOPED_TRACE(static_cast<int>(generation));
        const Template t = sampleTemplate(generation);
        const auto compact = CompactTemplate::encode(t);
        const Template back = CompactTemplate::decode(compact);
        EXPECT_EQ(back.generation, generation);
        EXPECT_EQ(back.features.width, t.features.width);
        EXPECT_EQ(back.features.height, t.features.height);
        expectCompactCopy(t.features, back.features, generation == TemplateGeneration::Gen10);
        // The compact form is a fixed point: encoding what it decodes to gives its bytes.
        EXPECT_EQ(CompactTemplate::encode(back), compact);
        // And it is much smaller than the byte form.
        EXPECT_LT(compact.size() * 2, TemplateCodec::encode(t).size());
    }
}

// 300 minutiae overflow the card budget in the plain compact form, so encodeForCard must drop
// some.
TEST(CompactTemplate, CardFormFitsAndKeepsTheBestMinutiae) {
    const Template t = sampleTemplate(TemplateGeneration::Gen10, 300);
    ASSERT_GT(CompactTemplate::encode(t).size(), kMaxCardTemplateBytes);
    const auto card = CompactTemplate::encodeForCard(t);
    EXPECT_LE(card.size(), kMaxCardTemplateBytes);
    // Not far below the budget either: the budget is used.
    EXPECT_GT(card.size(), kMaxCardTemplateBytes - 8);
    const Template back = CompactTemplate::decode(card);
    ASSERT_LT(back.features.minutiae.size(), t.features.minutiae.size());
    ASSERT_GT(back.features.minutiae.size(), 80u);
    std::vector<int> qualities;
    for (const Minutia& m : t.features.minutiae) qualities.push_back(m.quality);
    std::sort(qualities.rbegin(), qualities.rend());
    // cutoff is the quality of the n-th best original, n being the count kept; each kept minutia
    // must reach it, less the 4-point quantisation allowance, so only weaker ones were dropped.
    const int cutoff = qualities[back.features.minutiae.size() - 1];
    for (const Minutia& m : back.features.minutiae) EXPECT_GE(m.quality + 4, cutoff);
}

TEST(CompactTemplate, SmallTemplateIsCardFormUnchanged) {
    const Template t = sampleTemplate(TemplateGeneration::Gen9);
    EXPECT_EQ(CompactTemplate::encodeForCard(t), CompactTemplate::encode(t));
}

// Twelve bytes leave 2 after the 10-byte header, fewer than the 50 bits of image fields written
// ahead of any minutia.
TEST(CompactTemplate, BudgetBelowTheHeaderIsRefused) {
    EXPECT_THROW(CompactTemplate::encode(sampleTemplate(TemplateGeneration::Gen10), 12),
                 TemplateError);
}

TEST(CompactTemplate, MinutiaeOnTheImageEdgesRoundTrip) {
    Template t;
    t.features.width = 2048;
    t.features.height = 2048;
    // Corners of a 2048-wide image (x needs 11 bits for 2047) with qualities 0, 1, 55 and 100;
    // 6.28 is just under a full turn and may code as 0 units, which angleDistance's wrap still
    // matches.
    t.features.minutiae = {{0, 0, 0.0f, MinutiaType::Ending, 100},
                           {2047, 2047, 6.28f, MinutiaType::Bifurcation, 0},
                           {2047, 0, 3.14f, MinutiaType::Other, 55},
                           {0, 2047, 1.0f, MinutiaType::Ending, 1}};
    const Template back = CompactTemplate::decode(CompactTemplate::encode(t));
    expectCompactCopy(t.features, back.features, true);
}

TEST(CompactTemplate, OnlyTheEncodersOwnCodingReads) {
    // Two minutiae share a row, and the steps 0, 0, 5 cost the same bits with k = 0 and k = 1:
    // the encoder takes the first shortest k. Any other coding of these minutiae is refused, so
    // a template that reads always encodes back to exactly its bytes.
    FeatureSet f;
    f.width = 64;
    f.height = 64;
    f.resolution = 500;
    const Minutia a{10, 0, 0.5f, MinutiaType::Ending, kUnknownMinutiaQuality};
    const Minutia b{30, 0, 1.0f, MinutiaType::Bifurcation, kUnknownMinutiaQuality};
    const Minutia c{20, 5, 2.0f, MinutiaType::Ending, kUnknownMinutiaQuality};
    // Stored as c, b, a; sorted they are a (y 0, x 10), b (y 0, x 30), c (y 5), so the y steps are
    // 0, 0, 5. With a unary quotient plus k remainder bits, k = 0 costs 1 + 1 + 6 = 8 bits, k = 1
    // costs 2 + 2 + 4 = 8, and k = 3 costs 4 + 4 + 4 = 12.
    f.minutiae = {c, b, a};
    const std::vector<std::uint8_t> own =
        CompactTemplate::encode(Template{TemplateGeneration::Gen9, f, {}});
    // Pins codedWith to the encoder's own layout before it is used to forge other codings.
    ASSERT_EQ(codedWith(f, {a, b, c}, 0), own);

    const struct {
        const char* what;
        std::vector<Minutia> order;
        int k;
    } others[] = {
        {"an equally short Rice parameter", {a, b, c}, 1},
        {"a longer Rice parameter", {a, b, c}, 3},
        {"a row's minutiae out of order", {b, a, c}, 0},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.what);
        // Each alternative holds the same minutiae with a correct length and checksum, so only the
        // canonical-coding check can refuse it.
        EXPECT_THROW(CompactTemplate::decode(codedWith(f, other.order, other.k)), TemplateError);
    }
}

TEST(CompactTemplate, EveryTruncationAndBitFlipIsRejected) {
    const auto bytes = CompactTemplate::encode(sampleTemplate(TemplateGeneration::Gen10));
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_THROW(CompactTemplate::decode(std::span(bytes).first(n)), TemplateError);
    }
    // CRC-32 detects every single-bit error in what it covers, and a flip inside the stored CRC
    // mismatches too.
    for (std::size_t bit = 0; bit < bytes.size() * 8; ++bit) {
        SCOPED_TRACE(bit);
        auto flipped = bytes;
        flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        EXPECT_THROW(CompactTemplate::decode(flipped), TemplateError);
    }
}

TEST(CompactTemplate, RandomBytesWithAValidHeaderAreRejected) {
    // Random bit streams behind a correct header and checksum reach the bit-level checks.
    std::mt19937 rng(5);
    int rejected = 0;
    for (int i = 0; i < 3000; ++i) {
        std::vector<std::uint8_t> bytes = {
            'L', 'Z', 1, static_cast<std::uint8_t>(i % 2 ? 9 : 10), 0, 0, 0, 0, 0, 0};
        const std::size_t body = 4 + rng() % 120;
        for (std::size_t k = 0; k < body; ++k) bytes.push_back(static_cast<std::uint8_t>(rng()));
        bytes[4] = static_cast<std::uint8_t>(bytes.size());
        bytes[5] = static_cast<std::uint8_t>(bytes.size() >> 8);
        std::uint32_t crc = crc32(std::span(bytes).first(6));
        crc = crc32(std::span(bytes).subspan(10), crc);
        for (int b = 0; b < 4; ++b) bytes[6 + b] = static_cast<std::uint8_t>(crc >> (8 * b));
        try {
            const Template t = CompactTemplate::decode(bytes);
            // Whatever is accepted is a sound template.
            EXPECT_NO_THROW(TemplateCodec::encode(t));
        } catch (const TemplateError&) {
            ++rejected;
        }
    }
    // At most 100 of the 3000 random streams may happen to decode.
    EXPECT_GT(rejected, 2900);
}

}  // namespace
}  // namespace lumo::engine
