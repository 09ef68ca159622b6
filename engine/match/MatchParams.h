// MatchParams: every tuning constant of the 1:1 matcher, with its default.
//
// Lengths are pixels at 500 dpi, angles radians. Plain data; the defaults define the score
// scale (see Matcher.h), so change them only together with a new calibration.
#pragma once

namespace lumo::engine {

struct MatchParams {
    // Local structure of a minutia: its nearest neighbours, at most this many and this far.
    int neighbours = 10;
    float maxEdgeLength = 160.0f;
    // Two edges (minutia pairs) agree when lengths and the three relative angles agree this
    // well; the length tolerance grows with the length, which absorbs skin distortion.
    float edgeLengthTolerance = 5.0f;
    float edgeLengthRelative = 0.08f;
    float edgeAngleTolerance = 0.40f;
    // Hash bins for the search of pairs to start from.
    float hashLengthStep = 8.0f;
    int hashAngleBins = 16;
    // Start pairs tried per comparison (the best supported ones), each with at least
    // minSeedVotes agreeing edges (at least 1). Unrelated prints offer many pairs with a few
    // votes, and the trees grown from them are the dearest part of comparing such prints; on
    // the benchmark sets a pair with fewer than 7 votes never started a tree that changed a
    // genuine pair's decision at any threshold from 1 to 50 (impostor scores only fell), and 7
    // rather than 6 compares a fifth to a third faster (bench/README.md).
    int seeds = 8;
    int minSeedVotes = 7;
    // While a tree grows, candidate edges are looked up within the length tolerance of the
    // probe's edge, its relative part widened by this factor (the tolerance uses the mean of
    // both lengths, which is not known before the lookup).
    float edgeSearchSlack = 1.2f;
    // Trees grown from the start pairs with at least this share of the largest tree's pairs
    // are scored too, and the best score counts (1: only the largest). Scoring more of them
    // (down to 0.6) changed no error rate of the benchmark sets and cost a seventh of the
    // comparison speed: unrelated prints grow many small trees of much the same size.
    float treeShare = 0.8f;
    // A paired minutia may turn by at most this much against the start pair (drift guard).
    float maxRotationDrift = 0.6f;
    // Paired minutiae count only with this many agreeing edges to other pairs.
    int minSupport = 2;
    // Pairs farther than this from where the fitted rigid motion puts them are dropped, worst
    // first, fitting the motion again each time (0: every pair is kept).
    float maxResidual = 18.0f;
    // A kept pair weighs less the farther the fitted motion puts it from its mate: by this share
    // of the square of its residual over maxResidual's (1: nothing left at maxResidual). True
    // mates sit a few pixels apart, stretched skin aside; chance pairs of unrelated prints that
    // a tree strings together spread up to the cut. On the benchmark sets it kept the impostor
    // tail where it was and lowered FNMR at 10 from 14.2 to 9.1 % (bench/README.md).
    float residualPenalty = 1.0f;
    // After fitting the motion, unpaired minutiae this close (and this similar in direction)
    // are paired too, each counting alignedWeight of a pair; 0 switches this off.
    float alignedRadius = 14.0f;
    float alignedAngle = 0.5f;
    float alignedWeight = 0.7f;
    // Area estimate: a minutia counts as inside the other print when it lies within its convex
    // hull grown by this margin.
    float hullMargin = 12.0f;
    // Below this many minutiae in the common area, the normalisation uses this many (small
    // overlaps do not earn high scores from a few chance pairs). 10 rather than 12 lets
    // genuine partial overlaps score a little higher and left the impostor tail where it was
    // on the benchmark sets (bench/README.md).
    int minOverlapCount = 10;
    // 0: every minutia counts the same; 1: a minutia counts by its quality (0..1).
    float qualityWeighting = 0.7f;
    // Pairs per unit of evidence in the score (fewer than this count doubly against it).
    float fullPairCount = 10.0f;
    // Pairs of the same finger hold together: each one's edges to the other pairs agree
    // (Matcher's support). Chance pairs of different fingers hang on fewer. The score is
    // multiplied by (support per pair / supportPerPair) ^ supportWeight; supportPerPair sits
    // between the two kinds, so the impostor tail stays where it was while well-knit genuine
    // pairs of small overlaps gain (bench/README.md). 0 switches this off.
    float supportWeight = 0.5f;
    float supportPerPair = 3.5f;
    // Calibration of the score scale (see Matcher.h and bench/README.md).
    float scoreScale = 29.5f;
};

}  // namespace lumo::engine
