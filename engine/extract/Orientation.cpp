#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/extract/Stages.h"

namespace lumo::engine {
namespace {

// atan2 to within 2e-6 radians, twice as fast as the library's on random vectors (faster still
// on a field's neighbouring pixels, whose octants repeat); the field needs one per pixel. Odd
// minimax polynomial of atan on [0, 1], then the octant.
float fastAtan2(float y, float x) {
    constexpr float pi = std::numbers::pi_v<float>;
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float big = std::max(ax, ay);
    if (big == 0.0f) return 0.0f;
    const float z = std::min(ax, ay) / big;
    const float z2 = z * z;
    float a =
        z *
        (0.99997726f +
         z2 * (-0.33262347f +
               z2 * (0.19354346f + z2 * (-0.11643287f + z2 * (0.05265332f + z2 * -0.01172120f)))));
    if (ay > ax) a = pi / 2 - a;
    if (x < 0) a = pi - a;
    return y < 0 ? -a : a;
}

}  // namespace

OrientationField orientationField(const FloatPlane& normalized, const OrientationParams& params) {
    // Pores, specks and dotted ridges disturb gradients; ridges survive a light blur.
    FloatPlane img = normalized;
    for (int pass = 0; pass < params.preSmoothPasses; ++pass) img = boxMean(img, 1);
    const int w = img.width, h = img.height;
    // The tensor is summed over 2 x 2 cells: orientation changes slowly at that scale, and the
    // smoothing that follows costs a quarter.
    const int hw = (w + 1) / 2, hh = (h + 1) / 2;
    FloatPlane a(hw, hh), b(hw, hh), c(hw, hh);
    for (int y = 0; y < h; ++y) {
        // Rows above and below, clamped at the image edge.
        const float* up = &img.data[static_cast<std::size_t>(y > 0 ? y - 1 : 0) * w];
        const float* mid = &img.data[static_cast<std::size_t>(y) * w];
        const float* down = &img.data[static_cast<std::size_t>(y + 1 < h ? y + 1 : y) * w];
        for (int x = 0; x < w; ++x) {
            const int l = x > 0 ? x - 1 : 0, r = x + 1 < w ? x + 1 : x;
            const float gx = (up[r] + 2 * mid[r] + down[r]) - (up[l] + 2 * mid[l] + down[l]);
            const float gy = (down[l] + 2 * down[x] + down[r]) - (up[l] + 2 * up[x] + up[r]);
            const std::size_t i = static_cast<std::size_t>(y / 2) * hw + x / 2;
            a.data[i] += gx * gx - gy * gy;
            b.data[i] += 2 * gx * gy;
            c.data[i] += gx * gx + gy * gy;
        }
    }
    const auto half = [](int r) { return std::max(1, (r + 1) / 2); };
    const FloatPlane A = boxMean(a, half(params.tensorRadius));
    const FloatPlane B = boxMean(b, half(params.tensorRadius));
    const FloatPlane C = boxMean(c, half(params.tensorRadius));
    FloatPlane coherence(hw, hh);
    for (std::size_t i = 0; i < A.data.size(); ++i)
        coherence.data[i] =
            C.data[i] > 1e-6f ? std::sqrt(A.data[i] * A.data[i] + B.data[i] * B.data[i]) / C.data[i]
                              : 0.0f;
    // The doubled-angle vectors keep their strength as weight: clear flow dominates noise.
    // Clear flow keeps the tight smoothing (curvature near cores and deltas survives); noisy
    // flow borrows from the wide one.
    const FloatPlane A2 = boxMean(A, half(params.smoothRadius));
    const FloatPlane B2 = boxMean(B, half(params.smoothRadius));
    const FloatPlane A3 = boxMean(A2, half(params.wideSmoothRadius));
    const FloatPlane B3 = boxMean(B2, half(params.wideSmoothRadius));
    const float span = std::max(1e-3f, params.clearCoherence - params.noisyCoherence);
    FloatPlane vx(hw, hh), vy(hw, hh);
    for (std::size_t i = 0; i < A2.data.size(); ++i) {
        const float wt = std::clamp((coherence.data[i] - params.noisyCoherence) / span, 0.0f, 1.0f);
        const float n2 = std::sqrt(A2.data[i] * A2.data[i] + B2.data[i] * B2.data[i]) + 1e-9f;
        const float n3 = std::sqrt(A3.data[i] * A3.data[i] + B3.data[i] * B3.data[i]) + 1e-9f;
        vx.data[i] = wt * A2.data[i] / n2 + (1 - wt) * A3.data[i] / n3;
        vy.data[i] = wt * B2.data[i] / n2 + (1 - wt) * B3.data[i] / n3;
    }
    // Back to every pixel: vectors and coherence interpolated between cell centres. The
    // columns' cells and weights are the same on every row: worked out once.
    constexpr float pi = std::numbers::pi_v<float>;
    OrientationField field{FloatPlane(w, h), FloatPlane(w, h)};
    std::vector<int> x0s(static_cast<std::size_t>(w)), x1s(x0s.size());
    std::vector<float> txs(x0s.size());
    for (int x = 0; x < w; ++x) {
        const float fx = std::clamp((x - 0.5f) * 0.5f, 0.0f, hw - 1.0f);
        x0s[x] = static_cast<int>(fx);
        x1s[x] = std::min(x0s[x] + 1, hw - 1);
        txs[x] = fx - x0s[x];
    }
    for (int y = 0; y < h; ++y) {
        const float fy = std::clamp((y - 0.5f) * 0.5f, 0.0f, hh - 1.0f);
        const int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, hh - 1);
        const float ty = fy - y0;
        const std::size_t row0 = static_cast<std::size_t>(y0) * hw,
                          row1 = static_cast<std::size_t>(y1) * hw;
        float* angles = &field.angle.data[static_cast<std::size_t>(y) * w];
        float* coherences = &field.coherence.data[static_cast<std::size_t>(y) * w];
        for (int x = 0; x < w; ++x) {
            const int x0 = x0s[x], x1 = x1s[x];
            const float tx = txs[x];
            auto lerp = [&](const FloatPlane& p) {
                const float* d = p.data.data();
                return (1 - ty) * ((1 - tx) * d[row0 + x0] + tx * d[row0 + x1]) +
                       ty * ((1 - tx) * d[row1 + x0] + tx * d[row1 + x1]);
            };
            // Gradients run across the ridges; the ridge lies at right angles to them.
            float angle = 0.5f * fastAtan2(lerp(vy), lerp(vx)) + pi / 2;
            if (angle >= pi) angle -= pi;
            if (angle < 0) angle += pi;
            angles[x] = angle;
            coherences[x] = lerp(coherence);
        }
    }
    return field;
}

}  // namespace lumo::engine
