/*
 * Tests the extraction stages one at a time and then the fast helpers they rely on. Synthetic
 * stripe images go through the stages in pipeline order, because each stage takes earlier outputs:
 * normalised contrast, then orientation, mask, period, enhancement, binarisation, thinning and
 * minutiae. Results are checked at the image centre, away from the border. The second half
 * compares boxMean, labelRegions and distanceToBackground with slow brute-force definitions on
 * random planes of awkward shapes. A seeded linear congruential generator drives those planes, so
 * every run sees the same data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/extract/Stages.h"

using namespace lumo::engine;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Straight ridges at `angle` (image coordinates) with the given period; ridges dark.
GrayImage stripes(int size, float angle, float period) {
    // The third field is the resolution (500 dpi), as in the other GrayImage literals here. Pixels
    // stay within 28..228, so the cast to a byte never wraps.
    GrayImage img{size, size, 500,
                  std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size)};
    // (nx, ny) is the unit normal to the ridges, so the cosine changes only across them. For
    // example, angle 0 gives the normal (0, 1): each pixel then depends only on y, and the ridges
    // run along x.
    const float nx = -std::sin(angle), ny = std::cos(angle);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            img.pixels[static_cast<std::size_t>(y) * size + x] = static_cast<std::uint8_t>(
                128 + 100 * std::cos(2 * kPi * (x * nx + y * ny) / period));
    return img;
}

// Ridge orientations are axial, since a and a + pi describe the same line. The difference is
// therefore taken modulo pi and folded into 0..pi/2. Example: 0.1 and 3.1 differ by 3.0, and
// min(3.0, pi - 3.0) gives about 0.142.
float axisDistance(float a, float b) {
    float d = std::fmod(std::fabs(a - b), kPi);
    return std::min(d, kPi - d);
}

}  // namespace

TEST(Stages, OrientationAndPeriodOfStraightRidges) {
    const ExtractParams p;
    // Angle 2.4 lies beyond pi/2, so the fold in axisDistance is exercised. Periods of 7 to 13
    // pixels span the typical range at 500 dpi.
    for (const float angle : {0.0f, 0.5f, 1.2f, 2.4f}) {
        for (const float period : {7.0f, 10.0f, 13.0f}) {
            SCOPED_TRACE("angle " + std::to_string(angle) + " period " + std::to_string(period));
            const GrayImage img = stripes(128, angle, period);
            const FloatPlane n = normalizeContrast(img, p.contrast);
            const OrientationField o = orientationField(n, p.orientation);
            EXPECT_LT(axisDistance(o.angle.at(64, 64), angle), 0.05f);
            EXPECT_GT(o.coherence.at(64, 64), 0.9f);
            const Mask mask = segment(img, o, p.segmentation);
            EXPECT_EQ(mask.at(64, 64), 1);
            const FloatPlane period2 = ridgePeriod(n, o, mask, p.frequency);
            // The measured ridge period must lie within 0.6 pixels of the drawn one.
            EXPECT_NEAR(period2.at(64, 64), period, 0.6f);
        }
    }
}

// The bar is 30 columns wide (x 5..34) and 6 rows tall (y 7..12). A correct skeleton has at most
// one pixel in each column. At least 20 pixels must remain, which allows the line ends to shrink.
TEST(Stages, ThinningGivesOnePixelLines) {
    BytePlane bar(40, 20);
    for (int y = 7; y < 13; ++y)
        for (int x = 5; x < 35; ++x) bar.at(x, y) = 1;
    const BytePlane skeleton = thin(bar);
    int pixels = 0;
    for (int x = 0; x < 40; ++x) {
        int column = 0;
        for (int y = 0; y < 20; ++y) column += skeleton.at(x, y);
        EXPECT_LE(column, 1) << "column " << x;
        pixels += column;
    }
    EXPECT_GE(pixels, 20);
}

// Straight parallel stripes contain no ridge endings or bifurcations, so any minutia the full
// pipeline reports is false and must be removed by the filter.
TEST(Stages, StraightRidgesHaveNoMinutiaeInside) {
    const ExtractParams p;
    const GrayImage img = stripes(160, 0.7f, 9.0f);
    const FloatPlane n = normalizeContrast(img, p.contrast);
    const OrientationField o = orientationField(n, p.orientation);
    const Mask mask = segment(img, o, p.segmentation);
    const FloatPlane d = distanceToBackground(mask);
    const FloatPlane period = ridgePeriod(n, o, mask, p.frequency);
    const BytePlane skeleton =
        thin(binarize(enhance(n, o, period, mask, p.enhance), mask, p.binarize));
    const auto minutiae =
        removeFalseMinutiae(detectMinutiae(skeleton, o, d, p.minutiae), o, d, p.filter);
    EXPECT_TRUE(minutiae.empty()) << minutiae.size();
}

// With no background inside the mask, only the image edge counts. It acts as background one step
// outside, so the centre (10, 10) is 11 steps from x = -1, and the edge cell (0, 10) is 1 step
// away.
TEST(Stages, DistanceToBackgroundCountsTheImageEdge) {
    Mask mask(21, 21, 1);
    const FloatPlane d = distanceToBackground(mask);
    EXPECT_NEAR(d.at(10, 10), 11.0f, 0.5f);
    EXPECT_NEAR(d.at(0, 10), 1.0f, 0.1f);
}

namespace {

// The fast helpers against their definitions, on random planes of awkward shapes: one row or
// column, windows wider than the plane, odd sizes.
struct Shape {
    int w, h, radius;
};
// The shapes include a single cell, a single column, a single row, and windows wider than the
// plane (5 x 7 with radius 9).
constexpr Shape kShapes[] = {{1, 1, 1}, {1, 9, 2},   {9, 1, 2},   {7, 5, 3},  {5, 7, 9},
                             {2, 3, 1}, {16, 11, 4}, {31, 17, 2}, {40, 40, 6}};

// This is a 32-bit linear congruential step that wraps modulo 2^32. It returns the top 24 bits,
// because the low bits of such a generator repeat with short periods.
std::uint32_t nextRandom(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

BytePlane randomBytes(int w, int h, std::uint32_t seed, int percentOnes) {
    BytePlane p(w, h);
    // Each cell is 1 with a probability of about percentOnes percent. The seed is copied, so the
    // same arguments always give the same plane.
    for (auto& v : p.data) v = static_cast<int>(nextRandom(seed) % 100) < percentOnes;
    return p;
}

// Regions by repeated relabelling to the smallest neighbour's first cell: slow and plainly
// right. Returns each cell's region as the raster index of its first cell (-1 for others).
std::vector<int> referenceRegions(const BytePlane& grid, std::uint8_t value, bool eight) {
    // Each cell with the wanted value starts labelled with its own raster index. All other cells
    // stay -1 and are never joined.
    std::vector<int> root(grid.data.size(), -1);
    for (std::size_t i = 0; i < root.size(); ++i)
        if (grid.data[i] == value) root[i] = static_cast<int>(i);
    // Every sweep lowers each label to the smallest label among its neighbours and repeats until
    // nothing changes. Each region then carries the minimum raster index it contains, which is its
    // first cell in raster order.
    for (bool changed = true; changed;) {
        changed = false;
        for (int y = 0; y < grid.height; ++y)
            for (int x = 0; x < grid.width; ++x) {
                int& r = root[static_cast<std::size_t>(y) * grid.width + x];
                if (r < 0) continue;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        // Four-connectivity skips the diagonal neighbours.
                        if (!eight && dx != 0 && dy != 0) continue;
                        if (!grid.contains(x + dx, y + dy)) continue;
                        const int n = root[static_cast<std::size_t>(y + dy) * grid.width + x + dx];
                        if (n >= 0 && n < r) {
                            r = n;
                            changed = true;
                        }
                    }
            }
    }
    return root;
}

}  // namespace

// The reference averages only the window cells that fall inside the plane, so near an edge the
// divisor shrinks. For a 1 x 1 plane at radius 1, the mean is the single cell itself.
TEST(Stages, BoxMeanIsTheMeanOfTheWindowInsideThePlane) {
    std::uint32_t seed = 7;
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h) + " radius " +
                     std::to_string(s.radius));
        FloatPlane in(s.w, s.h);
        // The values run from -100 to 99.9 in steps of 0.1, so the sums include negatives.
        for (float& v : in.data) v = static_cast<float>(nextRandom(seed) % 2000) / 10.0f - 100.0f;
        const FloatPlane out = boxMean(in, s.radius);
        ASSERT_EQ(out.width, s.w);
        ASSERT_EQ(out.height, s.h);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                double sum = 0;
                int count = 0;
                for (int v = y - s.radius; v <= y + s.radius; ++v)
                    for (int u = x - s.radius; u <= x + s.radius; ++u)
                        if (in.contains(u, v)) {
                            sum += in.at(u, v);
                            ++count;
                        }
                // A tolerance of 1e-3 absorbs float rounding in boxMean's running sums.
                EXPECT_NEAR(out.at(x, y), sum / count, 1e-3) << "at " << x << ", " << y;
            }
    }
}

// labelRegions must number regions 0, 1, ... in the raster order of their first cells, with sizes
// holding each region's cell count. Cells of the other value get -1. Both values are labelled, so
// the complementary pattern is tested as well.
TEST(Stages, RegionsAreConnectedCellsNumberedInRasterOrder) {
    for (const Shape& s : kShapes)
        for (const bool eight : {true, false})
            for (const int ones : {20, 50, 80}) {
                SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h) +
                             (eight ? " eight" : " four") + ", ones " + std::to_string(ones));
                const BytePlane grid =
                    randomBytes(s.w, s.h, static_cast<std::uint32_t>(s.w * 131 + s.h + ones), ones);
                for (const std::uint8_t value : {std::uint8_t{0}, std::uint8_t{1}}) {
                    std::vector<int> sizes;
                    const std::vector<int> labels = labelRegions(grid, value, eight, sizes);
                    const std::vector<int> root = referenceRegions(grid, value, eight);
                    // The k-th distinct root in raster order is region k.
                    std::vector<int> regionOfRoot(root.size(), -1), expectedSizes;
                    for (std::size_t i = 0; i < root.size(); ++i) {
                        if (root[i] < 0) {
                            EXPECT_EQ(labels[i], -1);
                            continue;
                        }
                        // Cells are visited in raster order and a root is its region's first cell.
                        // A root therefore receives its region number the first time it is met,
                        // which matches the required numbering.
                        int& region = regionOfRoot[static_cast<std::size_t>(root[i])];
                        if (region < 0) {
                            region = static_cast<int>(expectedSizes.size());
                            expectedSizes.push_back(0);
                        }
                        ++expectedSizes[static_cast<std::size_t>(region)];
                        EXPECT_EQ(labels[i], region) << "cell " << i;
                    }
                    EXPECT_EQ(sizes, expectedSizes);
                }
            }
}

// The expected distance is the 3-4 chamfer length to the nearest background cell, divided by 3.
// For example, a diagonal step of (1, 1) gives 4/3, and (2, 1) gives 4 + 3 = 7, so 7/3.
TEST(Stages, DistanceToBackgroundIsTheShortestChamferPath) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        // With 85 % ones the background is sparse, so many cells are nearest to the ring outside
        // the plane.
        const Mask mask = randomBytes(s.w, s.h, static_cast<std::uint32_t>(s.w * 17 + s.h * 3), 85);
        const FloatPlane d = distanceToBackground(mask);
        // Steps of 3 (side) and 4 (corner) from the nearest background cell; outside the
        // plane counts as background one step away.
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                float best = mask.at(x, y) ? 1e9f : 0.0f;
                if (mask.at(x, y))
                    for (int v = -1; v <= s.h; ++v)
                        for (int u = -1; u <= s.w; ++u) {
                            // The loops also cover the ring at -1 and at w or h. Those cells fail
                            // contains(), so they count as background; only foreground cells
                            // inside the plane are skipped.
                            if (mask.contains(u, v) && mask.at(u, v)) continue;
                            const int dx = std::abs(u - x), dy = std::abs(v - y);
                            best = std::min(best, static_cast<float>(
                                                      4 * std::min(dx, dy) +
                                                      3 * (std::max(dx, dy) - std::min(dx, dy))));
                        }
                // Both values are whole chamfer lengths divided by 3, so a float-equality check
                // suffices.
                EXPECT_FLOAT_EQ(d.at(x, y), best / 3.0f) << "at " << x << ", " << y;
            }
    }
}
