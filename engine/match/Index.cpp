/*
 * Keeps an identification cache of fingerprint templates and finds a probe's likely owner in two
 * stages. add links each minutia to its nearest neighbours and quantises each edge's length and
 * end angles into a key. It then appends a posting, slot in the top 24 bits and edge direction in
 * the low 8, to that key's list. preFilter lets the probe's edges vote per slot and rotation bin,
 * and identify scores the best-voted candidates with the IndexScorer on several threads. Removals
 * leave dead slots that compact squeezes out, renumbering in order so every posting list stays
 * sorted by slot, which the per-thread voting relies on.
 */
#include "engine/match/Index.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <numbers>
#include <thread>

#include "engine/match/IndexMatcherScorer.h"

namespace lumo::engine {

namespace {

constexpr double kTurn = 2 * std::numbers::pi;
// Slots live in the top 24 bits of a posting.
constexpr std::size_t kMaxSlots = std::size_t{1} << 24;

// Reduces an angle to [0, 2π). fmod keeps the sign of a, so -π/2 becomes 3π/2.
double wrapTurn(double a) {
    a = std::fmod(a, kTurn);
    return a < 0 ? a + kTurn : a;
}

// Runs fn(worker) on `threads` threads (the caller's among them) and rethrows the first
// exception any of them raised.
template <typename Fn>
void runOnThreads(int threads, Fn&& fn) {
    // Only the first exception is stored: the atomic exchange lets exactly one thread write
    // failure, and the joins below order that write before the rethrow.
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    auto guarded = [&](int worker) {
        try {
            fn(worker);
        } catch (...) {
            if (!failed.exchange(true)) failure = std::current_exception();
        }
    };
    std::vector<std::thread> pool;
    // Workers 1 and up get their own threads while worker 0 runs on the caller, so a count of 1
    // starts no thread at all.
    for (int t = 1; t < threads; ++t) pool.emplace_back(guarded, t);
    guarded(0);
    // All threads are joined before rethrowing, so no worker outlives the state it captured.
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

Index::Index(const IndexParams& params, std::shared_ptr<const IndexScorer> scorer)
    : m_params(params), m_scorer(std::move(scorer)) {
    // Parameters are clamped here so the key arithmetic never sees zero bins or steps; capping the
    // angle bins at 64 keeps the key space bounded.
    m_params.neighbours = std::max(1, m_params.neighbours);
    m_params.angleBins = std::clamp(m_params.angleBins, 1, 64);
    m_params.rotationBins = std::clamp(m_params.rotationBins, 1, 64);
    m_params.lengthStep = std::max(1.0f, m_params.lengthStep);
    m_params.candidates = std::max(1, m_params.candidates);
    m_params.threads = std::clamp(m_params.threads, 1, 16);
    // A null scorer falls back to IndexMatcherScorer.
    if (!m_scorer) m_scorer = std::make_shared<IndexMatcherScorer>();
    // One posting list per possible key is made up front, so any key from edgesOf indexes
    // directly.
    m_postings.resize(keyCount());
}

Index::~Index() = default;

std::size_t Index::keyCount() const {
    // For example, maxEdgeLength 100 and lengthStep 10 give 11 length bins, the last holding edges
    // exactly 100 long. With 8 angle bins that is 11 * 8 * 8 * 4 = 2816 keys, the 4 being the type
    // pairs.
    const auto lengths = static_cast<std::size_t>(m_params.maxEdgeLength / m_params.lengthStep) + 1;
    const auto a = static_cast<std::size_t>(m_params.angleBins);
    return lengths * a * a * 4;
}

std::vector<Index::Edge> Index::edgesOf(const FeatureSet& f) const {
    const std::size_t n = f.minutiae.size();
    const int lengthBins = static_cast<int>(m_params.maxEdgeLength / m_params.lengthStep) + 1;
    const int A = m_params.angleBins;
    std::vector<Edge> edges;
    edges.reserve(n * static_cast<std::size_t>(m_params.neighbours));
    std::vector<std::pair<float, std::size_t>> near;
    for (std::size_t i = 0; i < n; ++i) {
        const Minutia& a = f.minutiae[i];
        near.clear();
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i) continue;
            const float d = std::hypot(static_cast<float>(f.minutiae[j].x - a.x),
                                       static_cast<float>(f.minutiae[j].y - a.y));
            // Edges outside the minEdgeLength..maxEdgeLength band are not indexed, so a minutia
            // with no neighbour in that band adds no edges.
            if (d >= m_params.minEdgeLength && d <= m_params.maxEdgeLength) near.emplace_back(d, j);
        }
        const std::size_t k = std::min(near.size(), static_cast<std::size_t>(m_params.neighbours));
        // Only the k nearest are put in order; pairs compare by distance, then by index.
        std::partial_sort(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(k), near.end());
        for (std::size_t e = 0; e < k; ++e) {
            const Minutia& b = f.minutiae[near[e].second];
            // Minutia angles have y up; so does this direction.
            const double direction =
                wrapTurn(std::atan2(-(b.y - a.y), static_cast<double>(b.x - a.x)));
            // End angles are measured from the edge direction, so they and the length stay the
            // same when the whole print rotates. Only the direction byte is absolute, and
            // preFilter turns it into a rotation vote.
            const double from = wrapTurn(a.angle - direction) / kTurn * A;
            const double to = wrapTurn(b.angle - direction) / kTurn * A;
            const double length = near[e].first / m_params.lengthStep;
            // The clamps catch values at the top of a range, such as an edge exactly maxEdgeLength
            // long.
            const int li = std::min(static_cast<int>(length), lengthBins - 1);
            const int fi = std::min(static_cast<int>(from), A - 1);
            const int ti = std::min(static_cast<int>(to), A - 1);
            // Two bits for the end types: 2 when the start is a bifurcation, 1 when the end is.
            const int types = (a.type == MinutiaType::Bifurcation ? 2 : 0) +
                              (b.type == MinutiaType::Bifurcation ? 1 : 0);
            Edge edge;
            // A mixed-radix key: with A = 8, li 2, fi 3, ti 5 and types 1 it is ((2 * 8 + 3) * 8 +
            // 5) * 4 + 1 = 629.
            edge.key = static_cast<std::uint32_t>(((li * A + fi) * A + ti) * 4 + types);
            // The direction in 256ths of a turn. A direction of π gives 128, and one just under 2π
            // rounds to 256 and wraps to 0.
            edge.direction = static_cast<std::uint8_t>(
                static_cast<int>(std::lround(direction / kTurn * 256)) & 255);
            // The fractions within each bin decide which neighbouring cells preFilter also looks
            // into.
            edge.lengthFraction = static_cast<float>(length - li);
            edge.fromFraction = static_cast<float>(from - fi);
            edge.toFraction = static_cast<float>(to - ti);
            edges.push_back(edge);
        }
    }
    return edges;
}

bool Index::add(int id, const FeatureSet& features) {
    // These limits keep every stored field within its 16-bit storage and refuse the template
    // before anything changes.
    if (features.minutiae.size() > 0xFFFF)
        throw IndexError("The fingerprint has too many minutiae for the identification cache.");
    if (features.width < 0 || features.width > 0xFFFF || features.height < 0 ||
        features.height > 0xFFFF)
        throw IndexError(
            "The fingerprint's image size is out of range for the identification cache.");
    for (const Minutia& m : features.minutiae)
        if (m.x < 0 || m.y < 0 || m.x > 0xFFFF || m.y > 0xFFFF || !std::isfinite(m.angle))
            throw IndexError(
                "The fingerprint holds a minutia the identification cache cannot store.");
    // A full cache first tries to reclaim dead slots, and throws only if none were dead.
    if (m_entries.size() >= kMaxSlots) compact();
    if (m_entries.size() >= kMaxSlots) throw IndexError("The identification cache is full.");

    // A dense template votes and compares like a real print's worth of its minutiae.
    const FeatureSet matchable = matchableFeatures(features);
    const std::vector<Edge> edges = edgesOf(matchable);
    StoredTemplate e;
    e.id = id;
    e.edges = static_cast<std::uint32_t>(edges.size());
    e.width = static_cast<std::uint16_t>(matchable.width);
    e.height = static_cast<std::uint16_t>(matchable.height);
    e.resolution = matchable.resolution;
    e.quality = matchable.quality;
    e.minutiae.reserve(matchable.minutiae.size());
    for (const Minutia& m : matchable.minutiae)
        e.minutiae.push_back({static_cast<std::uint16_t>(m.x), static_cast<std::uint16_t>(m.y),
                              m.angle, m.type, m.quality});

    // The new slot counts as dead until it is complete, so running out of memory on the way
    // leaves the old entry in place and only a dead slot behind.
    const auto slot = static_cast<std::uint32_t>(m_entries.size());
    m_entries.push_back(std::move(e));
    ++m_dead;
    // The new slot is the highest, so appending keeps every list sorted by slot.
    for (const Edge& edge : edges) m_postings[edge.key].push_back(slot << 8 | edge.direction);
    // Replacing an id retires the old slot, and the m_dead increment above now stands for it; a
    // new id takes that increment back. The function returns true when an entry was replaced.
    const auto [it, added] = m_slotOf.try_emplace(id, slot);
    if (!added) {
        StoredTemplate& old = m_entries[it->second];
        old.alive = false;
        // Swapping with an empty vector releases the capacity, which clear would keep; the old
        // slot's postings stay until compact.
        std::vector<StoredMinutia>().swap(old.minutiae);
        it->second = slot;
    } else {
        --m_dead;
    }
    m_entries[slot].alive = true;
    // For example, 3000 live entries are compacted once more than 3000 slots are dead; with 1024
    // or fewer dead slots nothing is compacted.
    if (m_dead > 1024 && m_dead > m_slotOf.size()) compact();
    return !added;
}

bool Index::remove(int id) {
    const auto it = m_slotOf.find(id);
    if (it == m_slotOf.end()) return false;
    StoredTemplate& e = m_entries[it->second];
    e.alive = false;
    std::vector<StoredMinutia>().swap(e.minutiae);
    m_slotOf.erase(it);
    ++m_dead;
    // Dead slots cost votes and memory; squeeze them out once they outnumber the living.
    if (m_dead > 1024 && m_dead > m_slotOf.size()) compact();
    return true;
}

// Rebuilds a FeatureSet from the stored 16-bit coordinates for scoring; edges are not kept.
FeatureSet Index::StoredTemplate::features() const {
    FeatureSet f;
    f.width = width;
    f.height = height;
    f.resolution = resolution;
    f.quality = quality;
    f.minutiae.reserve(minutiae.size());
    for (const StoredMinutia& m : minutiae)
        f.minutiae.push_back({m.x, m.y, m.angle, m.type, m.quality});
    return f;
}

void Index::clear() {
    // The swaps release the buffers, while the posting lists stay keyCount long and empty, so keys
    // still index them.
    std::vector<StoredTemplate>().swap(m_entries);
    m_slotOf.clear();
    for (auto& list : m_postings) std::vector<std::uint32_t>().swap(list);
    m_dead = 0;
}

void Index::compact() {
    if (m_dead == 0) return;
    // UINT32_MAX marks a dead slot; live ones get consecutive numbers in their old order.
    std::vector<std::uint32_t> newSlot(m_entries.size(), UINT32_MAX);
    std::vector<StoredTemplate> entries;
    entries.reserve(m_slotOf.size());
    for (std::size_t s = 0; s < m_entries.size(); ++s) {
        if (!m_entries[s].alive) continue;
        newSlot[s] = static_cast<std::uint32_t>(entries.size());
        entries.push_back(std::move(m_entries[s]));
    }
    // The map is monotone, so every list stays sorted by slot.
    for (auto& list : m_postings) {
        std::size_t out = 0;
        for (std::uint32_t p : list) {
            const std::uint32_t s = newSlot[p >> 8];
            // Postings of dead slots are dropped and live ones renumbered, keeping their direction
            // byte.
            if (s != UINT32_MAX) list[out++] = s << 8 | (p & 0xFF);
        }
        list.resize(out);
        list.shrink_to_fit();
    }
    for (auto& [id, slot] : m_slotOf) slot = newSlot[slot];
    m_entries = std::move(entries);
    m_dead = 0;
}

std::vector<Index::Ranked> Index::preFilter(const FeatureSet& probe, std::size_t count) const {
    const std::size_t slots = m_entries.size();
    if (slots == 0 || count == 0) return {};
    // The probe goes through the same matchableFeatures and edgesOf as stored templates, so their
    // keys line up.
    const std::vector<Edge> edges = edgesOf(matchableFeatures(probe));
    const int A = m_params.angleBins;
    const int R = m_params.rotationBins;
    const int lengthBins = static_cast<int>(m_params.maxEdgeLength / m_params.lengthStep) + 1;

    // Cells each probe edge looks into: its own bin and the nearer neighbour in each measure.
    std::vector<std::pair<std::uint32_t, std::uint8_t>> cells;
    cells.reserve(edges.size() * 8);
    for (const Edge& e : edges) {
        const int types = static_cast<int>(e.key % 4);
        int rest = static_cast<int>(e.key / 4);
        const int ti = rest % A;
        rest /= A;
        const int fi = rest % A;
        const int li = rest / A;
        // Besides its own bin, each edge visits the nearer neighbour in each measure:
        // lengthFraction 0.3 in bin 4 adds bin 3, and 0.7 adds bin 5. That gives up to 8 cells;
        // length bins outside the range are skipped, while angle bins wrap around.
        const int ls[2] = {li, e.lengthFraction < 0.5f ? li - 1 : li + 1};
        const int fs[2] = {fi, e.fromFraction < 0.5f ? (fi + A - 1) % A : (fi + 1) % A};
        const int ts[2] = {ti, e.toFraction < 0.5f ? (ti + A - 1) % A : (ti + 1) % A};
        for (int l : ls) {
            if (l < 0 || l >= lengthBins) continue;
            for (int f : fs)
                for (int t : ts) {
                    if (A == 1 && (f != fi || t != ti)) continue;
                    cells.emplace_back(
                        static_cast<std::uint32_t>(((l * A + f) * A + t) * 4 + types), e.direction);
                }
        }
    }

    // One saturating 16-bit counter per slot and rotation bin.
    std::vector<std::uint16_t> votes(slots * static_cast<std::size_t>(R), 0);
    // One thread per 2048 slots, at most m_params.threads.
    const int threads = static_cast<int>(std::min<std::size_t>(
        static_cast<std::size_t>(m_params.threads), std::max<std::size_t>(1, slots / 2048)));
    std::vector<std::vector<Ranked>> best(static_cast<std::size_t>(threads));
    runOnThreads(threads, [&](int worker) {
        // Each worker owns a range of slots; the lists are sorted by slot, so it finds its part
        // of every list by binary search and writes only its own votes.
        const std::size_t lo =
            slots * static_cast<std::size_t>(worker) / static_cast<std::size_t>(threads);
        const std::size_t hi =
            slots * static_cast<std::size_t>(worker + 1) / static_cast<std::size_t>(threads);
        for (const auto& [key, direction] : cells) {
            const std::vector<std::uint32_t>& list = m_postings[key];
            auto it =
                std::lower_bound(list.begin(), list.end(), static_cast<std::uint32_t>(lo << 8));
            const auto end =
                hi >= slots ? list.end()
                            : std::lower_bound(it, list.end(), static_cast<std::uint32_t>(hi << 8));
            for (; it != end; ++it) {
                const std::uint32_t p = *it;
                // The turn between the probe and stored directions, in 256ths; with R 16, a turn
                // of 200 falls in bin 200 * 16 >> 8 = 12.
                const int turn = (direction - static_cast<int>(p & 0xFF)) & 0xFF;
                std::uint16_t& v = votes[(p >> 8) * static_cast<std::size_t>(R) +
                                         static_cast<std::size_t>(turn * R >> 8)];
                if (v < UINT16_MAX) ++v;
            }
        }
        std::vector<Ranked>& mine = best[static_cast<std::size_t>(worker)];
        for (std::size_t s = lo; s < hi; ++s) {
            const StoredTemplate& e = m_entries[s];
            // Dead slots may still have postings and votes, but they never rank.
            if (!e.alive) continue;
            const std::uint16_t* v = votes.data() + s * static_cast<std::size_t>(R);
            int top = 0;
            // Each bin is summed with the next one, wrapping around, so a rotation near a bin
            // boundary still collects its votes in one sum.
            for (int r = 0; r < R; ++r) top = std::max(top, v[r] + (R > 1 ? v[(r + 1) % R] : 0));
            // Slots with no vote are left out. As an example of the score, top 30 over 160 edges
            // gives 30 / sqrt(160) ≈ 2.37, while a print with 10 edges counts as 40 and gives
            // 4.74.
            if (top == 0) continue;
            // Prints with many edges collect more chance votes; the square root keeps large
            // prints from crowding out small ones without favouring tiny ones.
            mine.push_back(
                {static_cast<float>(top / std::sqrt(std::max(40.0, static_cast<double>(e.edges)))),
                 static_cast<std::uint32_t>(s)});
        }
        auto byVotes = [](const Ranked& a, const Ranked& b) {
            return a.votes != b.votes ? a.votes > b.votes : a.slot < b.slot;
        };
        // Each worker keeps only its own best count. Since all workers use the same order, with
        // ties broken by slot, their union holds the overall best and the result does not depend
        // on the thread count.
        if (mine.size() > count) {
            std::nth_element(mine.begin(), mine.begin() + static_cast<std::ptrdiff_t>(count),
                             mine.end(), byVotes);
            mine.resize(count);
        }
    });
    std::vector<Ranked> all;
    for (auto& part : best) all.insert(all.end(), part.begin(), part.end());
    std::sort(all.begin(), all.end(), [](const Ranked& a, const Ranked& b) {
        return a.votes != b.votes ? a.votes > b.votes : a.slot < b.slot;
    });
    if (all.size() > count) all.resize(count);
    return all;
}

namespace {

// Heap bytes of a vector's buffer; each buffer also costs the allocator about 16 bytes.
template <typename T>
std::size_t heapBytes(const std::vector<T>& v) {
    return v.capacity() == 0 ? 0 : v.capacity() * sizeof(T) + 16;
}

}  // namespace

std::size_t Index::memoryBytes() const {
    // An estimate built from the vectors' capacities rather than their sizes, plus a per-buffer
    // allowance.
    std::size_t bytes = m_entries.capacity() * sizeof(StoredTemplate) +
                        m_postings.capacity() * sizeof(std::vector<std::uint32_t>);
    for (const StoredTemplate& e : m_entries) bytes += heapBytes(e.minutiae);
    for (const auto& list : m_postings) bytes += heapBytes(list);
    // Hash map nodes: key, value and about two pointers each.
    bytes += m_slotOf.size() * (sizeof(int) + sizeof(std::uint32_t) + 2 * sizeof(void*));
    return bytes;
}

std::vector<int> Index::rank(const FeatureSet& probe, std::size_t count) const {
    std::vector<int> ids;
    // Ids in preFilter order, best voted first; fewer than count come back when fewer slots got
    // votes.
    for (const Ranked& r : preFilter(probe, count)) ids.push_back(m_entries[r.slot].id);
    return ids;
}

float Index::threshold(float floor) const {
    if (m_slotOf.empty()) return floor;
    const double n = static_cast<double>(m_slotOf.size());
    // Spreads the allowed false identification rate over the n stored ids, and the impostor tail
    // parameters turn that per-comparison rate into a score. For example, rate 0.001 over 1000 ids
    // gives 1e-6, so the score is (impostorTailA + 6) / impostorTailB; ten times as many ids adds
    // 1 / impostorTailB.
    const double fmr = m_params.falseIdentificationRate / n;  // per comparison
    const double score = (m_params.impostorTailA - std::log10(fmr)) / m_params.impostorTailB;
    // Never below the caller's floor; an empty cache returns the floor itself.
    return std::max(floor, static_cast<float>(score));
}

IdentifyResult Index::identify(const FeatureSet& probe, float threshold) const {
    IdentifyResult result;
    if (m_slotOf.empty() || probe.minutiae.empty()) return result;
    const std::vector<Ranked> ranked =
        preFilter(probe, static_cast<std::size_t>(m_params.candidates));
    std::vector<float> scores(ranked.size(), 0.0f);
    // Workers take candidates from a shared counter, so uneven scoring times balance out, and each
    // writes only its own entries of scores.
    std::atomic<std::size_t> next{0};
    // One thread per 8 candidates, at most m_params.threads.
    const int threads = static_cast<int>(std::min<std::size_t>(
        static_cast<std::size_t>(m_params.threads), std::max<std::size_t>(1, ranked.size() / 8)));
    runOnThreads(threads, [&](int) {
        // Each thread begins its own session for the probe.
        const std::unique_ptr<IndexScorer::Session> session = m_scorer->begin(probe);
        for (std::size_t i = next++; i < ranked.size(); i = next++)
            scores[i] = session->score(m_scorer->prepare(m_entries[ranked[i].slot].features()));
    });
    result.compared = static_cast<int>(ranked.size());
    std::size_t bestIndex = 0;
    // The strict > keeps the first of equal scores, which is the one with more votes.
    for (std::size_t i = 0; i < scores.size(); ++i)
        if (scores[i] > scores[bestIndex]) bestIndex = i;
    if (!scores.empty()) {
        result.score = scores[bestIndex];
        // The best score is filled in even when it misses threshold; id is set only when it
        // reaches it.
        if (result.score >= threshold) result.id = m_entries[ranked[bestIndex].slot].id;
    }
    return result;
}

}  // namespace lumo::engine
