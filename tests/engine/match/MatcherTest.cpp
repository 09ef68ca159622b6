/*
 * Checks the matcher on the shared sample prints and on random dense sets: genuine pairs above and
 * impostors below margins around kDefaultMatchThreshold, rotated and self matches, empty inputs,
 * one Matcher reused over many candidates, candidates built with other hash settings, the geometry
 * of the reported pairs, order independence of matchScore(), the cap on dense sets and the support
 * weighting. Each Matcher is built from a probe MatchTemplate and then scores candidate templates
 * through match() or matchDetailed(). The MatchResult of matchDetailed() also carries the pairs
 * and the fitted motion. Feature sets come from features(), which extracts each print once per
 * process and returns it by reference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "PrintCache.h"
#include "engine/match/Matcher.h"

using namespace lumo::engine;
using lumo::engine::testing::features;

namespace {

// Margins as multiples of the threshold T: genuine pairs must pass 1.5T and impostors stay under
// 0.5T, so a small drift in scoring does not flip these tests.
constexpr float kGenuineFloor = 1.5f * kDefaultMatchThreshold;     // genuine pairs: well above
constexpr float kImpostorCeiling = 0.5f * kDefaultMatchThreshold;  // impostors: well below

// Names a sample set and two presses in it, as passed to features().
struct Pair {
    const char* set;
    const char* a;
    const char* b;
};

}  // namespace

TEST(Matcher, GenuinePairsScoreWellAboveTheThreshold) {
    const Pair pairs[] = {
        {"square", "102_1", "102_3"}, {"tall", "101_1", "101_4"}, {"tall", "102_2", "102_4"}};
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::string(p.set) + " " + p.a + " " + p.b);
        EXPECT_GT(matchScore(features(p.set, p.a), features(p.set, p.b)), kGenuineFloor);
    }
}

TEST(Matcher, ImpostorPairsScoreWellBelowTheThreshold) {
    const Pair pairs[] = {{"square", "101_1", "102_1"},
                          {"square", "103_1", "104_1"},
                          {"tall", "101_1", "104_1"},
                          {"tall", "102_1", "104_1"}};
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::string(p.set) + " " + p.a + " " + p.b);
        EXPECT_LT(matchScore(features(p.set, p.a), features(p.set, p.b)), kImpostorCeiling);
    }
}

TEST(Matcher, MatchesRotatedImages) {
    // The pixels are loaded here, not the cached features, because the turn is applied to the
    // image and the probe is extracted from it afresh.
    const GrayImage image = loadImage(lumo::engine::testing::printPath("tall", "101_1"));
    const MatchTemplate other(features("tall", "101_4"));
    for (const int turns : {1, 2}) {
        SCOPED_TRACE(std::to_string(90 * turns) + " degrees");
        Matcher m{MatchTemplate(extract(lumo::engine::testing::rotated(image, turns)))};
        const MatchResult r = m.matchDetailed(other);
        EXPECT_GT(r.score, kGenuineFloor);
        // The fitted motion turns the probe back by the quarter turns (plus the small turn
        // between the two presses, ~24 degrees for this pair).
        const float unturned = std::fmod(
            r.rotation - turns * std::numbers::pi_v<float> / 2 + 4 * std::numbers::pi_v<float>,
            2 * std::numbers::pi_v<float>);
        // unturned removes the quarter turns, and the added 4 pi keeps fmod's argument positive so
        // the angle lands in [0, 2 pi). plain is the rotation fitted for the untouched probe, the
        // reference it must agree with.
        const float plain =
            Matcher{MatchTemplate(features("tall", "101_1"))}.matchDetailed(other).rotation;
        float d = std::fabs(unturned - plain);
        // Takes the shorter way round the circle: for angles 6.2 and 0.1, d is 6.1 at first and
        // then about 0.18.
        d = std::min(d, 2 * std::numbers::pi_v<float> - d);
        EXPECT_LT(d, 0.2f);
    }
}

TEST(Matcher, ScoresAPrintAgainstItselfHighAndReportsThePairs) {
    const FeatureSet& f = features("tall", "101_4");
    Matcher m{MatchTemplate(f)};
    const MatchResult r = m.matchDetailed(MatchTemplate(f));
    // Twice the genuine floor, i.e. three times the threshold.
    EXPECT_GT(r.score, 2 * kGenuineFloor);
    // Integer arithmetic: for 50 minutiae at least 40 pairs.
    EXPECT_GE(r.pairs.size(), f.minutiae.size() * 8 / 10);
    // Against itself each probe minutia must pair with the candidate minutia of the same index.
    for (const auto& [p, c] : r.pairs) EXPECT_EQ(p, c);
    EXPECT_NEAR(r.dx, 0.0f, 1.0f);
    EXPECT_NEAR(r.dy, 0.0f, 1.0f);
}

TEST(Matcher, EmptyAndTinyFeatureSetsScoreZero) {
    FeatureSet empty;
    FeatureSet one;
    // Aggregate order is x, y, angle, type, quality, as randomDense() fills them one by one.
    one.minutiae.push_back({10, 10, 1.0f, MinutiaType::Ending, 50});
    const FeatureSet& good = features("square", "101_1");
    EXPECT_EQ(matchScore(empty, good), 0.0f);
    EXPECT_EQ(matchScore(good, empty), 0.0f);
    // One minutia is too few to score at all, so the result is exactly zero, as for an empty set
    // on either side.
    EXPECT_EQ(matchScore(one, good), 0.0f);
}

TEST(Matcher, OneProbeScoresManyCandidatesConsistently) {
    Matcher m{MatchTemplate(features("square", "101_1"))};
    const MatchTemplate a(features("square", "101_2")), b(features("square", "102_1"));
    const float first = m.match(a);
    EXPECT_LT(m.match(b), kImpostorCeiling);
    // Exact equality: scoring a again after b must reproduce the first score bit for bit.
    EXPECT_EQ(m.match(a), first);  // scratch state does not leak between candidates
}

TEST(Matcher, CandidatesPreparedWithOtherHashSettingsScoreAsIfPreparedAlike) {
    // A candidate template files its edges under the hash cells of its own settings; a matcher
    // with other cells must not read them as its own.
    MatchParams coarse;
    // Both hash settings differ from the defaults, so a candidate prepared with defaults files its
    // edges under other cells.
    coarse.hashAngleBins = 12;
    coarse.hashLengthStep = 11.0f;
    Matcher m{MatchTemplate(features("square", "101_1"), coarse), coarse};
    for (const char* name : {"101_2", "101_3"}) {
        SCOPED_TRACE(name);
        const float alike = m.match(MatchTemplate(features("square", name), coarse));
        EXPECT_GT(alike, kGenuineFloor);
        // The candidate prepared with default settings must score exactly as the one prepared with
        // the coarse settings.
        EXPECT_EQ(m.match(MatchTemplate(features("square", name))), alike);
    }
}

TEST(Matcher, PairedMinutiaeAgreeWithOneRigidMotion) {
    // Whatever the local geometry linked, the pairs that count lie where the fitted motion puts
    // them: within maxResidual (tree pairs) or alignedRadius (pairs added by position).
    const MatchParams params;
    // The larger of the two tolerances plus half a pixel of slack, so every pair is checked
    // against one bound.
    const float reach = std::max(params.maxResidual, params.alignedRadius) + 0.5f;
    for (const Pair& p : {Pair{"square", "101_1", "101_3"}, Pair{"tall", "108_1", "108_8"},
                          Pair{"square", "103_2", "107_4"}, Pair{"tall", "102_1", "106_2"}}) {
        SCOPED_TRACE(std::string(p.set) + " " + p.a + " " + p.b);
        const FeatureSet& a = features(p.set, p.a);
        const FeatureSet& b = features(p.set, p.b);
        Matcher m{MatchTemplate(a, params), params};
        const MatchResult r = m.matchDetailed(MatchTemplate(b, params));
        for (const auto& [i, j] : r.pairs) {
            const auto& pa = a.minutiae[static_cast<std::size_t>(i)];
            const auto& pb = b.minutiae[static_cast<std::size_t>(j)];
            // mapPoint() applies the fitted motion to the probe minutia; i indexes a's minutiae
            // and j indexes b's.
            const auto [x, y] = r.mapPoint(static_cast<float>(pa.x), static_cast<float>(pa.y));
            EXPECT_LE(std::hypot(x - pb.x, y - pb.y), reach) << "pair " << i << " -> " << j;
        }
    }
}

TEST(Matcher, SingleComparisonsDoNotDependOnTheOrder) {
    // A Matcher alone scores these pairs differently with probe and candidate swapped;
    // matchScore() takes the same probe either way.
    const Pair pairs[] = {{"square", "101_1", "101_3"},
                          {"tall", "103_1", "103_6"},
                          {"tall", "101_1", "104_1"},
                          {"square", "103_2", "107_4"},
                          {"tall", "101_4", "101_4"}};
    int swappedDiffers = 0;
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::string(p.set) + " " + p.a + " " + p.b);
        const FeatureSet& a = features(p.set, p.a);
        const FeatureSet& b = features(p.set, p.b);
        EXPECT_EQ(matchScore(a, b), matchScore(b, a));
        // Exactly one side is the probe, unless both names are the same press; features() then
        // returns the same cached object, so the addresses are equal.
        EXPECT_TRUE(comparesAsProbe(a, b) != comparesAsProbe(b, a) || &a == &b);
        const FeatureSet& probe = comparesAsProbe(a, b) ? a : b;
        const FeatureSet& candidate = comparesAsProbe(a, b) ? b : a;
        // The chosen probe never has more minutiae than the candidate.
        EXPECT_LE(probe.minutiae.size(), candidate.minutiae.size());
        EXPECT_EQ(matchScore(a, b), Matcher{MatchTemplate(probe)}.match(MatchTemplate(candidate)));
        // The bool adds 1 for every pair whose two direct orders give different scores.
        swappedDiffers += Matcher{MatchTemplate(a)}.match(MatchTemplate(b)) !=
                          Matcher{MatchTemplate(b)}.match(MatchTemplate(a));
    }
    EXPECT_GT(swappedDiffers, 0);  // else these pairs would not show the order mattering
}

namespace {

// A valid feature set of `count` minutiae at random, as dense as the format allows.
FeatureSet randomDense(unsigned seed, std::size_t count = 1000) {
    // A fixed seed makes each set the same on every run.
    std::mt19937 rng(seed);
    FeatureSet f;
    f.width = 400;
    f.height = 500;
    for (std::size_t i = 0; i < count; ++i) {
        Minutia m;
        m.x = static_cast<int>(rng() % 400);
        m.y = static_cast<int>(rng() % 500);
        // Angles from 0 to 6.282 in steps of 0.001, just under 2 pi.
        m.angle = static_cast<float>(rng() % 6283) / 1000.0f;
        m.type = (rng() & 1) ? MinutiaType::Ending : MinutiaType::Bifurcation;
        // Quality from 0 to 100.
        m.quality = static_cast<std::uint8_t>(rng() % 101);
        f.minutiae.push_back(m);
    }
    return f;
}

}  // namespace

TEST(Matcher, DenseTemplatesAreMatchedByTheirMostReliableMinutiae) {
    const FeatureSet dense = randomDense(1);
    const FeatureSet kept = matchableFeatures(dense);
    ASSERT_EQ(kept.minutiae.size(), kMaxMatchMinutiae);
    // The most reliable, in their original order.
    int lowestKept = 100;
    // lowestKept starts at 100, the top of the quality range, and drops to the least reliable
    // minutia that was kept.
    for (const Minutia& m : kept.minutiae) lowestKept = std::min<int>(lowestKept, m.quality);
    std::size_t better = 0;
    // Counts minutiae strictly better than the weakest kept. If there were more than the cap, a
    // better one would have been dropped.
    for (const Minutia& m : dense.minutiae) better += m.quality > lowestKept;
    EXPECT_LE(better, kMaxMatchMinutiae);
    // Walks the dense set in order and advances through kept on each match. Reaching its end means
    // kept is an ordered subsequence of dense.
    std::size_t at = 0;
    for (const Minutia& m : dense.minutiae)
        if (at < kept.minutiae.size() && m.x == kept.minutiae[at].x && m.y == kept.minutiae[at].y &&
            m.quality == kept.minutiae[at].quality)
            ++at;
    EXPECT_EQ(at, kept.minutiae.size()) << "the kept minutiae keep their order";
    // A template built from the dense set applies the same cap.
    EXPECT_EQ(MatchTemplate(dense).size(), kMaxMatchMinutiae);
    // A real print's feature set is matched as it is.
    const FeatureSet& real = features("square", "101_1");
    EXPECT_EQ(matchableFeatures(real).minutiae.size(), real.minutiae.size());
}

TEST(Matcher, RandomDenseTemplatesDoNotMatchEachOtherOrRealPrints) {
    const FeatureSet& real = features("square", "101_1");
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        // Seeds s and s + 100 never meet for s from 1 to 4, so a and b are independent sets.
        const FeatureSet a = randomDense(seed), b = randomDense(seed + 100);
        EXPECT_LT(matchScore(a, b), kDefaultMatchThreshold);
        EXPECT_LT(matchScore(a, real), kDefaultMatchThreshold);
        EXPECT_LT(matchScore(real, a), kDefaultMatchThreshold);
    }
}

TEST(Matcher, ASmallOverlapWhosePairsHoldTogetherCountsMore) {
    // A patch of a press (its minutiae near the middle, shifted and a little jittered) against
    // another press of the finger: few pairs, but each agrees with many of the others. Unrelated
    // prints pair up by chance with fewer agreeing edges, and the weighting must not lift them.
    const FeatureSet& whole = features("tall", "101_4");
    // Centroid of the press's minutiae, the centre of the patch.
    float cx = 0, cy = 0;
    for (const Minutia& m : whole.minutiae) cx += m.x, cy += m.y;
    cx /= static_cast<float>(whole.minutiae.size());
    cy /= static_cast<float>(whole.minutiae.size());
    FeatureSet patch = whole;
    patch.minutiae.clear();
    // Only minutiae within 60 pixels of the centroid form the patch.
    for (const Minutia& m : whole.minutiae)
        if (std::hypot(m.x - cx, m.y - cy) < 60) {
            Minutia moved = m;
            // Shifts x by 29, 30 or 31 and y by 20 or 21, cycling with the patch size: the third
            // kept minutia (size 2) moves by 31 and -20.
            moved.x += 30 + static_cast<int>(patch.minutiae.size() % 3) - 1;
            moved.y -= 20 + static_cast<int>(patch.minutiae.size() % 2);
            patch.minutiae.push_back(moved);
        }
    // Keeps the overlap small enough that few pairs exist and the weighting has something to lift.
    ASSERT_GE(patch.minutiae.size(), 8u);
    ASSERT_LE(patch.minutiae.size(), 16u);
    MatchParams unweighted;
    // A support weight of zero gives the unweighted baseline score.
    unweighted.supportWeight = 0;
    const MatchParams weighted;
    const struct {
        const char* press;
        bool sameFinger;
    } cases[] = {{"101_1", true}, {"104_1", false}, {"106_2", false}, {"102_2", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press);
        const FeatureSet& candidate = features("tall", c.press);
        const MatchResult r = Matcher{MatchTemplate(patch, weighted), weighted}.matchDetailed(
            MatchTemplate(candidate, weighted));
        const float plain = Matcher{MatchTemplate(patch, unweighted), unweighted}.match(
            MatchTemplate(candidate, unweighted));
        if (c.sameFinger) {
            // Support per pair found by local geometry: aligned pairs, added by position, are left
            // out of the count.
            const float perPair =
                static_cast<float>(r.support) / static_cast<float>(r.pairs.size() - r.aligned);
            EXPECT_GT(perPair, weighted.supportPerPair);
            EXPECT_GT(r.score, plain);
            EXPECT_GT(r.score, kGenuineFloor);
        } else {
            // For other fingers the weighting may lower the score but never raise it above the
            // baseline.
            EXPECT_LE(r.score, plain);
            EXPECT_LT(r.score, kImpostorCeiling);
        }
    }
}
