/*
 * Finds ridge endings and forks on a one-pixel skeleton by crossing number, then traces each one's
 * branches to give it a direction, links to other minutiae and a quality, and finally filters that
 * list. detectMinutiae scans the skeleton first and writes each minutia's index into an id plane;
 * a Tracer then walks the branches over that plane. The Tracer uses a fresh stamp per minutia, so
 * its branches never cross into one another. removeFalseMinutiae reads the stored links and
 * lengths to drop spurs, islands, bridges and broken ridges. It then drops crowded, edge and
 * low-coherence points and caps the count by quality.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/extract/Stages.h"

namespace lumo::engine {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Ring order N, NE, E, SE, S, SW, W, NW with y growing downward; even indices are the
// 4-neighbours, which both the tracer and the branch-start choice rely on.
constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// Maps any angle into [0, 2pi); fmod keeps the sign of a, so a negative remainder is shifted up,
// e.g. -pi/2 becomes 3pi/2.
float wrap2Pi(float a) {
    a = std::fmod(a, 2 * kPi);
    return a < 0 ? a + 2 * kPi : a;
}
// Absolute difference of two directions, 0..pi.
float angleDistance(float a, float b) {
    const float d = std::fabs(wrap2Pi(a - b));
    // E.g. a = 0.1, b = 6.2: a - b = -6.1 wraps to about 0.18, which is below pi and returned as
    // is.
    return d > kPi ? 2 * kPi - d : d;
}

struct Pixel {
    int x, y;
};

// m_stamp holds, per pixel, the number of the last group of walks that entered it, so newStamp
// starts a new group without clearing the plane.
class Tracer {
public:
    Tracer(const BytePlane& skeleton, const Plane<int>& ids)
        : m_skeleton(skeleton), m_ids(ids), m_stamp(skeleton.width, skeleton.height, 0) {}

    // Follows the ridge from `from` through `first` until another minutia, a dead end or
    // maxLength pixels. Pixels stamped with the current stamp are never entered.
    struct Trace {
        std::vector<Pixel> path;
        // Id of the other minutia the walk stopped on, or -1 when it ran out of ridge or length.
        int hit = -1;
    };
    void newStamp() { ++m_current; }
    void mark(Pixel p) { m_stamp.at(p.x, p.y) = m_current; }

    // Pixels of minutia self are walked through as plain ridge; a pixel of another minutia is
    // appended but not marked, and ends the walk. Marking before stepping keeps the walk from
    // turning back. The path always holds at least the first pixel.
    Trace follow(int self, Pixel first, int maxLength) {
        Trace r;
        Pixel cur = first;
        for (;;) {
            const int id = m_ids.at(cur.x, cur.y);
            if (id >= 0 && id != self) {
                r.hit = id;
                r.path.push_back(cur);
                return r;
            }
            mark(cur);
            r.path.push_back(cur);
            // The check comes after the push, so a maxLength of 0 or less still yields a one-pixel
            // path.
            if (static_cast<int>(r.path.size()) >= maxLength) return r;
            int next = -1;
            // Pass 0 tries k = 0, 2, 4, 6 (N, E, S, W), pass 1 the diagonals, so a diagonal step
            // is taken only when no edge neighbour is free.
            for (int pass = 0; pass < 2 && next < 0; ++pass)
                for (int k = pass; k < 8; k += 2) {  // 4-neighbours first
                    const int nx = cur.x + kDx[k], ny = cur.y + kDy[k];
                    if (m_skeleton.contains(nx, ny) && m_skeleton.at(nx, ny) &&
                        m_stamp.at(nx, ny) != m_current) {
                        next = k;
                        break;
                    }
                }
            if (next < 0) return r;
            cur = {cur.x + kDx[next], cur.y + kDy[next]};
        }
    }

private:
    const BytePlane& m_skeleton;
    const Plane<int>& m_ids;
    Plane<int> m_stamp;
    int m_current = 0;
};

}  // namespace

std::vector<DetectedMinutia> detectMinutiae(const BytePlane& skeleton,
                                            const OrientationField& orientation,
                                            const FloatPlane& distance, const MinutiaeParams& p) {
    const int w = skeleton.width, h = skeleton.height;
    std::vector<DetectedMinutia> found;
    // Index into found for each minutia pixel, -1 elsewhere; the tracer reads it to tell when a
    // walk reaches another minutia.
    Plane<int> ids(w, h, -1);
    // Whether ring neighbour k of (x, y) is set; pixels outside the image count as empty.
    auto ring = [&](int x, int y, int k) {
        const int nx = x + kDx[k], ny = y + kDy[k];
        return skeleton.contains(nx, ny) && skeleton.at(nx, ny);
    };
    // The border rows and columns are skipped, so the neighbour lookups into ids below stay in
    // bounds.
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            if (!skeleton.at(x, y)) continue;
            int crossings = 0;
            // Counts the set/clear changes around the ring, then halves them. One set neighbour
            // gives 2 changes, so 1 (an ending); three separate branches give 6, so 3 (a fork).
            // Plain ridge pixels (2) and other counts are skipped.
            for (int k = 0; k < 8; ++k) crossings += ring(x, y, k) != ring(x, y, (k + 1) % 8);
            crossings /= 2;
            if (crossings != 1 && crossings != 3) continue;
            if (crossings == 3) {
                // Neighbouring fork pixels are one fork.
                int adjacent = -1;
                // Only pixels earlier in raster order already have ids, so a clump of fork pixels
                // shares the id of its first pixel and adds no further entry.
                for (int k = 0; k < 8 && adjacent < 0; ++k) {
                    const int id = ids.at(x + kDx[k], y + kDy[k]);
                    if (id >= 0 && found[id].type == MinutiaType::Bifurcation) adjacent = id;
                }
                if (adjacent >= 0) {
                    ids.at(x, y) = adjacent;
                    continue;
                }
            }
            DetectedMinutia m;
            m.x = x;
            m.y = y;
            m.type = crossings == 1 ? MinutiaType::Ending : MinutiaType::Bifurcation;
            ids.at(x, y) = static_cast<int>(found.size());
            found.push_back(m);
        }

    // The tracer keeps a reference to ids, so ids must stay unchanged from here on.
    Tracer tracer(skeleton, ids);
    for (int i = 0; i < static_cast<int>(found.size()); ++i) {
        DetectedMinutia& m = found[static_cast<std::size_t>(i)];
        // The minutia and all its branch starts are marked before any walk, so one branch's walk
        // cannot enter another branch's start.
        tracer.newStamp();
        tracer.mark({m.x, m.y});
        // Branch starts: one per run of set pixels around the minutia, 4-neighbours preferred.
        std::vector<Pixel> starts;
        for (int k = 0; k < 8; ++k) {
            // k starts a run when it is set and its predecessor is clear; a fully set ring has no
            // run start and gives no branches.
            if (!ring(m.x, m.y, k) || ring(m.x, m.y, (k + 7) % 8)) continue;  // k starts a run
            int best = k;
            // Within the run, the first even (4-neighbour) index is taken; if the run has none,
            // its first pixel is used. The j < k + 8 bound stops the scan after one full turn.
            for (int j = k; ring(m.x, m.y, j % 8) && j < k + 8; ++j)
                if ((j % 8) % 2 == 0) {
                    best = j % 8;
                    break;
                }
            starts.push_back({m.x + kDx[best], m.y + kDy[best]});
        }
        for (const Pixel& s : starts) tracer.mark(s);
        std::vector<float> vx, vy;
        // linkedTo and linkLength have three slots, so at most three branches are traced.
        for (std::size_t b = 0; b < starts.size() && b < 3; ++b) {
            const Tracer::Trace r = tracer.follow(i, starts[b], p.traceLength);
            m.linkedTo[b] = r.hit;
            m.linkLength[b] = static_cast<int>(r.path.size());
            // Direction sample: the path pixel directionLength steps out, or the last one if the
            // path is shorter. E.g. directionLength 10 and a 6-pixel path take path[5].
            const std::size_t at =
                std::min<std::size_t>(r.path.size(), static_cast<std::size_t>(p.directionLength)) -
                1;
            vx.push_back(static_cast<float>(r.path[at].x - m.x));
            vy.push_back(static_cast<float>(r.path[at].y - m.y));
        }
        float dx = 0, dy = 0;
        // An ending has one branch, and its vector points into the ridge, so it is negated.
        if (m.type == MinutiaType::Ending && !vx.empty()) {
            // Away from the ridge's body.
            dx = -vx[0];
            dy = -vy[0];
        } else if (vx.size() == 3) {
            // The two branches run side by side; the direction follows the stem.
            float bestCos = -2;
            int stem = 0;
            // For each a, the cosine of the other two vectors is computed. The pair most alike are
            // the fork's two arms, and the remaining a is the stem. A zero-length vector scores
            // -1, so its pair never wins over a real one.
            for (int a = 0; a < 3; ++a) {
                const int b = (a + 1) % 3, c = (a + 2) % 3;
                const float nb = std::hypot(vx[b], vy[b]), nc = std::hypot(vx[c], vy[c]);
                const float cosine =
                    nb > 0 && nc > 0 ? (vx[b] * vx[c] + vy[b] * vy[c]) / (nb * nc) : -1;
                if (cosine > bestCos) {
                    bestCos = cosine;
                    stem = a;
                }
            }
            dx = vx[stem];
            dy = vy[stem];
        }
        // The orientation angle is an axis in [0, pi) with no sense of direction.
        const float axis = orientation.angle.at(m.x, m.y);
        // Nothing was traced (no branch, or a fork with fewer than three), so only the undirected
        // axis is available.
        if (dx == 0 && dy == 0) {
            m.direction = axis;
        } else {
            const float traced = wrap2Pi(std::atan2(dy, dx));
            // Picks the sense of the axis that lies within pi/2 of the traced direction. E.g. axis
            // 0.2 and traced 3.5 are about 3.3 apart, so flow becomes 0.2 + pi ≈ 3.34.
            const float flow = angleDistance(axis, traced) < kPi / 2 ? axis : wrap2Pi(axis + kPi);
            // The smoothed flow is the more precise axis unless the ridge clearly bends away.
            m.direction = angleDistance(flow, traced) < p.bendAngle ? flow : traced;
        }
        const float coherence = orientation.coherence.at(m.x, m.y);
        // Scales quality down near the background: e.g. distance 5 with borderDistance 20 gives
        // 0.25, unless minBorderFactor is higher.
        const float border =
            std::clamp(distance.at(m.x, m.y) / p.borderDistance, p.minBorderFactor, 1.0f);
        m.quality = std::clamp(coherence * p.coherenceGain, 0.0f, 1.0f) * border;
    }
    return found;
}

// Marks both ends of bad links, then broken ridges, then crowding; edge and coherence limits are
// applied while copying out the survivors.
std::vector<DetectedMinutia> removeFalseMinutiae(const std::vector<DetectedMinutia>& in,
                                                 const OrientationField& orientation,
                                                 const FloatPlane& distance,
                                                 const FilterParams& p) {
    const std::size_t n = in.size();
    std::vector<bool> drop(n, false);
    auto isEnding = [&](int i) {
        return in[static_cast<std::size_t>(i)].type == MinutiaType::Ending;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const DetectedMinutia& m = in[i];
        // An ending traces one branch, so only its first link is read.
        const int branches = m.type == MinutiaType::Ending ? 1 : 3;
        for (int b = 0; b < branches; ++b) {
            const int j = m.linkedTo[static_cast<std::size_t>(b)];
            if (j < 0) continue;
            const int len = m.linkLength[static_cast<std::size_t>(b)];
            // A spur is an ending linked to a fork, an island two linked endings, a bridge two
            // linked forks; each is judged against its own length limit and drops both minutiae.
            const bool spur = isEnding(static_cast<int>(i)) != isEnding(j) && len <= p.spurLength;
            const bool island =
                isEnding(static_cast<int>(i)) && isEnding(j) && len <= p.shortRidgeLength;
            const bool bridge =
                !isEnding(static_cast<int>(i)) && !isEnding(j) && len <= p.bridgeLength;
            if (spur || island || bridge) drop[i] = drop[static_cast<std::size_t>(j)] = true;
        }
    }
    auto dist = [&](std::size_t a, std::size_t b) {
        return std::hypot(static_cast<float>(in[a].x - in[b].x),
                          static_cast<float>(in[a].y - in[b].y));
    };
    // Broken ridges: two endings that point at each other.
    for (std::size_t i = 0; i < n; ++i) {
        // Only endings still kept are paired, and the break after the first match pairs each
        // ending at most once.
        if (drop[i] || in[i].type != MinutiaType::Ending) continue;
        for (std::size_t j = i + 1; j < n; ++j) {
            if (drop[j] || in[j].type != MinutiaType::Ending || dist(i, j) > p.breakDistance)
                continue;
            const float toJ = std::atan2(static_cast<float>(in[j].y - in[i].y),
                                         static_cast<float>(in[j].x - in[i].x));
            // i must point opposite to j's direction and towards j. E.g. i at (0, 0) with
            // direction 0 and j at (8, 0) with direction pi pass both tests with distance 0.
            if (angleDistance(in[i].direction, wrap2Pi(in[j].direction + kPi)) < p.breakAngle &&
                angleDistance(in[i].direction, wrap2Pi(toJ)) < p.breakAngle) {
                drop[i] = drop[j] = true;
                break;
            }
        }
    }
    // Crowding is kept apart from drop, so every point is judged against the same set of
    // survivors, whatever the loop order.
    std::vector<bool> crowded(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        if (drop[i]) continue;
        int neighbours = 0;
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i || drop[j]) continue;
            const float d = dist(i, j);
            if (d < p.minDistance) crowded[i] = true;
            if (d < p.clusterRadius) ++neighbours;
        }
        // neighbours counts only the other kept points, never i itself.
        if (neighbours > p.clusterCount) crowded[i] = true;
    }
    std::vector<DetectedMinutia> out;
    for (std::size_t i = 0; i < n; ++i) {
        if (drop[i] || crowded[i]) continue;
        const DetectedMinutia& m = in[i];
        if (distance.at(m.x, m.y) < p.borderMargin) continue;
        if (orientation.coherence.at(m.x, m.y) < p.minCoherence) continue;
        out.push_back(m);
    }
    if (static_cast<int>(out.size()) > p.maxMinutiae) {
        // stable_sort keeps detection order among equal qualities, so which points the resize cuts
        // off is fixed.
        std::stable_sort(out.begin(), out.end(),
                         [](const DetectedMinutia& a, const DetectedMinutia& b) {
                             return a.quality > b.quality;
                         });
        out.resize(static_cast<std::size_t>(p.maxMinutiae));
    }
    return out;
}

}  // namespace lumo::engine
