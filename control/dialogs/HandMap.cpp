/*
 * Locates each of the ten fingers on the hand picture by flood filling outward from a fixed seed
 * point per finger, keeping each result as a list of pixel positions. build must run on the
 * picture before region or fingerAt give anything but empty lists and 0. fingerAt answers a point
 * by searching those lists, so its cost grows with the region sizes.
 */
#include "control/dialogs/HandMap.h"

#include <algorithm>
#include <cstdlib>

namespace lumo::dialogs {

namespace {

// Seed points for fingers 1 to 10 in order, in the picture's pixel coordinates.
constexpr std::array<QPoint, HandMap::kFingerCount> kSeeds = {{
    {99, 113},
    {88, 53},
    {66, 48},
    {44, 42},
    {19, 48},
    {156, 113},
    {168, 55},
    {191, 49},
    {212, 44},
    {238, 46},
}};

// Shared empty region, returned by reference for a finger outside 1 to 10.
const std::vector<QPoint> kNoRegion;

}  // namespace

QPoint HandMap::seed(int finger) {
    // (-1, -1) lies outside any picture, so fill returns an empty region for it.
    if (finger < 1 || finger > kFingerCount) return {-1, -1};
    return kSeeds[size_t(finger - 1)];
}

std::vector<QPoint> HandMap::fill(const QImage& source, QPoint seed) {
    if (!source.rect().contains(seed)) return {};
    // Colours compare as red, green and blue only.
    const QImage picture = source.convertToFormat(QImage::Format_RGB32);
    const int width = picture.width();
    const int height = picture.height();
    // Masking off the top byte compares pixels by colour alone, whatever their alpha.
    auto rgb = [&picture](int x, int y) {
        return reinterpret_cast<const QRgb*>(picture.constScanLine(y))[x] & 0x00FFFFFFu;
    };
    const QRgb reference = rgb(seed.x(), seed.y());
    // The visited grid has a margin of five, as the fill has always had.
    std::vector<bool> visited(size_t(width + 5) * size_t(height + 5), false);
    auto mark = [&](int x, int y) { visited[size_t(y) * size_t(width + 5) + size_t(x)] = true; };
    auto seen = [&](int x, int y) { return visited[size_t(y) * size_t(width + 5) + size_t(x)]; };

    std::vector<QPoint> work;
    work.reserve(1024);
    work.push_back(seed);
    mark(seed.x(), seed.y());
    // The work list doubles as a queue with next as its head, so the fill runs breadth first over
    // the four neighbours of each point.
    size_t next = 0;
    auto consider = [&](int x, int y) {
        // Only exact matches of the seed's colour join the region.
        if (seen(x, y) || rgb(x, y) != reference) return;
        mark(x, y);
        work.push_back({x, y});
    };
    while (next < work.size()) {
        const QPoint p = work[next++];
        if (p.x() + 1 < width) consider(p.x() + 1, p.y());
        if (p.x() - 1 >= 0) consider(p.x() - 1, p.y());
        if (p.y() + 1 < height) consider(p.x(), p.y() + 1);
        if (p.y() - 1 >= 0) consider(p.x(), p.y() - 1);
        if (work.size() > kWorkListTrim) {
            // Points already taken leave the list (and so the region) for good.
            work.erase(work.begin(), work.begin() + std::ptrdiff_t(next));
            next = 0;
        }
    }
    return work;
}

void HandMap::build(const QImage& picture) {
    for (int n = 1; n <= kFingerCount; ++n) {
        m_regions[size_t(n - 1)].clear();
        m_regions[size_t(n - 1)] = fill(picture, seed(n));
    }
}

const std::vector<QPoint>& HandMap::region(int finger) const {
    if (finger < 1 || finger > kFingerCount) return kNoRegion;
    return m_regions[size_t(finger - 1)];
}

int HandMap::fingerAt(QPoint point) const {
    struct FingerDistance {
        int distance;
        int finger;
    };
    std::vector<FingerDistance> candidates;
    for (int n = 1; n <= kFingerCount; ++n) {
        const int d = std::abs(seed(n).x() - point.x());
        if (d < 1000) candidates.push_back({d, n});
    }
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const FingerDistance& a, const FingerDistance& b) { return a.distance < b.distance; });
    int found = 0;
    // found is overwritten on each hit. When several regions hold the point, the one whose seed
    // has the largest x distance wins; with no hit, 0 comes back.
    for (const FingerDistance& c : candidates) {
        const std::vector<QPoint>& r = m_regions[size_t(c.finger - 1)];
        if (std::find(r.begin(), r.end(), point) != r.end()) found = c.finger;
    }
    return found;
}

}  // namespace lumo::dialogs
