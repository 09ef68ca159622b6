#include "engine/image/Resample.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "engine/image/ImageError.h"

namespace lumo::engine {
namespace {

// One target sample as a weighted sum of source samples along one axis.
struct Tap {
    int first = 0;
    std::vector<float> weights;
};

// Lanczos-3: sharp enough to keep ridges of 5 pixels' period, smooth enough that no beat
// pattern of sharp and blurred columns appears when the scale is close to 1 (area averaging
// and linear interpolation both make one, a few pixels wide, near the ridge period).
constexpr double kRadius = 3.0;

double lanczosExact(double x) {
    if (x < 1e-9) return 1.0;
    const double px = std::numbers::pi * x;
    return kRadius * std::sin(px) * std::sin(px / kRadius) / (px * px);
}

// The kernel from a table (linear between samples 1/1024 apart, within 1e-6): a resampling
// needs thousands of weights, and two sines each cost more than the resampling itself.
double lanczos(double x) {
    constexpr int kSteps = 1024;
    static const std::vector<double> table = [] {
        std::vector<double> t(static_cast<std::size_t>(kRadius * kSteps) + 2);
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = i < kRadius * kSteps ? lanczosExact(static_cast<double>(i) / kSteps) : 0.0;
        return t;
    }();
    x = std::abs(x) * kSteps;
    if (x >= kRadius * kSteps) return 0.0;
    const auto i = static_cast<std::size_t>(x);
    const double f = x - static_cast<double>(i);
    return table[i] + f * (table[i + 1] - table[i]);
}

// Weights mapping srcSize samples onto dstSize samples. Sample centres are aligned (pixel i
// covers [i, i+1)); when shrinking, the kernel is widened by the scale so that ridges finer
// than the new pixels fade instead of aliasing. Samples beyond the edge repeat the edge.
std::vector<Tap> makeTaps(int srcSize, int dstSize) {
    std::vector<Tap> taps(static_cast<std::size_t>(dstSize));
    const double scale = static_cast<double>(srcSize) / dstSize;
    const double stretch = std::max(1.0, scale);
    const double reach = kRadius * stretch;
    std::vector<double> raw;
    for (int i = 0; i < dstSize; ++i) {
        const double centre = (i + 0.5) * scale - 0.5;
        const int first = static_cast<int>(std::ceil(centre - reach));
        const int last = static_cast<int>(std::floor(centre + reach));
        raw.clear();
        double sum = 0.0;
        for (int s = first; s <= last; ++s) {
            raw.push_back(lanczos((s - centre) / stretch));
            sum += raw.back();
        }
        const int lo = std::clamp(first, 0, srcSize - 1);
        const int hi = std::clamp(last, 0, srcSize - 1);
        Tap& t = taps[static_cast<std::size_t>(i)];
        t.first = lo;
        t.weights.assign(static_cast<std::size_t>(hi - lo + 1), 0.0f);
        for (int s = first; s <= last; ++s)
            t.weights[static_cast<std::size_t>(std::clamp(s, lo, hi) - lo)] +=
                static_cast<float>(raw[static_cast<std::size_t>(s - first)] / sum);
    }
    return taps;
}

GrayImage resampleTo(const GrayImage& image, int w, int h, int dpi) {
    const auto xt = makeTaps(image.width, w);
    const auto yt = makeTaps(image.height, h);

    // Horizontal pass into floats, then vertical pass into bytes.
    std::vector<float> tmp(static_cast<std::size_t>(w) * image.height);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
        float* out = tmp.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            const Tap& t = xt[static_cast<std::size_t>(x)];
            float sum = 0.0f;
            for (std::size_t k = 0; k < t.weights.size(); ++k)
                sum += t.weights[k] * row[t.first + k];
            out[x] = sum;
        }
    }
    GrayImage result;
    result.width = w;
    result.height = h;
    result.resolution = dpi;
    result.pixels.resize(static_cast<std::size_t>(w) * h);
    // Whole rows at a time, so that the inner loop runs along memory.
    std::vector<float> sum(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        const Tap& t = yt[static_cast<std::size_t>(y)];
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (std::size_t k = 0; k < t.weights.size(); ++k) {
            const float weight = t.weights[k];
            const float* row = tmp.data() + (static_cast<std::size_t>(t.first) + k) * w;
            for (int x = 0; x < w; ++x) sum[static_cast<std::size_t>(x)] += weight * row[x];
        }
        std::uint8_t* out = result.pixels.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x)
            out[x] = static_cast<std::uint8_t>(
                std::clamp(sum[static_cast<std::size_t>(x)] + 0.5f, 0.0f, 255.0f));
    }
    return result;
}

}  // namespace

GrayImage resample(const GrayImage& image, int dpi) {
    if (image.resolution <= 0 || dpi <= 0) throw ImageError("image resolution must be positive");
    if (image.resolution == dpi) return image;
    const double factor = static_cast<double>(dpi) / image.resolution;
    const int w = std::max(1, static_cast<int>(std::lround(image.width * factor)));
    const int h = std::max(1, static_cast<int>(std::lround(image.height * factor)));
    return resampleTo(image, w, h, dpi);
}

GrayImage enlarge(const GrayImage& image, double factor) {
    if (!(factor >= 1.0) || factor > 4.0) throw ImageError("enlargement must be 1 to 4");
    const int w = static_cast<int>(std::lround(image.width * factor));
    const int h = static_cast<int>(std::lround(image.height * factor));
    return resampleTo(image, w, h, static_cast<int>(std::lround(image.resolution * factor)));
}

GrayImage toWorkingResolution(GrayImage image) {
    if (image.resolution == kWorkingResolution) return image;
    return resample(image, kWorkingResolution);
}

}  // namespace lumo::engine
