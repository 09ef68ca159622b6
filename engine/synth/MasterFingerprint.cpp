/*
 * Grows a master ridge field by repeatedly filtering random seeds with oriented Gabor kernels. The
 * constructor builds the orientation model from the shared random generator, and generate keeps
 * drawing from the same generator. Because of this, the sequence of draws fixes the result for a
 * given seed. generate assigns each pixel a kernel from the model's orientation and a noise-driven
 * ridge period. It scatters ±1 seeds and runs growthRounds of filtering, clamping the field to
 * [-1, 1]. Then it stores the unpadded field and extracts its minutiae. ridgeAt samples that field
 * bilinearly.
 */
#include "engine/synth/MasterFingerprint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/synth/RidgeMinutiae.h"
#include "engine/synth/SmoothNoise.h"

namespace lumo::engine::synth {

namespace {

constexpr double kPi = std::numbers::pi;
// Gabor bank: orientations over half a turn and ridge periods over the parameter range.
constexpr int kAngleBins = 24;
// 24 bins over half a turn are 7.5° wide. 6 bins split the period range evenly.
constexpr int kPeriodBins = 6;
// Also the width of the zero border around the padded fields, so a full kernel window always fits.
constexpr int kRadius = 6;
constexpr int kSide = 2 * kRadius + 1;

struct GaborBank {
    // Taps of kernel (angle, period): kSide * kSide floats, row-major, offset by kRadius.
    std::vector<float> taps;
    // Kernels are stored angle-major: kernel (a, p) starts at (a * 6 + p) * 169 floats.
    const float* kernel(int angle, int period) const {
        return taps.data() +
               (static_cast<std::size_t>(angle) * kPeriodBins + period) * kSide * kSide;
    }
};

GaborBank makeBank(double minPeriod, double maxPeriod) {
    GaborBank bank;
    bank.taps.resize(static_cast<std::size_t>(kAngleBins) * kPeriodBins * kSide * kSide);
    for (int a = 0; a < kAngleBins; ++a)
        for (int p = 0; p < kPeriodBins; ++p) {
            // Bins are sampled at their centres. For angle bin 0 this gives 3.75°. For a period
            // range of 8 to 12, period bin 0 gives 8.33.
            const double theta = (a + 0.5) * kPi / kAngleBins;
            const double period = minPeriod + (maxPeriod - minPeriod) * (p + 0.5) / kPeriodBins;
            // Smoothing along the ridge joins it up; across it, the cosine keeps the period.
            const double sigmaAlong = 0.55 * period;
            const double sigmaAcross = 0.32 * period;
            const double ux = std::cos(theta), uy = std::sin(theta);
            float* k =
                bank.taps.data() + (static_cast<std::size_t>(a) * kPeriodBins + p) * kSide * kSide;
            std::vector<double> envelope(kSide * kSide), wave(kSide * kSide);
            double sumK = 0, sumE = 0;
            for (int dy = -kRadius; dy <= kRadius; ++dy)
                for (int dx = -kRadius; dx <= kRadius; ++dx) {
                    const int i = (dy + kRadius) * kSide + dx + kRadius;
                    // Taps outside the disc of radius 6.5 keep their zero envelope, so the corners
                    // contribute nothing.
                    if (dx * dx + dy * dy > (kRadius + 0.5) * (kRadius + 0.5)) continue;
                    const double along = dx * ux + dy * uy;
                    // along is the offset in the direction theta and across is the offset
                    // perpendicular to it. The cosine varies only across, so the ridges of the
                    // kernel run along theta.
                    const double across = -dx * uy + dy * ux;
                    envelope[i] = std::exp(-along * along / (2 * sigmaAlong * sigmaAlong) -
                                           across * across / (2 * sigmaAcross * sigmaAcross));
                    wave[i] = std::cos(2 * kPi * across / period);
                    sumK += envelope[i] * wave[i];
                    sumE += envelope[i];
                }
            // Zero mean, so that flat areas do not grow; unit gain for a ridge wave.
            double response = 0;
            std::vector<double> kk(kSide * kSide);
            for (int i = 0; i < kSide * kSide; ++i) {
                // Subtracting envelope * sumK / sumE makes the taps sum to sumK - sumE * sumK /
                // sumE = 0.
                kk[i] = envelope[i] * wave[i] - envelope[i] * sumK / sumE;
                response += kk[i] * wave[i];
            }
            // Dividing by the response to the kernel's own cosine wave gives that wave a gain of
            // 1.
            for (int i = 0; i < kSide * kSide; ++i) k[i] = static_cast<float>(kk[i] / response);
        }
    return bank;
}

}  // namespace

MasterFingerprint::MasterFingerprint(std::uint64_t seed, const MasterParameters& params)
    : m_width(params.width),
      m_height(params.height),
      m_random(seed),
      m_model(m_random, params.width, params.height) {}

MasterFingerprint MasterFingerprint::generate(std::uint64_t seed, const MasterParameters& params) {
    MasterFingerprint f(seed, params);
    const int w = f.m_width, h = f.m_height;
    SynthRandom& random = f.m_random;
    const SmoothNoise periodNoise(random, 200, 500);
    const double periodCentre = random.uniform(0.3, 0.7);

    // Per pixel: which kernel, and whether the pixel is grown at all.
    const int pw = w + 2 * kRadius;
    std::vector<std::int32_t> kernelOf(static_cast<std::size_t>(w) * h, -1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixels well outside the finger keep index -1. They are held at zero in every round.
            if (f.m_model.inside(x, y) < -0.4) continue;
            const double theta = f.m_model.orientation(x, y);
            // The clamp keeps u below 1, so p stays within 0..5.
            const double u = std::clamp(periodCentre + 0.35 * periodNoise.at(x, y), 0.0, 0.999);
            // theta lies in [0, π), so theta / π * 24 is below 24. The modulo catches rounding up
            // to 24. For example, theta = 1.0 gives 7.64, which is bin 7.
            const int a = static_cast<int>(theta / kPi * kAngleBins) % kAngleBins;
            const int p = static_cast<int>(u * kPeriodBins);
            // The combined index matches the bank layout. It is split again with / and % when the
            // kernel is looked up.
            kernelOf[y * w + x] = a * kPeriodBins + p;
        }
    const GaborBank bank = makeBank(params.minPeriod, params.maxPeriod);

    // Padded fields, so that the filter never tests its bounds.
    std::vector<float> current(static_cast<std::size_t>(pw) * (h + 2 * kRadius), 0.0f);
    // next starts as a zero copy, so its border stays zero too. The loop only ever writes interior
    // cells.
    std::vector<float> next = current;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (kernelOf[y * w + x] >= 0 && random.chance(params.seedDensity))
                current[(y + kRadius) * pw + x + kRadius] = random.chance(0.5) ? 1.0f : -1.0f;

    const float gain = static_cast<float>(params.growthGain);
    for (int round = 0; round < params.growthRounds; ++round) {
        // Early rounds spread the seeds, so their small responses need a large gain.
        const float g = round < 6 ? gain * 8.0f : gain;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int kIndex = kernelOf[y * w + x];
                const std::size_t centre = static_cast<std::size_t>(y + kRadius) * pw + x + kRadius;
                if (kIndex < 0) {
                    // Forcing zero here stops the outside area from feeding ridges into its
                    // neighbours in later rounds.
                    next[centre] = 0.0f;
                    continue;
                }
                const float* k = bank.kernel(kIndex / kPeriodBins, kIndex % kPeriodBins);
                // c points at the top-left of the 13 x 13 window. Each row advances by the padded
                // width pw.
                const float* c = current.data() + centre - kRadius * pw - kRadius;
                float sum = 0.0f;
                for (int row = 0; row < kSide; ++row, k += kSide, c += pw)
                    for (int i = 0; i < kSide; ++i) sum += k[i] * c[i];
                // The clamp saturates growing responses into ±1 ridges and valleys and keeps the
                // field bounded.
                next[centre] = std::clamp(sum * g, -1.0f, 1.0f);
            }
        }
        // After the loop, current holds the last round. If growthRounds is 0, it still holds the
        // seeds.
        current.swap(next);
    }

    f.m_ridges.assign(static_cast<std::size_t>(w) * h, 0.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            f.m_ridges[y * w + x] = current[(y + kRadius) * pw + x + kRadius];

    const OrientationModel& model = f.m_model;
    // Minutiae are found in the finished field and limited by the model's inside distance.
    f.m_minutiae = ridgeMinutiae(
        f.m_ridges, w, h, [&model](double x, double y) { return model.inside(x, y); }, params);
    return f;
}

float MasterFingerprint::ridgeAt(double x, double y) const {
    // Points outside the field return 0. A NaN coordinate fails every comparison and also returns
    // 0.
    if (!(x >= 0 && y >= 0 && x <= m_width - 1 && y <= m_height - 1)) return 0.0f;
    // x0 is capped at width - 2 so that x0 + 1 stays in range. At x = 399 with width 400, x0 = 398
    // and fx = 1, so the last column gets the full weight.
    const int x0 = std::min(static_cast<int>(x), m_width - 2 < 0 ? 0 : m_width - 2);
    const int y0 = std::min(static_cast<int>(y), m_height - 2 < 0 ? 0 : m_height - 2);
    const double fx = x - x0, fy = y - y0;
    // The min clamps cover fields one pixel wide or high, where x0 + 1 or y0 + 1 would be out of
    // range.
    auto v = [&](int xx, int yy) {
        return m_ridges[static_cast<std::size_t>(std::min(yy, m_height - 1)) * m_width +
                        std::min(xx, m_width - 1)];
    };
    return static_cast<float>((1 - fy) * ((1 - fx) * v(x0, y0) + fx * v(x0 + 1, y0)) +
                              fy * ((1 - fx) * v(x0, y0 + 1) + fx * v(x0 + 1, y0 + 1)));
}

}  // namespace lumo::engine::synth
