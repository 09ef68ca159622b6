#include "engine/match/Matcher.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <tuple>

#include "engine/match/internal/Angles.h"
#include "engine/match/internal/EdgeHash.h"

namespace lumo::engine {
namespace {

using Edge = MatchTemplate::Edge;

// Normalised disagreement of two edges (0 = identical), or a negative value when they differ
// by more than the tolerances.
inline float edgeError(const Edge& a, const Edge& b, const MatchParams& p) {
    const float tolerance =
        p.edgeLengthTolerance + p.edgeLengthRelative * 0.5f * (a.length + b.length);
    const float dl = std::fabs(a.length - b.length);
    if (dl > tolerance) return -1.0f;
    const float df = match::distance(a.fromAngle, b.fromAngle);
    if (df > p.edgeAngleTolerance) return -1.0f;
    const float dt = match::distance(a.toAngle, b.toAngle);
    if (dt > p.edgeAngleTolerance) return -1.0f;
    return dl / tolerance + (df + dt) / p.edgeAngleTolerance;
}

// edgeError(a, b, p) >= 0, without working out how well.
template <typename ProbeEdge>
inline bool edgesAgree(const ProbeEdge& a, const Edge& b, const MatchParams& p) {
    const float tolerance =
        p.edgeLengthTolerance + p.edgeLengthRelative * 0.5f * (a.length + b.length);
    return std::fabs(a.length - b.length) <= tolerance &&
           match::distance(a.fromAngle, b.fromAngle) <= p.edgeAngleTolerance &&
           match::distance(a.toAngle, b.toAngle) <= p.edgeAngleTolerance;
}

// Reliable minutiae weigh more in the score, in what pairs up and in what should have.
inline float minutiaWeight(const MatchTemplate::MinutiaPoint& m, float qualityWeighting) {
    return 1.0f - qualityWeighting + qualityWeighting * m.quality;
}

// Is (x, y) inside the template's convex hull (counter-clockwise) grown by margin?
bool insideHull(const MatchTemplate& t, float x, float y, float margin) {
    const auto& hull = t.hull();
    const auto& inverse = t.hullInverseLengths();
    if (hull.size() < 3) return false;
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const auto& a = hull[i];
        const auto& b = hull[i + 1 < hull.size() ? i + 1 : 0];
        // Signed distance to the left of edge a->b (inside is left for CCW).
        if (((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x)) * inverse[i] < -margin)
            return false;
    }
    return true;
}

}  // namespace

std::pair<float, float> MatchResult::mapPoint(float x, float y) const {
    // Matching works with y up; feature sets with y down.
    const float c = std::cos(rotation), s = std::sin(rotation);
    const float X = x, Y = -y;
    return {c * X - s * Y + dx, -(s * X + c * Y + dy)};
}

float MatchResult::mapAngle(float angle) const { return match::wrap(angle + rotation); }

Matcher::Matcher(MatchTemplate probe, const MatchParams& params)
    : m_probe(std::move(probe)), m_params(params) {
    const match::EdgeHash hash(params);
    const int bins = hash.angleBins;
    const std::size_t cells = hash.cells();
    const auto& edges = m_probe.edges();

    // Each probe edge goes into its own cell and the nearest neighbour cell along every axis,
    // so that a candidate edge close to a cell border still finds it with a single look-up.
    const float angleStep = hash.angleStep;
    auto forEachCell = [&](const Edge& e, auto&& fn) {
        const float fl = e.length / hash.lengthStep, fa = e.fromAngle / angleStep,
                    fb = e.toAngle / angleStep;
        const int l0 = std::min(static_cast<int>(fl), hash.lengthBins - 1);
        const int a0 = static_cast<int>(fa) % bins, b0 = static_cast<int>(fb) % bins;
        int ls[2] = {l0, fl - l0 < 0.5f ? l0 - 1 : l0 + 1};
        int as[2] = {a0,
                     fa - static_cast<int>(fa) < 0.5f ? (a0 + bins - 1) % bins : (a0 + 1) % bins};
        int bs[2] = {b0,
                     fb - static_cast<int>(fb) < 0.5f ? (b0 + bins - 1) % bins : (b0 + 1) % bins};
        for (int l : ls) {
            if (l < 0 || l >= hash.lengthBins) continue;
            for (int a : as)
                for (int b : bs) fn(hash.cell(l, a, b));
        }
    };
    m_cellStart.assign(cells + 1, 0);
    for (const Edge& e : edges) forEachCell(e, [&](std::size_t c) { ++m_cellStart[c + 1]; });
    for (std::size_t c = 0; c < cells; ++c) m_cellStart[c + 1] += m_cellStart[c];
    m_cellEdges.resize(m_cellStart[cells]);
    std::vector<std::uint32_t> fill(m_cellStart.begin(), m_cellStart.end() - 1);
    for (std::size_t i = 0; i < m_probe.size(); ++i)
        for (std::size_t e = m_probe.edgeStart(i); e < m_probe.edgeStart(i + 1); ++e) {
            const Edge& edge = edges[e];
            const FiledEdge filed{edge.length, edge.fromAngle, edge.toAngle,
                                  static_cast<std::uint16_t>(i), edge.to};
            forEachCell(edge, [&](std::size_t c) { m_cellEdges[fill[c]++] = filed; });
        }
}

float Matcher::match(const MatchTemplate& candidate) { return matchDetailed(candidate).score; }

MatchResult Matcher::matchDetailed(const MatchTemplate& candidate) {
    const std::size_t n1 = m_probe.size(), n2 = candidate.size();
    if (n1 < 2 || n2 < 2) return {};
    const auto& candidateEdges = candidate.edges();
    // Candidate templates hash their edges once; one made with other settings is hashed here.
    const bool hashed = candidate.hashedLike(m_params);
    const match::EdgeHash hash(m_params);

    // Votes: how many edges around each minutia pair agree.
    // A pair becomes a start pair candidate the moment it reaches minSeedVotes; the list is
    // sorted below by a total order, so the order of arrival does not matter.
    m_votes.assign(n1 * n2, 0);
    m_seeds.clear();
    const int minVotes = std::max(1, m_params.minSeedVotes);
    auto vote = [&](std::size_t pair) {
        if (++m_votes[pair] == minVotes) m_seeds.emplace_back(0, static_cast<std::uint32_t>(pair));
    };
    for (std::size_t k = 0; k < n2; ++k)
        for (std::size_t e = candidate.edgeStart(k); e < candidate.edgeStart(k + 1); ++e) {
            const Edge& ce = candidateEdges[e];
            const std::uint32_t cell = hashed ? candidate.edgeCells()[e] : hash.cell(ce);
            for (std::uint32_t i = m_cellStart[cell]; i < m_cellStart[cell + 1]; ++i) {
                const FiledEdge& pe = m_cellEdges[i];
                if (!edgesAgree(pe, ce, m_params)) continue;
                vote(pe.from * n2 + k);
                vote(pe.to * n2 + ce.to);
            }
        }
    auto& seeds = m_seeds;
    for (auto& [votes, pair] : seeds) votes = m_votes[pair];
    const std::size_t take =
        std::min<std::size_t>(seeds.size(), static_cast<std::size_t>(m_params.seeds));
    std::partial_sort(seeds.begin(), seeds.begin() + static_cast<std::ptrdiff_t>(take), seeds.end(),
                      [](const auto& a, const auto& b) {
                          return a.first > b.first || (a.first == b.first && a.second < b.second);
                      });

    // Every start pair grows a tree; the trees nearly as large as the largest are scored and the
    // best score wins (the largest tree may hold chance pairs that a rigid motion rejects).
    m_treeCount = 0;
    std::size_t largest = 0;
    for (std::size_t s = 0; s < take; ++s) {
        const int p = static_cast<int>(seeds[s].second / n2),
                  c = static_cast<int>(seeds[s].second % n2);
        // A start pair already inside the largest tree would grow the same tree again.
        if (m_treeCount > 0) {
            const auto& pairs = m_trees[largest].pairs;
            if (std::find(pairs.begin(), pairs.end(), std::make_pair(p, c)) != pairs.end())
                continue;
        }
        if (m_trees.size() <= m_treeCount) m_trees.emplace_back();
        Tree& tree = m_trees[m_treeCount];
        grow(candidate, p, c, tree);
        if (tree.pairs.size() < 2) continue;
        if (m_treeCount == 0 || tree.weight > m_trees[largest].weight) largest = m_treeCount;
        ++m_treeCount;
    }
    if (m_treeCount == 0) return {};
    // Below this weight of minutiae in the common area, the score counts this (a share of the
    // minutiae's mean weight); the same for every tree of the pair.
    float meanWeight = 0;
    for (const auto& mp : m_probe.minutiae())
        meanWeight += minutiaWeight(mp, m_params.qualityWeighting);
    for (const auto& mc : candidate.minutiae())
        meanWeight += minutiaWeight(mc, m_params.qualityWeighting);
    meanWeight /= static_cast<float>(n1 + n2);
    const float floor = static_cast<float>(m_params.minOverlapCount) * meanWeight;
    const float least = m_params.treeShare * m_trees[largest].weight;
    MatchResult best = evaluate(candidate, m_trees[largest], floor, -1.0f);
    for (std::size_t t = 0; t < m_treeCount; ++t) {
        if (t == largest || m_trees[t].weight < least) continue;
        MatchResult r = evaluate(candidate, m_trees[t], floor, best.score);
        if (r.score > best.score) best = std::move(r);
    }
    return best;
}

void Matcher::grow(const MatchTemplate& candidate, int seedP, int seedC, Tree& tree) {
    const auto& pm = m_probe.minutiae();
    const auto& cm = candidate.minutiae();
    const auto& pe = m_probe.edges();
    const auto& ce = candidate.edges();
    m_probeMate.assign(pm.size(), -1);
    m_candidateMate.assign(cm.size(), -1);
    tree.pairs.clear();
    tree.weight = 0;
    m_heap.clear();
    const float rotation = match::wrap(cm[static_cast<std::size_t>(seedC)].angle -
                                       pm[static_cast<std::size_t>(seedP)].angle);

    auto accept = [&](int p, int c) {
        m_probeMate[static_cast<std::size_t>(p)] = c;
        m_candidateMate[static_cast<std::size_t>(c)] = p;
        tree.pairs.emplace_back(p, c);
        tree.weight += 1.0f;
        const std::size_t pb = m_probe.edgeStart(static_cast<std::size_t>(p)),
                          pEnd = m_probe.edgeStart(static_cast<std::size_t>(p) + 1);
        const std::size_t cb = candidate.edgeStart(static_cast<std::size_t>(c)),
                          cEnd = candidate.edgeStart(static_cast<std::size_t>(c) + 1);
        std::size_t from = cb;
        for (std::size_t i = pb; i < pEnd; ++i) {
            const Edge& a = pe[i];
            if (m_probeMate[a.to] >= 0) continue;
            const float reach = m_params.edgeLengthTolerance +
                                m_params.edgeLengthRelative * a.length * m_params.edgeSearchSlack;
            while (from < cEnd && ce[from].length < a.length - reach) ++from;
            for (std::size_t j = from; j < cEnd && ce[j].length <= a.length + reach; ++j) {
                const Edge& b = ce[j];
                if (m_candidateMate[b.to] >= 0) continue;
                const float err = edgeError(a, b, m_params);
                if (err < 0) continue;
                m_heap.push_back({err, a.to, b.to});
                std::push_heap(m_heap.begin(), m_heap.end());
            }
        }
    };
    accept(seedP, seedC);
    while (!m_heap.empty()) {
        std::pop_heap(m_heap.begin(), m_heap.end());
        const Candidate next = m_heap.back();
        m_heap.pop_back();
        if (m_probeMate[next.p] >= 0 || m_candidateMate[next.c] >= 0) continue;
        if (match::distance(match::wrap(cm[next.c].angle - pm[next.p].angle), rotation) >
            m_params.maxRotationDrift)
            continue;
        accept(next.p, next.c);
    }
}

MatchResult Matcher::evaluate(const MatchTemplate& candidate, const Tree& tree, float floor,
                              float mustBeat) {
    const auto& pm = m_probe.minutiae();
    const auto& cm = candidate.minutiae();
    MatchResult r;
    // Least-squares rigid motion (rotation about the centroids).
    auto fit = [&](const std::vector<std::pair<int, int>>& pairs) {
        float px = 0, py = 0, cx = 0, cy = 0;
        for (const auto& [p, c] : pairs) {
            px += pm[static_cast<std::size_t>(p)].x;
            py += pm[static_cast<std::size_t>(p)].y;
            cx += cm[static_cast<std::size_t>(c)].x;
            cy += cm[static_cast<std::size_t>(c)].y;
        }
        const float n = static_cast<float>(pairs.size());
        px /= n, py /= n, cx /= n, cy /= n;
        float dot = 0, crs = 0;
        for (const auto& [p, c] : pairs) {
            const float ax = pm[static_cast<std::size_t>(p)].x - px,
                        ay = pm[static_cast<std::size_t>(p)].y - py;
            const float bx = cm[static_cast<std::size_t>(c)].x - cx,
                        by = cm[static_cast<std::size_t>(c)].y - cy;
            dot += ax * bx + ay * by;
            crs += ax * by - ay * bx;
        }
        r.rotation = match::wrap(std::atan2(crs, dot));
        const float cs = std::cos(r.rotation), sn = std::sin(r.rotation);
        r.dx = cx - (cs * px - sn * py);
        r.dy = cy - (sn * px + cs * py);
    };
    // Squared distance from where the motion (turned by cs, sn; shifted by r.dx, r.dy) puts
    // probe minutia p to candidate minutia c.
    auto residual2 = [&](float cs, float sn, int p, int c) {
        const auto& a = pm[static_cast<std::size_t>(p)];
        const auto& b = cm[static_cast<std::size_t>(c)];
        const float ex = cs * a.x - sn * a.y + r.dx - b.x, ey = sn * a.x + cs * a.y + r.dy - b.y;
        return ex * ex + ey * ey;
    };
    std::vector<std::pair<int, int>>& pairs = m_pairs;
    pairs.assign(tree.pairs.begin(), tree.pairs.end());
    fit(pairs);
    // The tree grows along local geometry only, so a chance tree of unrelated prints may bend
    // far away from one rigid motion; skin distortion moves true mates much less. The worst
    // pair goes first and the motion is fitted again, so that a few wrong pairs do not drag the
    // fit away from the right ones.
    if (m_params.maxResidual > 0) {
        while (pairs.size() > 2) {
            const float cs = std::cos(r.rotation), sn = std::sin(r.rotation);
            float worst = 0;
            std::size_t worstAt = 0;
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                const float excess = residual2(cs, sn, pairs[i].first, pairs[i].second);
                if (excess > worst) {
                    worst = excess;
                    worstAt = i;
                }
            }
            if (worst <= m_params.maxResidual * m_params.maxResidual) break;
            pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(worstAt));
            fit(pairs);
        }
    }
    const float cs = std::cos(r.rotation), sn = std::sin(r.rotation);

    // A pair counts when at least minSupport of its neighbour edges lead to other pairs and agree
    // there too; chance pairs of unrelated prints rarely have more than the one edge they were
    // reached by.
    std::vector<int>& mate = m_probeMate;
    mate.assign(pm.size(), -1);
    for (const auto& [p, c] : pairs) mate[static_cast<std::size_t>(p)] = c;
    const auto& pe = m_probe.edges();
    const auto& ce = candidate.edges();
    // The confirmed pairs are the result's pairs: built in place, not copied there.
    std::vector<std::pair<int, int>>& confirmed = r.pairs;
    confirmed.reserve(std::min(pm.size(), cm.size()));
    for (const auto& [p, c] : pairs) {
        int support = 0;
        for (std::size_t i = m_probe.edgeStart(static_cast<std::size_t>(p));
             i < m_probe.edgeStart(static_cast<std::size_t>(p) + 1); ++i) {
            const int d = mate[pe[i].to];
            if (d < 0) continue;
            for (std::size_t j = candidate.edgeStart(static_cast<std::size_t>(c));
                 j < candidate.edgeStart(static_cast<std::size_t>(c) + 1); ++j)
                if (ce[j].to == d) {
                    support += edgeError(pe[i], ce[j], m_params) >= 0;
                    break;
                }
        }
        if (support >= m_params.minSupport) {
            confirmed.emplace_back(p, c);
            r.support += support;
        }
    }
    // Pairs the tree could not reach (a missing minutia breaks its edges) but that the fitted
    // motion puts on top of each other, local distortion allowed for.
    if (m_params.alignedRadius > 0 && confirmed.size() >= 3) {
        std::vector<char>& usedP = m_usedP;
        std::vector<char>& usedC = m_usedC;
        usedP.assign(pm.size(), 0);
        usedC.assign(cm.size(), 0);
        for (const auto& [p, c] : confirmed)
            usedP[static_cast<std::size_t>(p)] = usedC[static_cast<std::size_t>(c)] = 1;
        std::vector<Near>& near = m_near;
        near.clear();
        const float radius2 = m_params.alignedRadius * m_params.alignedRadius;
        const auto& byX = candidate.byX();
        const auto& sortedX = candidate.sortedX();
        for (std::size_t p = 0; p < pm.size(); ++p) {
            if (usedP[p]) continue;
            const float x = cs * pm[p].x - sn * pm[p].y + r.dx,
                        y = sn * pm[p].x + cs * pm[p].y + r.dy;
            const float angle = match::wrap(pm[p].angle + r.rotation);
            const auto first =
                std::lower_bound(sortedX.begin(), sortedX.end(), x - m_params.alignedRadius);
            for (auto at = first; at != sortedX.end() && *at <= x + m_params.alignedRadius; ++at) {
                const std::size_t c = byX[static_cast<std::size_t>(at - sortedX.begin())];
                if (usedC[c]) continue;
                const float ex = cm[c].x - x, ey = cm[c].y - y;
                const float d2 = ex * ex + ey * ey;
                if (d2 <= radius2 && match::distance(cm[c].angle, angle) <= m_params.alignedAngle)
                    near.push_back({d2, static_cast<int>(p), static_cast<int>(c)});
            }
        }
        // Nearest first; equal distances by index, so that the pairing never depends on the
        // order the search found them in.
        std::sort(near.begin(), near.end(), [](const Near& a, const Near& b) {
            return std::tie(a.d2, a.p, a.c) < std::tie(b.d2, b.p, b.c);
        });
        for (const Near& n : near) {
            if (usedP[static_cast<std::size_t>(n.p)] || usedC[static_cast<std::size_t>(n.c)])
                continue;
            usedP[static_cast<std::size_t>(n.p)] = usedC[static_cast<std::size_t>(n.c)] = 1;
            confirmed.emplace_back(n.p, n.c);
            ++r.aligned;
        }
    }
    const float qw = m_params.qualityWeighting;
    auto weight = [qw](const MatchTemplate::MinutiaPoint& m) { return minutiaWeight(m, qw); };
    const float m =
        static_cast<float>(confirmed.size()) - (1.0f - m_params.alignedWeight) * r.aligned;
    float mw = 0;
    // Loosely placed pairs weigh less (MatchParams::residualPenalty); none without the cut.
    const float loose = m_params.maxResidual > 0 ? m_params.residualPenalty /
                                                       (m_params.maxResidual * m_params.maxResidual)
                                                 : 0.0f;
    for (std::size_t i = 0; i < confirmed.size(); ++i) {
        const auto [p, c] = confirmed[i];
        float w = std::sqrt(weight(pm[static_cast<std::size_t>(p)]) *
                            weight(cm[static_cast<std::size_t>(c)]));
        if (loose > 0) w *= std::max(0.0f, 1.0f - loose * residual2(cs, sn, p, c));
        mw += i + r.aligned >= confirmed.size() ? m_params.alignedWeight * w : w;
    }
    // The share of the common minutiae that pair up, times the amount of evidence (pairs per
    // fullPairCount; below that count doubly, so a handful of chance pairs never scores high),
    // scaled so that kDefaultMatchThreshold sits near FMR 1e-4 (bench/README.md).
    const float evidence = m / m_params.fullPairCount;
    // Pairs that hold together by many agreeing edges count more (MatchParams::supportWeight);
    // only the pairs the tree confirmed have a support, not those added by position.
    const float treePairs =
        static_cast<float>(confirmed.size() - static_cast<std::size_t>(r.aligned));
    const float supportFactor =
        m_params.supportWeight > 0
            ? std::pow(static_cast<float>(r.support) / std::max(1.0f, treePairs) /
                           m_params.supportPerPair,
                       m_params.supportWeight)
            : 1.0f;
    auto score = [&](float a, float b) {
        return m_params.scoreScale * supportFactor * mw * mw / (a * b) * evidence *
               std::min(1.0f, evidence);
    };
    // The common area only ever lowers the score, and finding it is the dearest step left
    // for the many small trees of unrelated prints: a tree that cannot beat mustBeat even
    // with the smallest area stops here. Rounding is monotonic, so the bound is exact.
    const float least = std::max(mw, floor);
    if (score(least, least) <= mustBeat) {
        r.score = -1;
        return r;
    }
    float probeWeight = 0, candidateWeight = 0;
    for (const auto& mp : pm) {
        const bool in = insideHull(candidate, cs * mp.x - sn * mp.y + r.dx,
                                   sn * mp.x + cs * mp.y + r.dy, m_params.hullMargin);
        r.probeInOverlap += in;
        if (in) probeWeight += weight(mp);
    }
    for (const auto& mc : cm) {
        const float x = mc.x - r.dx, y = mc.y - r.dy;
        const bool in = insideHull(m_probe, cs * x + sn * y, -sn * x + cs * y, m_params.hullMargin);
        r.candidateInOverlap += in;
        if (in) candidateWeight += weight(mc);
    }
    r.score = score(std::max({probeWeight, mw, floor}), std::max({candidateWeight, mw, floor}));
    return r;
}

bool comparesAsProbe(const FeatureSet& a, const FeatureSet& b) {
    if (a.minutiae.size() != b.minutiae.size()) return a.minutiae.size() < b.minutiae.size();
    const auto key = [](const Minutia& m) {
        return std::make_tuple(m.x, m.y, m.angle, static_cast<int>(m.type), m.quality);
    };
    for (std::size_t i = 0; i < a.minutiae.size(); ++i) {
        const auto ka = key(a.minutiae[i]), kb = key(b.minutiae[i]);
        if (ka != kb) return ka < kb;
    }
    return true;  // the same minutiae: either way gives the same score
}

float matchScore(const FeatureSet& a, const FeatureSet& b, const MatchParams& params) {
    const bool aFirst = comparesAsProbe(a, b);
    const FeatureSet& probe = aFirst ? a : b;
    const FeatureSet& candidate = aFirst ? b : a;
    Matcher matcher(MatchTemplate(probe, params), params);
    return matcher.match(MatchTemplate(candidate, params));
}

float registrationScore(const FeatureSet& capture, const Template& registration,
                        const MatchParams& params) {
    float best = matchScore(capture, registration.features, params);
    for (const FeatureSet& view : registration.views)
        best = std::max(best, matchScore(capture, view, params));
    return best;
}

}  // namespace lumo::engine
