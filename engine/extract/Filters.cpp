#include <algorithm>

#include "engine/extract/Stages.h"

namespace lumo::engine {

// Labels connected regions of cells equal to `value` (8- or 4-connected); returns labels
// (-1 for other cells) and the size of each region. Regions are numbered in raster order of
// their first cell. The queue holds positions, not indices, so that no cell costs a division.
std::vector<int> labelRegions(const BytePlane& grid, std::uint8_t value, bool eight,
                              std::vector<int>& sizes) {
    const int w = grid.width, h = grid.height;
    std::vector<int> labels(grid.data.size(), -1);
    struct Cell {
        int x, y;
    };
    std::vector<Cell> queue;
    for (int sy = 0; sy < h; ++sy)
        for (int sx = 0; sx < w; ++sx) {
            const std::size_t start = static_cast<std::size_t>(sy) * w + sx;
            if (grid.data[start] != value || labels[start] >= 0) continue;
            const int id = static_cast<int>(sizes.size());
            labels[start] = id;
            queue.clear();
            queue.push_back({sx, sy});
            for (std::size_t head = 0; head < queue.size(); ++head) {
                const Cell c = queue[head];
                auto visit = [&](int nx, int ny) {
                    const std::size_t j = static_cast<std::size_t>(ny) * w + nx;
                    if (grid.data[j] == value && labels[j] < 0) {
                        labels[j] = id;
                        queue.push_back({nx, ny});
                    }
                };
                const bool left = c.x > 0, right = c.x + 1 < w, up = c.y > 0, down = c.y + 1 < h;
                if (up) visit(c.x, c.y - 1);
                if (left) visit(c.x - 1, c.y);
                if (right) visit(c.x + 1, c.y);
                if (down) visit(c.x, c.y + 1);
                if (eight) {
                    if (up && left) visit(c.x - 1, c.y - 1);
                    if (up && right) visit(c.x + 1, c.y - 1);
                    if (down && left) visit(c.x - 1, c.y + 1);
                    if (down && right) visit(c.x + 1, c.y + 1);
                }
            }
            sizes.push_back(static_cast<int>(queue.size()));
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
