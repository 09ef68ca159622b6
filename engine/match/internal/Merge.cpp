/*
 * Merges an impression's minutiae into a registration using a fitted alignment. Each impression
 * minutia is mapped onto registration pixels and either confirms the nearest registered minutia
 * that agrees in position and angle, or is kept as an addition if it falls inside the image but
 * beyond the registration's grown hull. A second pass undoes the motion for each registered
 * minutia to record whether the impression's hull covers it. Additions are appended only at the
 * end.
 */
#include "engine/match/internal/Merge.h"

#include <algorithm>
#include <cmath>

#include "engine/match/MatchTemplate.h"
#include "engine/match/internal/Angles.h"

namespace lumo::engine::match {
namespace {

// Convex hull test in feature-set pixels (y down), grown by margin.
bool inside(const std::vector<MatchTemplate::Point>& hull, float x, float y, float margin) {
    // With fewer than three points there is no area, so every point counts as outside.
    if (hull.size() < 3) return false;
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const auto& a = hull[i];
        const auto& b = hull[(i + 1) % hull.size()];
        // The cross product divided by the edge length is the point's signed distance from the
        // edge, positive on the left. A point is rejected only when it lies more than margin to
        // the right of some edge, so the interior must lie on the left of every edge. Zero-length
        // edges are skipped.
        const float ex = b.x - a.x, ey = b.y - a.y, len = std::hypot(ex, ey);
        if (len > 0 && (ex * (y - a.y) - ey * (x - a.x)) / len < -margin) return false;
    }
    return true;
}

}  // namespace

MergeOutcome mergeInto(FeatureSet& registration, const FeatureSet& impression,
                       const MatchResult& alignment, const MergeTolerance& tol) {
    MergeOutcome out;
    const std::size_t n = registration.minutiae.size();
    out.confirmed.assign(n, false);
    out.covered.assign(n, false);
    // Hulls in matching coordinates (y up), as MatchTemplate keeps them.
    const MatchTemplate registered(registration);
    const MatchTemplate pressed(impression);
    std::vector<Minutia> additions;
    for (const Minutia& m : impression.minutiae) {
        const auto [x, y] = alignment.mapPoint(static_cast<float>(m.x), static_cast<float>(m.y));
        const float angle = alignment.mapAngle(m.angle);
        int nearest = -1;
        // Starting best at the tolerance limits the search to that radius. Because the test uses
        // <=, a later minutia at an equal distance replaces an earlier one. Example: a mapped
        // minutia 6 px away with an angle difference of 0.3 rad is confirmed under the defaults of
        // 10 and 0.6.
        float best = tol.distance;
        for (std::size_t i = 0; i < n; ++i) {
            const Minutia& r = registration.minutiae[i];
            const float d = std::hypot(r.x - x, r.y - y);
            if (d <= best && distance(wrap(r.angle), angle) <= tol.angle) {
                best = d;
                nearest = static_cast<int>(i);
            }
        }
        if (nearest >= 0) {
            out.confirmed[static_cast<std::size_t>(nearest)] = true;
            continue;
        }
        // Positions are rounded to whole pixels, and any minutia that lands outside the
        // registration image is dropped.
        const int ix = static_cast<int>(std::lround(x)), iy = static_cast<int>(std::lround(y));
        if (ix < 0 || iy < 0 || ix >= registration.width || iy >= registration.height) continue;
        // The hull is kept in y-up coordinates, so y is negated before the test.
        if (inside(registered.hull(), x, -y, tol.hullMargin)) continue;
        Minutia added = m;
        added.x = ix;
        added.y = iy;
        added.angle = angle;
        additions.push_back(added);
    }
    // Which registered minutiae the impression could have shown (inverse mapping into its area).
    const float c = std::cos(alignment.rotation), s = std::sin(alignment.rotation);
    // Undoes the fitted motion: it subtracts the translation with y flipped to y-up, then rotates
    // by minus the rotation into the impression's hull coordinates. The test uses no margin.
    for (std::size_t i = 0; i < n; ++i) {
        const float X = registration.minutiae[i].x - alignment.dx,
                    Y = -registration.minutiae[i].y - alignment.dy;
        out.covered[i] = inside(pressed.hull(), c * X + s * Y, -s * X + c * Y, 0.0f);
    }
    out.added = static_cast<int>(additions.size());
    // Appending only after both loops keeps the first n indices, and with them confirmed and
    // covered, aligned with the original minutiae. It also stops additions from confirming later
    // impression minutiae.
    registration.minutiae.insert(registration.minutiae.end(), additions.begin(), additions.end());
    return out;
}

}  // namespace lumo::engine::match
