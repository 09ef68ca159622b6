/*
 * Turns a feature set into the read-only form the matcher compares: at most kMaxMatchMinutiae
 * minutiae, moved to y-up coordinates with wrapped angles and 0..1 quality. The constructor then
 * derives, in order, each minutia's shortest edges in one flat array indexed by m_edgeStart, the
 * hash cell of every edge, an x-sorted index for range searches, and the counter-clockwise convex
 * hull with its inverse edge lengths. Every later member is built from m_minutiae, so that
 * conversion must come first.
 */
#include "engine/match/MatchTemplate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/match/internal/Angles.h"
#include "engine/match/internal/EdgeHash.h"

namespace lumo::engine {

FeatureSet matchableFeatures(const FeatureSet& features) {
    if (features.minutiae.size() <= kMaxMatchMinutiae) return features;
    std::vector<std::size_t> order(features.minutiae.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // stable_sort makes the earlier of equal qualities win, and sorting the kept indices again
    // restores input order; 250 minutiae yield the best 200, still in their original order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return features.minutiae[a].quality > features.minutiae[b].quality;
    });
    order.resize(kMaxMatchMinutiae);
    std::sort(order.begin(), order.end());
    // Copying the whole set keeps every field but the minutiae, which are then replaced.
    FeatureSet bounded = features;
    bounded.minutiae.clear();
    bounded.minutiae.reserve(order.size());
    for (std::size_t i : order) bounded.minutiae.push_back(features.minutiae[i]);
    return bounded;
}

MatchTemplate::MatchTemplate(const FeatureSet& features, const MatchParams& params)
    : m_features(matchableFeatures(features)) {
    const std::size_t n = m_features.minutiae.size();
    m_minutiae.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Minutia& f = m_features.minutiae[i];
        // Negating the row puts y up, so atan2 directions and minutia angles share one
        // orientation; quality 75 becomes 0.75.
        m_minutiae.push_back({static_cast<float>(f.x), -static_cast<float>(f.y),
                              match::wrap(f.angle), f.type, f.quality / 100.0f});
    }
    // n + 1 starts make the edges of minutia i the range edgeStart(i) to edgeStart(i + 1), empty
    // when no neighbour is in reach.
    m_edgeStart.reserve(n + 1);
    std::vector<std::pair<float, std::size_t>> near;
    for (std::size_t i = 0; i < n; ++i) {
        m_edgeStart.push_back(m_edges.size());
        near.clear();
        const MinutiaPoint& a = m_minutiae[i];
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i) continue;
            const float d = std::hypot(m_minutiae[j].x - a.x, m_minutiae[j].y - a.y);
            // Coincident minutiae (d = 0) are skipped because they give no edge direction.
            if (d <= params.maxEdgeLength && d > 0.0f) near.emplace_back(d, j);
        }
        const std::size_t k =
            std::min<std::size_t>(near.size(), static_cast<std::size_t>(params.neighbours));
        // Pairs compare by distance, then index, so equal lengths keep a fixed order; with 7 in
        // reach and neighbours 5, the 5 nearest are kept, shortest first.
        std::partial_sort(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(k), near.end());
        for (std::size_t e = 0; e < k; ++e) {
            const MinutiaPoint& b = m_minutiae[near[e].second];
            const float direction = std::atan2(b.y - a.y, b.x - a.x);
            // Both angles are relative to a minutia's own direction, so turning the whole print
            // leaves them unchanged.
            m_edges.push_back({near[e].first, match::wrap(direction - a.angle),
                               match::wrap(direction - b.angle),
                               static_cast<std::uint16_t>(near[e].second)});
        }
    }
    m_edgeStart.push_back(m_edges.size());
    const match::EdgeHash hash(params);
    m_edgeCells.reserve(m_edges.size());
    for (const Edge& e : m_edges) m_edgeCells.push_back(hash.cell(e));
    // Stored so hashedLike() can tell whether edgeCells() fit a matcher's parameters.
    m_hashLengthStep = params.hashLengthStep;
    m_hashAngleBins = params.hashAngleBins;
    m_maxEdgeLength = params.maxEdgeLength;
    m_byX.resize(n);
    for (std::size_t i = 0; i < n; ++i) m_byX[i] = static_cast<std::uint16_t>(i);
    // Stable sorting keeps equal x in index order, so byX and sortedX are deterministic.
    std::stable_sort(m_byX.begin(), m_byX.end(), [this](std::uint16_t a, std::uint16_t b) {
        return m_minutiae[a].x < m_minutiae[b].x;
    });
    m_sortedX.reserve(n);
    for (std::uint16_t i : m_byX) m_sortedX.push_back(m_minutiae[i].x);

    // Convex hull (monotone chain), counter-clockwise.
    std::vector<Point> pts;
    pts.reserve(n);
    for (const MinutiaPoint& m : m_minutiae) pts.push_back({m.x, m.y});
    std::sort(pts.begin(), pts.end(), [](const Point& a, const Point& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    auto cross = [](const Point& o, const Point& a, const Point& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    // With fewer than three points, the sorted points themselves are the hull.
    if (pts.size() >= 3) {
        std::vector<Point> hull(2 * pts.size());
        std::size_t k = 0;
        // Lower hull, left to right; popping when cross is not positive also drops collinear
        // points.
        for (std::size_t i = 0; i < pts.size(); ++i) {
            while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
            hull[k++] = pts[i];
        }
        // Upper hull, right to left; t stops the pops from reaching into the lower hull.
        for (std::size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
            while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
            hull[k++] = pts[i - 1];
        }
        // The last corner repeats the first, so it is cut.
        hull.resize(k - 1);
        m_hull = std::move(hull);
    } else {
        m_hull = pts;
    }
    for (std::size_t i = 0; i < m_hull.size(); ++i) {
        const Point& a = m_hull[i];
        const Point& b = m_hull[(i + 1) % m_hull.size()];
        const float len = std::hypot(b.x - a.x, b.y - a.y);
        // A zero-length edge from duplicate corners gets 0 instead of a division by zero.
        m_hullInverseLength.push_back(len > 0 ? 1.0f / len : 0.0f);
    }
}

}  // namespace lumo::engine
