/*
 * Estimates a ridge period for every pixel. Each block whose centre lies in the print gets a grey
 * profile across the ridges, averaged over a band along them. Its period is the lag of the first
 * strong autocorrelation peak, refined by a parabola. Blocks without a period are filled from
 * measured neighbours, box-smoothed, clamped and interpolated bilinearly between block centres.
 */
#include <algorithm>
#include <cmath>

#include "engine/extract/Stages.h"

namespace lumo::engine {
namespace {

// Period of one block, or 0 when the profile shows no clear repetition.
float blockPeriod(const FloatPlane& img, const OrientationField& orientation, int cx, int cy,
                  const FrequencyParams& p) {
    const float theta = orientation.angle.at(cx, cy);
    const float ux = std::cos(theta), uy = std::sin(theta);
    const float nx = -uy, ny = ux;
    const int n = 2 * p.across + 1;
    // The bins are fixed arrays, so n = 2 * across + 1 must stay at most 96; the default across of
    // 22 gives 45 bins.
    float sum[96] = {}, count[96] = {};
    const int r = std::max(p.across, p.along) + 1;
    const int binShift = 2 * r + 1;
    for (int dy = -r; dy <= r; ++dy) {
        const int y = cy + dy;
        if (y < 0 || y >= img.height) continue;
        // Only a band of the window lies within `along` of the centre line: its columns, one
        // wider on each side so that the exact test below decides the edge pixels.
        int dxFirst = -r, dxLast = r;
        if (std::fabs(ux) > 1e-3f) {
            // Solves |dx * ux + dy * uy| <= along for dx; the bounds swap when ux is negative,
            // hence min and max. With ux near 0, the whole row is scanned and the test below
            // decides.
            const float a = (-p.along - dy * uy) / ux, b = (p.along - dy * uy) / ux;
            dxFirst = std::max(dxFirst, static_cast<int>(std::floor(std::min(a, b))) - 1);
            dxLast = std::min(dxLast, static_cast<int>(std::ceil(std::max(a, b))) + 1);
        }
        for (int dx = dxFirst; dx <= dxLast; ++dx) {
            const int x = cx + dx;
            if (x < 0 || x >= img.width) continue;
            const float s = dx * ux + dy * uy;
            if (std::fabs(s) > p.along) continue;
            // Rounded inline, positive after the shift (|offset| <= r * sqrt 2): a library call
            // per pixel costs more.
            const int bin =
                static_cast<int>(dx * nx + dy * ny + binShift + 0.5f) - binShift + p.across;
            if (bin < 0 || bin >= n) continue;
            sum[bin] += img.at(x, y);
            count[bin] += 1;
        }
    }
    float profile[96];
    float mean = 0;
    int used = 0;
    for (int i = 0; i < n; ++i) {
        profile[i] = count[i] > 0 ? sum[i] / count[i] : 0.0f;
        mean += profile[i];
        used += count[i] > 0;
    }
    // With 45 bins and 0.75, at least 33 bins (33.75 truncated) must hold pixels.
    if (used < static_cast<int>(static_cast<float>(n) * p.minProfileCoverage)) return 0.0f;
    mean /= n;
    for (int i = 0; i < n; ++i) profile[i] -= mean;
    auto corr = [&](int lag) {
        float s = 0;
        for (int i = 0; i + lag < n; ++i) s += profile[i] * profile[i + lag];
        // Dividing by the overlap n - lag keeps long lags, which sum fewer products, comparable
        // with short ones.
        return s / (n - lag);
    };
    const float r0 = corr(0);
    if (r0 <= 1e-6f) return 0.0f;
    // Defaults give lags 5..15. hi stays at most n - 2 so lag hi + 1 still overlaps, and rs holds
    // lo - 1..hi + 1 so every candidate has both neighbours.
    const int lo = static_cast<int>(std::floor(p.minPeriod)),
              hi = std::min(n - 2, static_cast<int>(std::ceil(p.maxPeriod)));
    int best = -1;
    float bestValue = -1e9f;
    std::vector<float> rs(static_cast<std::size_t>(hi + 2));
    for (int lag = lo - 1; lag <= hi + 1; ++lag) rs[lag] = corr(lag);
    // bestValue is the highest local peak; the next loop takes the first peak reaching
    // firstPeakShare of it. For example, peaks of 0.50 at lag 9 and 0.55 at lag 14 set a bar of
    // 0.44, so lag 9 wins.
    for (int lag = lo; lag <= hi; ++lag)
        if (rs[lag] >= rs[lag - 1] && rs[lag] >= rs[lag + 1] && rs[lag] > bestValue)
            bestValue = rs[lag];
    // Multiples of the period peak about as high as the period itself: take the first clear peak.
    for (int lag = lo; lag <= hi && best < 0; ++lag)
        if (rs[lag] >= rs[lag - 1] && rs[lag] >= rs[lag + 1] &&
            rs[lag] >= p.firstPeakShare * bestValue)
            best = lag;
    if (best < 0 || bestValue < p.minPeak * r0) return 0.0f;
    const float a = rs[best - 1], b = rs[best], c = rs[best + 1];
    // This is the vertex of the parabola through the three lags. With a = 0.3, b = 0.5 and c =
    // 0.4, the shift is 0.17, so lag 9 becomes 9.17.
    const float denom = a - 2 * b + c;
    const float shift =
        std::fabs(denom) > 1e-9f ? std::clamp(0.5f * (a - c) / denom, -0.5f, 0.5f) : 0.0f;
    return best + shift;
}

}  // namespace

FloatPlane ridgePeriod(const FloatPlane& img, const OrientationField& orientation, const Mask& mask,
                       const FrequencyParams& p) {
    const int bs = p.blockSize;
    // Rounded up, so a partial last block exists; its centre is clipped into the image below.
    const int bw = (img.width + bs - 1) / bs, bh = (img.height + bs - 1) / bs;
    FloatPlane blocks(bw, bh, 0.0f);
    bool any = false;
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            const int cx = std::min(img.width - 1, bx * bs + bs / 2),
                      cy = std::min(img.height - 1, by * bs + bs / 2);
            if (!mask.at(cx, cy)) continue;
            const float period = blockPeriod(img, orientation, cx, cy, p);
            if (period >= p.minPeriod && period <= p.maxPeriod) {
                blocks.at(bx, by) = period;
                any = true;
            }
        }
    if (!any) return FloatPlane(img.width, img.height, p.defaultPeriod);

    // Blocks without a clear period take the mean of measured neighbours, growing outwards.
    for (bool changed = true; changed;) {
        changed = false;
        // Writes go to a copy, so each pass grows the filled area by one ring from values already
        // present; the loop ends once a pass fills nothing.
        FloatPlane next = blocks;
        for (int y = 0; y < bh; ++y)
            for (int x = 0; x < bw; ++x) {
                if (blocks.at(x, y) > 0) continue;
                float s = 0;
                int k = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (blocks.contains(x + dx, y + dy) && blocks.at(x + dx, y + dy) > 0) {
                            s += blocks.at(x + dx, y + dy);
                            ++k;
                        }
                if (k > 0) {
                    next.at(x, y) = s / k;
                    changed = true;
                }
            }
        blocks = std::move(next);
    }
    FloatPlane smooth(bw, bh);
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x) {
            float s = 0;
            // k counts neighbours inside the grid: 4 at a corner, 6 on an edge and 9 inside.
            int k = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (blocks.contains(x + dx, y + dy)) {
                        s += blocks.at(x + dx, y + dy);
                        ++k;
                    }
            smooth.at(x, y) = std::clamp(s / k, p.minPeriod, p.maxPeriod);
        }
    // Bilinear between block centres.
    FloatPlane out(img.width, img.height);
    for (int y = 0; y < img.height; ++y) {
        // Block centres sit at whole numbers: with blockSize 16, y = 20 gives 0.75, weighting
        // block row 1 by 0.75 and row 0 by 0.25. Pixels beyond the outer centres take the edge
        // blocks' values.
        const float fy = std::clamp((y - bs / 2.0f) / bs, 0.0f, bh - 1.0f);
        const int y0 = std::min(static_cast<int>(fy), bh - 1), y1 = std::min(y0 + 1, bh - 1);
        const float wy = fy - y0;
        for (int x = 0; x < img.width; ++x) {
            const float fx = std::clamp((x - bs / 2.0f) / bs, 0.0f, bw - 1.0f);
            const int x0 = std::min(static_cast<int>(fx), bw - 1), x1 = std::min(x0 + 1, bw - 1);
            const float wx = fx - x0;
            out.at(x, y) = (1 - wy) * ((1 - wx) * smooth.at(x0, y0) + wx * smooth.at(x1, y0)) +
                           wy * ((1 - wx) * smooth.at(x0, y1) + wx * smooth.at(x1, y1));
        }
    }
    return out;
}

}  // namespace lumo::engine
