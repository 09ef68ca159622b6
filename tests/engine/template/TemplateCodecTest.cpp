/*
 * Tests the byte form of a template: header fields, the generation-9 layouts with and without
 * minutia qualities, views carried behind a flag, and refusal of anything damaged or unstorable.
 * The form starts with a 16-byte header: magic LFPT, a version byte at 4, generation at 5, flags
 * at 6, a length at 8 and a CRC-32 at 12 to 15 covering every other byte. resealChecksum and
 * expectRefused rewrite that CRC after a change, so a planted fault reaches the later check and
 * its exact message can be compared. Encoding must be a function of the value, so decode then
 * encode returns the same bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "SampleFeatures.h"
#include "engine/template/Crc32.h"
#include "engine/template/TemplateCodec.h"
#include "engine/template/TemplateError.h"
#include "engine/template/TemplateLimits.h"

namespace lumo::engine {
namespace {

using test::angleDistance;
using test::sampleFeatures;

// Defaults of sampleFeatures: 40 minutiae on a 400x500 image at 500 dpi, here with press quality 3
// and no views.
Template sampleTemplate(TemplateGeneration generation) {
    Template t;
    t.generation = generation;
    t.features = sampleFeatures();
    t.features.quality = 3;
    return t;
}

// A registration as an enrollment stores it: the consolidated features and three presses.
Template withViews(TemplateGeneration generation) {
    // Views of 30 minutiae, 0 minutiae (an empty view must survive too) and 52 minutiae on a
    // larger image; the last view gets press quality 1.
    Template t = sampleTemplate(generation);
    t.views = {sampleFeatures(30, 300, 400, 11), sampleFeatures(0, 280, 380, 12),
               sampleFeatures(52, 416, 560, 13)};
    t.views[2].quality = 1;
    return t;
}

// Compares minutiae in stored order, since the byte form keeps order; 1e-4 allows float rounding
// only, as angles are kept near exactly here.
void expectSameMinutiae(const FeatureSet& a, const FeatureSet& b, bool withQuality) {
    ASSERT_EQ(a.minutiae.size(), b.minutiae.size());
    for (std::size_t i = 0; i < a.minutiae.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.minutiae[i].x, b.minutiae[i].x);
        EXPECT_EQ(a.minutiae[i].y, b.minutiae[i].y);
        EXPECT_LT(angleDistance(a.minutiae[i].angle, b.minutiae[i].angle), 1e-4);
        EXPECT_EQ(a.minutiae[i].type, b.minutiae[i].type);
        if (withQuality) {
            EXPECT_EQ(a.minutiae[i].quality, b.minutiae[i].quality);
        }
    }
}

// Rewrites the checksum so that a test reaches the checks behind it.
void resealChecksum(std::vector<std::uint8_t>& bytes) {
    // CRC over bytes 0 to 11 and 16 onward, skipping its own field, chained through the seed
    // argument and stored little-endian.
    std::uint32_t crc = crc32(std::span(bytes).first(12));
    crc = crc32(std::span(bytes).subspan(16), crc);
    for (int i = 0; i < 4; ++i) bytes[12 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

// One byte of a good form set to another value, and the refusal that must follow.
struct ByteFault {
    const char* name;
    std::size_t offset;
    std::uint8_t value;
    const char* message;
};

// The checksum is sealed again, so that the check behind it is the one that refuses.
void expectRefused(const std::vector<std::uint8_t>& good, const ByteFault& fault) {
    SCOPED_TRACE(fault.name);
    auto bytes = good;
    bytes[fault.offset] = fault.value;
    // Without the reseal every fault would stop at the checksum mismatch and hide the check under
    // test.
    resealChecksum(bytes);
    try {
        TemplateCodec::decode(bytes);
        ADD_FAILURE() << "accepted";
    } catch (const TemplateError& e) {
        // The exact text is compared, so each fault must be refused by the check it names.
        EXPECT_STREQ(e.what(), fault.message);
    }
}

TEST(TemplateCodec, Generation10KeepsEverything) {
    const Template t = sampleTemplate(TemplateGeneration::Gen10);
    const auto bytes = TemplateCodec::encode(t);
    // 40 minutiae of 8 bytes after 12 bytes of image fields: kHeaderSize + 332.
    EXPECT_EQ(bytes.size(), TemplateCodec::kHeaderSize + 12 + 8 * t.features.minutiae.size());
    const Template back = TemplateCodec::decode(bytes);
    EXPECT_EQ(back.generation, TemplateGeneration::Gen10);
    EXPECT_EQ(back.features.width, 400);
    EXPECT_EQ(back.features.height, 500);
    EXPECT_EQ(back.features.resolution, 500);
    EXPECT_EQ(back.features.quality, 3);
    expectSameMinutiae(back.features, t.features, true);
    // Encoding is a function of the value: decoding and encoding again gives the same bytes.
    EXPECT_EQ(TemplateCodec::encode(back), bytes);
}

// Generation 9 without qualities (its first form, as every template stored before qualities
// were kept) and with them (the "qualities" flag, the generation-10 layout): both round-trip.
TEST(TemplateCodec, Generation9KeepsQualitiesBehindAFlag) {
    Template plain = sampleTemplate(TemplateGeneration::Gen9);
    plain.features.quality = 0;
    // Press quality 0 and every minutia quality unknown: the encoder picks the form without
    // qualities.
    for (Minutia& m : plain.features.minutiae) m.quality = kUnknownMinutiaQuality;
    const struct {
        const char* name;
        Template tmpl;
        std::uint8_t flags;
        std::size_t perMinutia, extra;
    } cases[] = {{"first form", plain, 0, 7, 0},
                 {"with qualities", sampleTemplate(TemplateGeneration::Gen9), 1, 8, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Template& t = c.tmpl;
        const auto bytes = TemplateCodec::encode(t);
        EXPECT_EQ(bytes[6], c.flags);
        EXPECT_EQ(bytes.size(), TemplateCodec::kHeaderSize + 8 + c.extra +
                                    c.perMinutia * t.features.minutiae.size());
        const Template back = TemplateCodec::decode(bytes);
        EXPECT_EQ(back.generation, TemplateGeneration::Gen9);
        EXPECT_EQ(back.features.quality, t.features.quality);
        expectSameMinutiae(back.features, t.features, true);
        EXPECT_EQ(TemplateCodec::encode(back), bytes);
    }
    // The flag over qualities that are all unknown is not a form the encoder writes (it would
    // write the first form): refused, so that every form that reads writes back the same.
    auto unknown = TemplateCodec::encode(sampleTemplate(TemplateGeneration::Gen9));
    // With qualities, bytes 22 to 25 hold the press quality and byte 7 of each 8-byte minutia from
    // offset 28 holds its quality.
    for (std::size_t at = 22; at < 26; ++at) unknown[at] = 0;  // press quality
    for (std::size_t at = 28 + 7; at < unknown.size(); at += 8)
        unknown[at] = kUnknownMinutiaQuality;
    resealChecksum(unknown);
    EXPECT_THROW(TemplateCodec::decode(unknown), TemplateError);
    // Only generation 9 knows the flag.
    auto gen10 = TemplateCodec::encode(sampleTemplate(TemplateGeneration::Gen10));
    // Flag 1 on generation-10 bytes, whose layout already holds qualities.
    gen10[6] = 1;
    resealChecksum(gen10);
    EXPECT_THROW(TemplateCodec::decode(gen10), TemplateError);
}

TEST(TemplateCodec, ViewsTravelBesideTheFeaturesBehindAFlag) {
    Template plain = withViews(TemplateGeneration::Gen9);
    // Strips every quality from the features and all three views.
    for (FeatureSet* f : {&plain.features, &plain.views[0], &plain.views[1], &plain.views[2]}) {
        f->quality = 0;
        for (Minutia& m : f->minutiae) m.quality = kUnknownMinutiaQuality;
    }
    // Only a view with qualities: the whole template keeps qualities.
    Template viewQualities = plain;
    viewQualities.views[0] = sampleFeatures(30, 300, 400, 11);
    const struct {
        const char* name;
        Template tmpl;
        std::uint8_t flags, flagsWithoutViews;
        bool qualities;
    } cases[] = {{"generation 9, first form", plain, 2, 0, false},
                 {"generation 9, qualities in a view", viewQualities, 3, 0, true},
                 {"generation 9 with qualities", withViews(TemplateGeneration::Gen9), 3, 1, true},
                 {"generation 10", withViews(TemplateGeneration::Gen10), 2, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = TemplateCodec::encode(c.tmpl);
        EXPECT_EQ(bytes[6], c.flags);
        const Template back = TemplateCodec::decode(bytes);
        EXPECT_EQ(back.generation, c.tmpl.generation);
        expectSameMinutiae(back.features, c.tmpl.features, true);
        ASSERT_EQ(back.views.size(), c.tmpl.views.size());
        for (std::size_t v = 0; v < back.views.size(); ++v) {
            SCOPED_TRACE(v);
            EXPECT_EQ(back.views[v].width, c.tmpl.views[v].width);
            EXPECT_EQ(back.views[v].height, c.tmpl.views[v].height);
            // Without the qualities flag a view's press quality reads back as 0.
            EXPECT_EQ(back.views[v].quality, c.qualities ? c.tmpl.views[v].quality : 0);
            expectSameMinutiae(back.views[v], c.tmpl.views[v], true);
        }
        EXPECT_EQ(TemplateCodec::encode(back), bytes);
        // Without its views the template is written as before views existed.
        Template bare = c.tmpl;
        bare.views.clear();
        const auto bareBytes = TemplateCodec::encode(bare);
        EXPECT_EQ(bareBytes[6], c.flagsWithoutViews);
        EXPECT_TRUE(TemplateCodec::decode(bareBytes).views.empty());
    }
}

TEST(TemplateCodec, ViewsThatCannotBeStoredAreRefused) {
    Template tooMany = withViews(TemplateGeneration::Gen10);
    // One view over kMaxTemplateViews is refused; exactly the limit is stored.
    tooMany.views.resize(kMaxTemplateViews + 1, tooMany.views[0]);
    EXPECT_THROW(TemplateCodec::encode(tooMany), TemplateError);
    tooMany.views.resize(kMaxTemplateViews);
    EXPECT_NO_THROW(TemplateCodec::encode(tooMany));
    Template outside = withViews(TemplateGeneration::Gen10);
    // x equal to the width is outside: valid x runs from 0 to width - 1.
    outside.views[2].minutiae[0].x = outside.views[2].width;
    EXPECT_THROW(TemplateCodec::encode(outside), TemplateError);
}

TEST(TemplateCodec, DamagedViewsAreRejected) {
    const Template t = withViews(TemplateGeneration::Gen10);
    const auto good = TemplateCodec::encode(t);
    // The view count byte follows the main minutiae: kHeaderSize + 12 + 8 * 40.
    const std::size_t countAt = TemplateCodec::kHeaderSize + 12 + 8 * t.features.minutiae.size();
    ASSERT_EQ(good[countAt], 3);
    const ByteFault cases[] = {
        {"no views", countAt, 0, "Template data is damaged: wrong number of views."},
        {"too many views", countAt, static_cast<std::uint8_t>(kMaxTemplateViews + 1),
         "Template data is damaged: wrong number of views."},
        // One view more than the data holds runs out of data.
        {"a view more", countAt, 4, "Template data is damaged: the data ends early."},
        // One fewer leaves the last view's bytes over.
        {"a view fewer", countAt, 2,
         "Template data is damaged: its length does not match the minutiae."},
        {"first view's minutia x", countAt + 1 + 12 + 1, 0x7F,
         "Template data is damaged: minutia 1 lies outside the image."},
        {"views flag cleared", 6, 0,
         "Template data is damaged: its length does not match the minutiae."},
    };
    for (const ByteFault& fault : cases) expectRefused(good, fault);
    // The views flag on a template that has none: the count is missing.
    auto flagged = TemplateCodec::encode(sampleTemplate(TemplateGeneration::Gen10));
    // The decoder expects a count byte after the minutiae and finds the data ended.
    flagged[6] = TemplateCodec::kFlagViews;
    resealChecksum(flagged);
    EXPECT_THROW(TemplateCodec::decode(flagged), TemplateError);
}

TEST(TemplateCodec, EmptyMinutiaListRoundTrips) {
    Template t;
    t.features.width = 1;
    t.features.height = 1;
    // A 1x1 image is the smallest size; zero minutiae must still round trip.
    EXPECT_TRUE(TemplateCodec::decode(TemplateCodec::encode(t)).features.minutiae.empty());
}

TEST(TemplateCodec, EveryTruncationIsRejected) {
    for (const Template& t :
         {sampleTemplate(TemplateGeneration::Gen10), withViews(TemplateGeneration::Gen10)}) {
        SCOPED_TRACE(t.views.size());
        const auto bytes = TemplateCodec::encode(t);
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            SCOPED_TRACE(n);
            const std::vector<std::uint8_t> cut(bytes.begin(),
                                                bytes.begin() + static_cast<long>(n));
            EXPECT_THROW(TemplateCodec::decode(cut), TemplateError);
        }
        // One byte too many is refused as well as every prefix.
        auto longer = bytes;
        longer.push_back(0);
        EXPECT_THROW(TemplateCodec::decode(longer), TemplateError);
    }
}

// CRC-32 detects every single-bit error in what it covers, and a flip in the stored CRC
// mismatches; generation 9 with qualities and views is exercised here.
TEST(TemplateCodec, EverySingleBitFlipIsRejected) {
    for (const Template& t :
         {sampleTemplate(TemplateGeneration::Gen9), withViews(TemplateGeneration::Gen9)}) {
        SCOPED_TRACE(t.views.size());
        const auto bytes = TemplateCodec::encode(t);
        for (std::size_t bit = 0; bit < bytes.size() * 8; ++bit) {
            SCOPED_TRACE(bit);
            auto flipped = bytes;
            flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
            EXPECT_THROW(TemplateCodec::decode(flipped), TemplateError);
        }
    }
}

TEST(TemplateCodec, RandomBytesAreRejected) {
    std::mt19937 rng(1);
    for (int i = 0; i < 2000; ++i) {
        // Random lengths of 0 to 199 bytes.
        std::vector<std::uint8_t> junk(rng() % 200);
        for (auto& b : junk) b = static_cast<std::uint8_t>(rng());
        // Half of them get the right magic so that the deeper checks are reached.
        if (i % 2 == 0 && junk.size() >= 4) std::copy_n("LFPT", 4, junk.begin());
        EXPECT_THROW(TemplateCodec::decode(junk), TemplateError);
    }
}

TEST(TemplateCodec, HeaderFieldsAreChecked) {
    const auto good = TemplateCodec::encode(sampleTemplate(TemplateGeneration::Gen10));
    const ByteFault cases[] = {
        {"format version", 4, 2, "Template format version 2 is not supported."},
        {"generation", 5, 8, "Template data is damaged: unknown template generation 8."},
        {"flags", 6, 1, "Template data is damaged: unknown flags are set."},
        {"length", 8, 0, "Template data is damaged: its length does not match."},
        // A generation-9 reading of generation-10 bytes runs out of step with the minutiae.
        {"generation 9", 5, 9, "Template data is damaged: its length does not match the minutiae."},
        {"minutia count", 26, 0xFF,
         "Template data is damaged: its length does not match the minutiae."},
        {"minutia type", 16 + 12 + 6, 3,
         "Template data is damaged: a minutia has an unknown type."},
        {"minutia quality", 16 + 12 + 7, 101,
         "Template data is damaged: minutia 1 has a quality above 100."},
        {"minutia x", 16 + 12 + 1, 0x7F,
         "Template data is damaged: minutia 1 lies outside the image."},
        {"image width", 16 + 1, 0x7F,
         "Template data is damaged: the image size 32656x500 is out of range."},
    };
    for (const ByteFault& fault : cases) expectRefused(good, fault);
}

TEST(TemplateCodec, ChecksumMismatchIsNamed) {
    auto bytes = TemplateCodec::encode(sampleTemplate(TemplateGeneration::Gen10));
    // Without a reseal, the checksum is checked before any other field, so its own message is the
    // one raised.
    bytes.back() ^= 1;
    try {
        TemplateCodec::decode(bytes);
        FAIL() << "accepted";
    } catch (const TemplateError& e) {
        EXPECT_STREQ(e.what(), "Template data is damaged: checksum mismatch.");
    }
}

TEST(TemplateCodec, FeaturesThatCannotBeStoredAreRefused) {
    const struct {
        const char* name;
        void (*spoil)(FeatureSet&);
    } cases[] = {
        {"zero width", [](FeatureSet& f) { f.width = 0; }},
        {"huge height", [](FeatureSet& f) { f.height = kMaxTemplateImageSide + 1; }},
        {"resolution", [](FeatureSet& f) { f.resolution = 0; }},
        {"minutia left of image", [](FeatureSet& f) { f.minutiae[3].x = -1; }},
        {"minutia below image", [](FeatureSet& f) { f.minutiae[3].y = f.height; }},
        {"angle not a number",
         [](FeatureSet& f) { f.minutiae[0].angle = std::numeric_limits<float>::quiet_NaN(); }},
        {"angle infinite",
         [](FeatureSet& f) { f.minutiae[0].angle = std::numeric_limits<float>::infinity(); }},
        {"type", [](FeatureSet& f) { f.minutiae[0].type = static_cast<MinutiaType>(7); }},
        {"quality", [](FeatureSet& f) { f.minutiae[0].quality = 101; }},
        {"too many minutiae",
         [](FeatureSet& f) { f.minutiae.resize(kMaxTemplateMinutiae + 1, f.minutiae[0]); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Template t = sampleTemplate(TemplateGeneration::Gen10);
        c.spoil(t.features);
        EXPECT_THROW(TemplateCodec::encode(t), TemplateError);
    }
}

TEST(TemplateCodec, AnglesAreNormalised) {
    Template t = sampleTemplate(TemplateGeneration::Gen10);
    // -0.5 must come back as 2*pi - 0.5, about 5.78, and 7.0 as 7.0 - 2*pi, about 0.72.
    t.features.minutiae[0].angle = -0.5f;
    t.features.minutiae[1].angle = 7.0f;
    const Template back = TemplateCodec::decode(TemplateCodec::encode(t));
    EXPECT_LT(angleDistance(back.features.minutiae[0].angle, 2 * std::numbers::pi - 0.5), 1e-4);
    EXPECT_LT(angleDistance(back.features.minutiae[1].angle, 7.0 - 2 * std::numbers::pi), 1e-4);
    // Every decoded angle must lie in [0, 2*pi).
    for (const Minutia& m : back.features.minutiae) {
        EXPECT_GE(m.angle, 0.0f);
        EXPECT_LT(m.angle, static_cast<float>(2 * std::numbers::pi));
    }
}

}  // namespace
}  // namespace lumo::engine
