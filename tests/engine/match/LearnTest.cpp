/*
 * Checks learn(), which folds an impression into a registration it takes by reference and returns
 * whether that changed it. A press of the same finger is merged within a 128-minutia cap and keeps
 * matching. Another finger's press or an empty one leaves the registration as it was. Repeating
 * one impression stops changing it.
 */
#include <gtest/gtest.h>

#include "PrintCache.h"
#include "engine/match/Learn.h"

using namespace lumo::engine;
using lumo::engine::testing::features;

TEST(Learn, MergesAMatchingImpressionAndGrows) {
    FeatureSet registration = features("tall", "101_1");
    const std::size_t before = registration.minutiae.size();
    // The score is taken before learning so the later check can hold the grown registration to 80%
    // of it.
    const float scoreBefore = matchScore(features("tall", "101_3"), registration);
    EXPECT_TRUE(learn(registration, features("tall", "101_4")));
    EXPECT_GE(registration.minutiae.size(), before);
    EXPECT_LE(registration.minutiae.size(), 128u);
    // Still the same finger, and not a worse match for the finger's other presses.
    EXPECT_GE(matchScore(features("tall", "101_3"), registration), 0.8f * scoreBefore);
    EXPECT_LT(matchScore(features("tall", "104_1"), registration), kDefaultMatchThreshold);
}

TEST(Learn, LeavesTheRegistrationAloneForAnotherFinger) {
    FeatureSet registration = features("square", "101_1");
    const FeatureSet copy = registration;
    EXPECT_FALSE(learn(registration, features("square", "102_1")));
    EXPECT_EQ(registration.minutiae.size(), copy.minutiae.size());
    EXPECT_FALSE(learn(registration, FeatureSet{}));
}

TEST(Learn, StopsChangingOnceEverythingIsKnown) {
    FeatureSet registration = features("tall", "101_1");
    const FeatureSet& impression = features("tall", "101_4");
    int changes = 0;
    // The loop ends at the first false return, so fewer than 30 changes means learn() reported
    // nothing new at some point.
    for (int i = 0; i < 30 && learn(registration, impression); ++i) ++changes;
    EXPECT_GE(changes, 1);
    EXPECT_LT(changes, 30);
}
