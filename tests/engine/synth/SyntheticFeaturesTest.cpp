/*
 * Checks SyntheticFeatures, which makes minutia sets directly, without images: a finger from one
 * seed, and impressions of it from a second seed. sameSet compares two sets in order. expectSound
 * checks that every minutia lies inside the set's size, has an angle in [0, 2π) and has quality at
 * most 100. The tests use these helpers for determinism, for plausible sizes and spacing, and for
 * an impression with every perturbation turned off.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/synth/SyntheticFeatures.h"

namespace lumo::engine::synth {
namespace {

// Order matters: the same minutiae in a different order count as different.
bool sameSet(const FeatureSet& a, const FeatureSet& b) {
    if (a.minutiae.size() != b.minutiae.size()) return false;
    for (std::size_t i = 0; i < a.minutiae.size(); ++i)
        if (a.minutiae[i].x != b.minutiae[i].x || a.minutiae[i].y != b.minutiae[i].y ||
            a.minutiae[i].angle != b.minutiae[i].angle || a.minutiae[i].type != b.minutiae[i].type)
            return false;
    return true;
}

void expectSound(const FeatureSet& f) {
    for (const Minutia& m : f.minutiae) {
        EXPECT_GE(m.x, 0);
        EXPECT_GE(m.y, 0);
        EXPECT_LT(m.x, f.width);
        EXPECT_LT(m.y, f.height);
        EXPECT_GE(m.angle, 0.0f);
        EXPECT_LT(m.angle, 6.2832f);
        EXPECT_LE(m.quality, 100);
    }
}

TEST(SyntheticFeatures, DeterministicBySeed) {
    EXPECT_TRUE(sameSet(SyntheticFeatures::finger(5), SyntheticFeatures::finger(5)));
    EXPECT_FALSE(sameSet(SyntheticFeatures::finger(5), SyntheticFeatures::finger(6)));
    const FeatureSet f = SyntheticFeatures::finger(5);
    // An impression depends only on the finger and the seed it is given.
    EXPECT_TRUE(sameSet(SyntheticFeatures::impression(f, 1), SyntheticFeatures::impression(f, 1)));
    EXPECT_FALSE(sameSet(SyntheticFeatures::impression(f, 1), SyntheticFeatures::impression(f, 2)));
}

TEST(SyntheticFeatures, FingersLookLikeExtractorOutput) {
    for (std::uint64_t seed = 1; seed <= 50; ++seed) {
        SCOPED_TRACE(seed);
        const FeatureSet f = SyntheticFeatures::finger(seed);
        EXPECT_EQ(f.width, 400);
        EXPECT_EQ(f.height, 500);
        EXPECT_GE(f.minutiae.size(), 20u);
        EXPECT_LE(f.minutiae.size(), 110u);
        expectSound(f);
        // Every pair of minutiae in a finger must be at least 11 pixels apart.
        for (std::size_t i = 0; i < f.minutiae.size(); ++i)
            for (std::size_t j = i + 1; j < f.minutiae.size(); ++j)
                EXPECT_GE(std::hypot(f.minutiae[i].x - f.minutiae[j].x,
                                     f.minutiae[i].y - f.minutiae[j].y),
                          11.0);
        const FeatureSet imp = SyntheticFeatures::impression(f, seed * 31);
        expectSound(imp);
        // An impression may lose minutiae or gain spurious ones, but it keeps between a third and
        // one and a half times the finger's count.
        EXPECT_GE(imp.minutiae.size(), f.minutiae.size() / 3);
        EXPECT_LE(imp.minutiae.size(), f.minutiae.size() * 3 / 2);
    }
}

TEST(SyntheticFeatures, NoPerturbationGivesTheFingerBack) {
    FeatureImpressionParameters none;
    // Every perturbation parameter is set to zero, including the chance of a partial impression.
    none.maxRotation = none.maxTranslation = none.maxDistortion = 0;
    none.positionJitter = none.angleJitter = 0;
    none.missedShare = none.spuriousShare = none.typeFlipShare = none.partialChance = 0;
    const FeatureSet f = SyntheticFeatures::finger(9);
    const FeatureSet imp = SyntheticFeatures::impression(f, 4, none);
    ASSERT_EQ(imp.minutiae.size(), f.minutiae.size());
    for (const Minutia& m : imp.minutiae) {
        // Each minutia in the impression must match one in the finger exactly in position and
        // type, with the angle within 1e-5. any_of makes the check independent of order, and the
        // equal counts were asserted above.
        const bool found = std::any_of(f.minutiae.begin(), f.minutiae.end(), [&](const Minutia& o) {
            return o.x == m.x && o.y == m.y && o.type == m.type &&
                   std::fabs(o.angle - m.angle) < 1e-5;
        });
        EXPECT_TRUE(found);
    }
}

}  // namespace
}  // namespace lumo::engine::synth
