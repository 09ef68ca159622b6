#include <algorithm>

#include "engine/extract/Stages.h"

namespace lumo::engine {

// Labels connected regions of cells equal to `value` (8- or 4-connected); returns labels
// (-1 for other cells) and the size of each region. Regions are numbered in raster order of
// their first cell. Works on runs of equal cells along the rows: runs that touch a run of the
// row above are joined (union-find), so each cell is read once and written once.
std::vector<int> labelRegions(const BytePlane& grid, std::uint8_t value, bool eight,
                              std::vector<int>& sizes) {
    const int w = grid.width, h = grid.height;
    struct Run {
        int y, x0, x1;  // cells x0 .. x1 of row y
    };
    std::vector<Run> runs;
    std::vector<int> parent;
    auto find = [&](int r) {
        while (parent[static_cast<std::size_t>(r)] != r) {
            int& up = parent[static_cast<std::size_t>(r)];
            up = parent[static_cast<std::size_t>(up)];
            r = up;
        }
        return r;
    };
    // Runs that touch share a column (4-connected) or reach one column further (8-connected).
    const int reach = eight ? 1 : 0;
    std::size_t above = 0, aboveEnd = 0;  // the runs of the row above
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = grid.data.data() + static_cast<std::size_t>(y) * w;
        const std::size_t rowStart = runs.size();
        for (int x = 0; x < w;) {
            if (row[x] != value) {
                ++x;
                continue;
            }
            const int x0 = x;
            while (x < w && row[x] == value) ++x;
            const int id = static_cast<int>(runs.size());
            runs.push_back({y, x0, x - 1});
            parent.push_back(id);
            while (above < aboveEnd && runs[above].x1 + reach < x0) ++above;
            for (std::size_t a = above; a < aboveEnd && runs[a].x0 <= x - 1 + reach; ++a) {
                const int ra = find(static_cast<int>(a)), rb = find(id);
                // The earlier run stays the root, so a region's root is its first run.
                if (ra < rb)
                    parent[static_cast<std::size_t>(rb)] = ra;
                else if (rb < ra)
                    parent[static_cast<std::size_t>(ra)] = rb;
            }
            // `above` stays put: the last run above that touched this one may touch the next.
        }
        above = rowStart;
        aboveEnd = runs.size();
    }
    std::vector<int> labels(grid.data.size(), -1);
    std::vector<int> regionOfRoot(runs.size(), -1);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const int root = find(static_cast<int>(r));
        int& region = regionOfRoot[static_cast<std::size_t>(root)];
        if (region < 0) {
            region = static_cast<int>(sizes.size());
            sizes.push_back(0);
        }
        const Run& run = runs[r];
        sizes[static_cast<std::size_t>(region)] += run.x1 - run.x0 + 1;
        std::fill_n(&labels[static_cast<std::size_t>(run.y) * w + run.x0], run.x1 - run.x0 + 1,
                    region);
    }
    return labels;
}

FloatPlane boxMean(const FloatPlane& in, int radius) {
    // Running sums: along each row, then down the columns a row at a time (cache friendly).
    // Two rows are summed side by side: each row's sum is one long chain of dependent
    // additions, and two chains keep the adder busy.
    const int w = in.width, h = in.height;
    FloatPlane tmp(w, h), out(w, h);
    std::vector<double> prefix0(static_cast<std::size_t>(w) + 1),
        prefix1(static_cast<std::size_t>(w) + 1);
    // Along a row the window is whole between `first` and `last`; there every mean divides by
    // the same count, which lets that loop run in vector registers.
    const int first = std::min(radius, w), last = std::max(first, w - radius);
    auto rowMeans = [&](const std::vector<double>& prefix, float* o) {
        auto mean = [&](int x) {
            const int a = std::max(0, x - radius), b = std::min(w - 1, x + radius);
            return static_cast<float>((prefix[b + 1] - prefix[a]) / (b - a + 1));
        };
        for (int x = 0; x < first; ++x) o[x] = mean(x);
        const double span = 2 * radius + 1;
        const double* p = prefix.data();
        for (int x = first; x < last; ++x)
            o[x] = static_cast<float>((p[x + radius + 1] - p[x - radius]) / span);
        for (int x = last; x < w; ++x) o[x] = mean(x);
    };
    int y = 0;
    for (; y + 1 < h; y += 2) {
        const float* row0 = &in.data[static_cast<std::size_t>(y) * w];
        const float* row1 = row0 + w;
        prefix0[0] = prefix1[0] = 0.0;
        for (int x = 0; x < w; ++x) {
            prefix0[x + 1] = prefix0[x] + row0[x];
            prefix1[x + 1] = prefix1[x] + row1[x];
        }
        rowMeans(prefix0, &tmp.data[static_cast<std::size_t>(y) * w]);
        rowMeans(prefix1, &tmp.data[static_cast<std::size_t>(y + 1) * w]);
    }
    if (y < h) {
        const float* row = &in.data[static_cast<std::size_t>(y) * w];
        prefix0[0] = 0.0;
        for (int x = 0; x < w; ++x) prefix0[x + 1] = prefix0[x] + row[x];
        rowMeans(prefix0, &tmp.data[static_cast<std::size_t>(y) * w]);
    }
    std::vector<double> column(static_cast<std::size_t>(w), 0.0);
    auto addRow = [&](int y, double sign) {
        const float* row = &tmp.data[static_cast<std::size_t>(y) * w];
        for (int x = 0; x < w; ++x) column[x] += sign * row[x];
    };
    for (int y = 0; y < std::min(h, radius); ++y) addRow(y, 1.0);
    for (int y = 0; y < h; ++y) {
        if (y + radius < h) addRow(y + radius, 1.0);
        if (y - radius - 1 >= 0) addRow(y - radius - 1, -1.0);
        const int count = std::min(h - 1, y + radius) - std::max(0, y - radius) + 1;
        const double scale = 1.0 / count;
        float* o = &out.data[static_cast<std::size_t>(y) * w];
        for (int x = 0; x < w; ++x) o[x] = static_cast<float>(column[x] * scale);
    }
    return out;
}

FloatPlane distanceToBackground(const Mask& mask) {
    // Two-pass chamfer (3-4) distance; the image edge counts as background, so the passes run
    // on a copy framed by one pixel of background and need no bounds checks.
    const int w = mask.width, h = mask.height, pw = w + 2;
    const float big = 1e9f;
    std::vector<float> framed(static_cast<std::size_t>(pw) * (h + 2), 0.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            framed[static_cast<std::size_t>(y + 1) * pw + x + 1] = mask.at(x, y) ? big : 0.0f;
    const std::ptrdiff_t up = -pw;
    for (int y = 1; y <= h; ++y) {
        float* v = &framed[static_cast<std::size_t>(y) * pw + 1];
        for (int x = 0; x < w; ++x, ++v) {
            if (*v == 0.0f) continue;
            const float side = std::min(v[-1], v[up]) + 3;
            const float corner = std::min(v[up - 1], v[up + 1]) + 4;
            *v = std::min(*v, std::min(side, corner));
        }
    }
    for (int y = h; y >= 1; --y) {
        float* v = &framed[static_cast<std::size_t>(y) * pw + w];
        for (int x = w - 1; x >= 0; --x, --v) {
            if (*v == 0.0f) continue;
            const float side = std::min(v[1], v[pw]) + 3;
            const float corner = std::min(v[pw + 1], v[pw - 1]) + 4;
            *v = std::min(*v, std::min(side, corner));
        }
    }
    FloatPlane d(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            d.at(x, y) = framed[static_cast<std::size_t>(y + 1) * pw + x + 1] / 3.0f;
    return d;
}

}  // namespace lumo::engine
