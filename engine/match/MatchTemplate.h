// MatchTemplate: a feature set prepared for fast matching.
//
// Built once per feature set (registration or probe) and then used read-only: minutiae in
// matching coordinates (y up, so positions and angles share one orientation), each minutia's
// nearest-neighbour edges sorted by length, and the convex hull of the minutiae. Immutable after
// construction; may be shared between threads. Costs about n * neighbours edges of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/match/MatchParams.h"
#include "engine/template/FeatureSet.h"

namespace lumo::engine {

// At most this many minutiae of a feature set take part in matching: the most reliable ones.
// A real press gives well under 200. A template may hold up to kMaxTemplateMinutiae, and
// without this bound a dense one would make every comparison with it hundreds of times dearer
// than with a real print, and pair up by chance with anything.
inline constexpr std::size_t kMaxMatchMinutiae = 200;

// The feature set as matching sees it: unchanged up to kMaxMatchMinutiae minutiae, else the
// kMaxMatchMinutiae of highest quality (the earlier of equals), in their original order.
FeatureSet matchableFeatures(const FeatureSet& features);

class MatchTemplate {
public:
    struct Point {
        float x = 0, y = 0;
    };
    struct MinutiaPoint {
        float x = 0, y = 0;  // y up: (x, -row)
        float angle = 0;
        MinutiaType type = MinutiaType::Other;
        float quality = 0;  // 0..1
    };
    // An edge from one minutia to a neighbour, in terms invariant to rotation and translation.
    struct Edge {
        float length = 0;
        float fromAngle = 0;   // edge direction relative to the source minutia's direction
        float toAngle = 0;     // edge direction relative to the neighbour's direction
        std::uint16_t to = 0;  // neighbour index
    };

    MatchTemplate() = default;
    // Prepares matchableFeatures(features); features() and the indices of match results refer
    // to that set.
    explicit MatchTemplate(const FeatureSet& features, const MatchParams& params = {});

    const std::vector<MinutiaPoint>& minutiae() const { return m_minutiae; }
    // Edges of minutia i: edges()[edgeStart(i) .. edgeStart(i + 1)), shortest first.
    const std::vector<Edge>& edges() const { return m_edges; }
    std::size_t edgeStart(std::size_t i) const { return m_edgeStart[i]; }
    // The edge hash cell of each edge, for the matcher's look-up of candidate edges; valid for
    // a matcher whose parameters hash like these (hashedLike()).
    const std::vector<std::uint32_t>& edgeCells() const { return m_edgeCells; }
    bool hashedLike(const MatchParams& params) const {
        return params.hashLengthStep == m_hashLengthStep &&
               params.hashAngleBins == m_hashAngleBins && params.maxEdgeLength == m_maxEdgeLength;
    }
    // Minutia indices in order of x, and their x: the minutiae near a point are found by
    // bisection instead of a pass over all of them.
    const std::vector<std::uint16_t>& byX() const { return m_byX; }
    const std::vector<float>& sortedX() const { return m_sortedX; }
    const std::vector<Point>& hull() const { return m_hull; }
    // 1 / length of hull edge i (from hull()[i] to the next corner); 0 for a degenerate edge.
    const std::vector<float>& hullInverseLengths() const { return m_hullInverseLength; }
    const FeatureSet& features() const { return m_features; }
    std::size_t size() const { return m_minutiae.size(); }

private:
    FeatureSet m_features;
    std::vector<MinutiaPoint> m_minutiae;
    std::vector<Edge> m_edges;
    std::vector<std::size_t> m_edgeStart;
    std::vector<std::uint32_t> m_edgeCells;
    float m_hashLengthStep = 0, m_maxEdgeLength = 0;
    int m_hashAngleBins = 0;
    std::vector<std::uint16_t> m_byX;
    std::vector<float> m_sortedX;
    std::vector<Point> m_hull;
    std::vector<float> m_hullInverseLength;
};

}  // namespace lumo::engine
