#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "PrintCache.h"
#include "engine/match/Consolidate.h"

using namespace lumo::engine;
using lumo::engine::testing::features;

TEST(Consolidate, MergesPressesOfOneFinger) {
    const std::vector<FeatureSet> presses = {features("tall", "101_1"), features("tall", "101_4"),
                                             features("tall", "101_5")};
    const ConsolidationResult r = consolidate(presses);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(r.message.empty());
    EXPECT_GE(r.basePress, 0);
    EXPECT_GE(r.features.minutiae.size(), 15u);
    // The presses other than the base are kept as they are.
    ASSERT_EQ(r.views.size(), 2u);
    for (std::size_t i = 0; i < presses.size(); ++i) {
        if (static_cast<int>(i) == r.basePress) continue;
        EXPECT_TRUE(std::any_of(r.views.begin(), r.views.end(), [&](const FeatureSet& v) {
            return v.minutiae.size() == presses[i].minutiae.size() &&
                   v.minutiae.front().x == presses[i].minutiae.front().x;
        })) << i;
    }
    // The registration matches a press it was not made from.
    EXPECT_GT(matchScore(features("tall", "101_6"), r.features), 1.5f * kDefaultMatchThreshold);
    EXPECT_LT(matchScore(features("tall", "104_1"), r.features), kDefaultMatchThreshold);
}

// Presses that show different parts of one finger: the left part twice (the base, since the two
// agree best), the middle, and the right part, which overlaps the left part too little to match
// it but matches the middle. The right part belongs through the middle; another finger's press
// in its place still fails the enrollment.
TEST(Consolidate, APressLinkedThroughAnotherBelongsToTheFinger) {
    auto part = [](const FeatureSet& f, int from, int to) {
        FeatureSet p = f;
        p.minutiae.clear();
        for (const Minutia& m : f.minutiae)
            if (m.x >= from && m.x < to) p.minutiae.push_back(m);
        return p;
    };
    const FeatureSet& whole = features("tall", "101_1");
    const FeatureSet left = part(whole, 0, 150), middle = part(whole, 90, 200),
                     right = part(whole, 150, 288);
    ASSERT_LT(matchScore(left, right), kDefaultMatchThreshold);
    ASSERT_GE(matchScore(middle, right), kDefaultMatchThreshold);
    const ConsolidationResult r = consolidate({left, middle, left, right});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(r.basePress == 0 || r.basePress == 2) << r.basePress;
    EXPECT_LT(r.scores[3], kDefaultMatchThreshold);  // the right part does not match the base
    EXPECT_GT(r.features.minutiae.size(), left.minutiae.size());  // the right part was merged
    EXPECT_GE(matchScore(right, r.features), kDefaultMatchThreshold);

    const ConsolidationResult other = consolidate({left, middle, left, features("tall", "104_1")});
    EXPECT_FALSE(other.ok);
    EXPECT_EQ(other.failedPress, 3);
}

// A press joins an enrollment as a verification would accept it: a part of a press that scores
// 8 to 10 against the others does not join (another finger's press may score that much), a
// part that scores more does.
TEST(Consolidate, APressJoinsWhenItMatchesAsAVerificationWould) {
    const FeatureSet& a = features("tall", "101_1");
    const FeatureSet& b = features("tall", "101_5");
    const FeatureSet& c = features("tall", "101_4");
    auto partScoring = [&](float low, float high) {
        for (int from = 0; from < c.width; from += 4)
            for (int to = from + 40; to <= c.width; to += 4) {
                FeatureSet p = c;
                std::erase_if(p.minutiae,
                              [&](const Minutia& m) { return m.x < from || m.x >= to; });
                const float best = std::max(matchScore(p, a), matchScore(p, b));
                if (best >= low && best < high) return std::optional<FeatureSet>(p);
            }
        return std::optional<FeatureSet>();
    };
    const std::optional<FeatureSet> weak = partScoring(8.0f, kDefaultMatchThreshold);
    ASSERT_TRUE(weak) << "no part of 101_4 scores 8 to 10 against the others";
    const ConsolidationResult refused = consolidate({a, b, *weak});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.failedPress, 2);
    const std::optional<FeatureSet> clear =
        partScoring(kDefaultMatchThreshold, 1.5f * kDefaultMatchThreshold);
    ASSERT_TRUE(clear) << "no part of 101_4 scores 10 to 15 against the others";
    EXPECT_TRUE(consolidate({a, b, *clear}).ok);
}

TEST(Consolidate, OnePressIsItsOwnRegistration) {
    const FeatureSet& f = features("square", "101_1");
    const ConsolidationResult r = consolidate({f});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.features.minutiae.size(), f.minutiae.size());
    EXPECT_TRUE(r.views.empty());
}

TEST(Consolidate, FailsWhenAPressIsOfAnotherFinger) {
    struct Case {
        std::vector<const char*> names;
        int failed;
    };
    const Case cases[] = {{{"101_1", "101_2", "102_1"}, 2},
                          {{"103_1", "101_1", "101_2", "101_4"}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.front());
        std::vector<FeatureSet> presses;
        for (const char* n : c.names) presses.push_back(features("square", n));
        const ConsolidationResult r = consolidate(presses);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.failedPress, c.failed);
        EXPECT_NE(r.message.find("does not match"), std::string::npos) << r.message;
    }
    // Two presses of different fingers: neither can be trusted.
    EXPECT_FALSE(consolidate({features("square", "101_1"), features("square", "102_1")}).ok);
}

TEST(Consolidate, RejectsNoPressesTooManyAndEmptyOnes) {
    EXPECT_FALSE(consolidate({}).ok);
    const FeatureSet& f = features("square", "101_1");
    EXPECT_FALSE(consolidate({f, f, f, f, f}).ok);
    const ConsolidationResult r = consolidate({f, FeatureSet{}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failedPress, 1);
}
