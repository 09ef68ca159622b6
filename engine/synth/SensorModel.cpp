/*
 * Turns a 500 dpi synthetic impression into what another sensor would record, or rescales it to
 * another resolution. Each transform copies the input, changes the image and the ground-truth
 * minutiae together, then calls keepInside to drop minutiae that left the new picture and to set
 * the feature set's size. capacitive and swipe draw from a SynthRandom built from the seed in a
 * fixed order, so one seed gives one result. small and the optical case use no randomness.
 * asSeenBy picks the transform by SensorKind.
 */
#include "engine/synth/SensorModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/synth/SynthRandom.h"

namespace lumo::engine::synth {
namespace {

// Inches per metre are 1 / 0.0254, so 500 dpi becomes lround(500 / 0.0254) = 19685 dots per metre.
constexpr double kDotsPerMetrePerDpi = 1.0 / 0.0254;

std::uint8_t clampGrey(double v) {
    // Rounds to the nearest integer and pins it to the byte range: -3.4 gives 0, 300 gives 255.
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Keeps the minutiae that lie inside w x h after moving, at least margin pixels from the edge.
void keepInside(FeatureSet& f, int w, int h, int margin) {
    std::erase_if(f.minutiae, [&](const Minutia& m) {
        // With w = 160 and margin 8, x must lie in 8..151; a margin of 0 keeps exactly the image's
        // pixels.
        return m.x < margin || m.y < margin || m.x >= w - margin || m.y >= h - margin;
    });
    f.width = w;
    f.height = h;
}

Impression capacitive(const Impression& in, std::uint64_t seed) {
    SynthRandom random(seed);
    Impression out = in;
    const int w = in.image.width(), h = in.image.height();
    // Uneven brightness: a few slow waves over the print.
    struct Wave {
        double kx, ky, phase, amplitude;
    };
    std::vector<Wave> waves;
    // Wave numbers of at most 0.02 radians per pixel give wavelengths of at least 2π / 0.02 ≈ 314
    // pixels, so the shading changes slowly; the three amplitudes together stay within ±42 grey
    // levels.
    for (int i = 0; i < 3; ++i)
        waves.push_back({random.uniform(-0.02, 0.02), random.uniform(-0.02, 0.02),
                         random.uniform(0, 2 * std::numbers::pi), random.uniform(6, 14)});
    for (int y = 0; y < h; ++y) {
        const uchar* src = in.image.constScanLine(y);
        uchar* dst = out.image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            double shade = 0;
            for (const Wave& v : waves)
                shade += v.amplitude * std::cos(v.kx * x + v.ky * y + v.phase);
            // Halves the contrast around mid grey and lifts the background: source 0 gives 86 and
            // source 255 gives 213.5, before shading and the ±8 grain. Grain is drawn per pixel in
            // row order, so that order fixes the image for a seed. Minutiae are left as they were.
            dst[x] = clampGrey(150 + 0.5 * (src[x] - 128) + shade + random.uniform(-8, 8));
        }
    }
    return out;
}

Impression swipe(const Impression& in, std::uint64_t seed) {
    SynthRandom random(seed);
    const int w = in.image.width(), h = in.image.height();
    constexpr int kSlice = 16;
    // Source row of every output row, and the sideways shift of its slice.
    std::vector<double> sourceRow(static_cast<std::size_t>(h));
    std::vector<int> shift(static_cast<std::size_t>(h));
    double at = 0;
    // Each 16-row slice gets a speed of 0.85 to 1.15 source rows per output row and a sideways
    // shift of -2..2 pixels. A slow slice stretches the print and a fast one squeezes it.
    // sourceRow grows strictly, which the lower_bound below relies on.
    for (int y = 0; y < h; y += kSlice) {
        const double speed = random.uniform(0.85, 1.15);
        const int dx = random.below(5) - 2;
        for (int k = y; k < std::min(h, y + kSlice); ++k) {
            sourceRow[static_cast<std::size_t>(k)] = at;
            shift[static_cast<std::size_t>(k)] = dx;
            at += speed;
        }
    }
    Impression out = in;
    out.image.fill(255);
    for (int y = 0; y < h; ++y) {
        const double sy = sourceRow[static_cast<std::size_t>(y)];
        const int y0 = static_cast<int>(sy);
        if (y0 + 1 >= h) continue;  // the finger has left the strip: the rest stays blank
        // Blends the two neighbouring source rows linearly: sy = 10.3 gives 0.7 of row 10 plus 0.3
        // of row 11.
        const double t = sy - y0;
        const uchar* a = in.image.constScanLine(y0);
        const uchar* b = in.image.constScanLine(y0 + 1);
        uchar* dst = out.image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            // Output column x reads source column x + dx, clamped at the edges, so a feature at
            // source column xs appears at xs − dx.
            const int sx = std::clamp(x + shift[static_cast<std::size_t>(y)], 0, w - 1);
            dst[x] = clampGrey((1 - t) * a[sx] + t * b[sx]);
        }
    }
    // Ground truth: the output row whose source row is nearest, the slice's shift undone, and
    // directions turned by the local stretch.
    for (Minutia& m : out.minutiae.minutiae) {
        // First output row whose source row is at or after the minutia's row.
        const auto it =
            std::lower_bound(sourceRow.begin(), sourceRow.end(), static_cast<double>(m.y));
        if (it == sourceRow.end()) {
            m.y = h;  // beyond the strip: dropped below
            continue;
        }
        const int row = static_cast<int>(it - sourceRow.begin());
        // The local speed is the step to the next row's source row; the last row has no next row
        // and takes 1.0.
        const double speed = row + 1 < h ? sourceRow[static_cast<std::size_t>(row) + 1] - *it : 1.0;
        m.x -= shift[static_cast<std::size_t>(row)];
        m.y = row;
        const double a = m.angle;
        // The slice scales vertical distances by 1 / speed, so direction (cos a, sin a) becomes
        // (cos a, sin a / speed): at speed 0.85, 45° turns to about 49.6°.
        double turned = std::atan2(std::sin(a) / speed, std::cos(a));
        // atan2 returns (−π, π]; this brings the angle into [0, 2π).
        if (turned < 0) turned += 2 * std::numbers::pi;
        m.angle = static_cast<float>(turned);
    }
    // The 8-pixel margin also removes the minutiae set to row h above.
    keepInside(out.minutiae, w, h, 8);
    return out;
}

Impression small(const Impression& in) {
    constexpr int kSide = 160;
    const int w = in.image.width(), h = in.image.height();
    // Over the middle of the print: the centre of the true minutiae, or of the image.
    double cx = w / 2.0, cy = h / 2.0;
    if (!in.minutiae.minutiae.empty()) {
        cx = cy = 0;
        for (const Minutia& m : in.minutiae.minutiae) {
            cx += m.x;
            cy += m.y;
        }
        cx /= static_cast<double>(in.minutiae.minutiae.size());
        cy /= static_cast<double>(in.minutiae.minutiae.size());
    }
    // min(160, w, h), so a smaller image is cropped to its shorter side; the seed plays no part
    // here.
    const int side = std::min({kSide, w, h});
    // Clamping keeps the square inside the image: with w = 400 and a centroid at x = 390, left =
    // 310 is clamped to 240.
    const int left = std::clamp(static_cast<int>(std::lround(cx)) - side / 2, 0, w - side);
    const int top = std::clamp(static_cast<int>(std::lround(cy)) - side / 2, 0, h - side);
    Impression out = in;
    out.image = in.image.copy(left, top, side, side);
    for (Minutia& m : out.minutiae.minutiae) {
        m.x -= left;
        m.y -= top;
    }
    keepInside(out.minutiae, side, side, 8);
    return out;
}

}  // namespace

// Exact, case-sensitive match; any other text, empty included, gives nullopt.
std::optional<SensorKind> sensorKindFromText(std::string_view text) {
    if (text == "optical") return SensorKind::Optical;
    if (text == "capacitive") return SensorKind::Capacitive;
    if (text == "swipe") return SensorKind::Swipe;
    if (text == "small") return SensorKind::Small;
    return std::nullopt;
}

Impression asSeenBy(const Impression& impression, SensorKind kind, std::uint64_t seed) {
    switch (kind) {
        case SensorKind::Optical:
            // The optical case is returned as an unchanged copy.
            return impression;
        case SensorKind::Capacitive:
            return capacitive(impression, seed);
        case SensorKind::Swipe:
            return swipe(impression, seed);
        case SensorKind::Small:
            return small(impression);
    }
    // Reached only for a value outside the four enumerators.
    return impression;
}

Impression atResolution(const Impression& impression, int dpi) {
    // Out-of-range requests are pinned, not rejected: 50 becomes 100.
    dpi = std::clamp(dpi, 100, 2000);
    // Scale is taken against 500 dpi: 1000 dpi gives 2.0 and 250 gives 0.5.
    const double scale = dpi / 500.0;
    Impression out = impression;
    // At least one pixel per side, however small the scale.
    const int w = std::max(1, static_cast<int>(std::lround(impression.image.width() * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(impression.image.height() * scale)));
    out.image = impression.image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_Grayscale8);
    const int dotsPerMetre = static_cast<int>(std::lround(dpi * kDotsPerMetrePerDpi));
    out.image.setDotsPerMeterX(dotsPerMetre);
    out.image.setDotsPerMeterY(dotsPerMetre);
    for (Minutia& m : out.minutiae.minutiae) {
        // Maps pixel centres: with scale 2, x = 10 gives (10 + 0.5) * 2 − 0.5 = 20.5, which lround
        // takes to 21.
        m.x = static_cast<int>(std::lround((m.x + 0.5) * scale - 0.5));
        m.y = static_cast<int>(std::lround((m.y + 0.5) * scale - 0.5));
    }
    out.minutiae.resolution = dpi;
    // Margin 0, so only minutiae that rounding pushed off the picture are dropped.
    keepInside(out.minutiae, w, h, 0);
    return out;
}

}  // namespace lumo::engine::synth
