/*
 * Turns one grey image into a FeatureSet by running the stages in a fixed order. Contrast,
 * orientation, mask and ridge period come first, then enhancement, binarisation, thinning, minutia
 * detection, false-minutia removal and the quality rating. When the median ridge period is short
 * enough, the print is cropped and enlarged, and those first four stages run again on the
 * enlargement, whose planes all later stages use. Minutia coordinates are then mapped back to the
 * unenlarged image, so on that path the observer receives the first four results twice.
 */
#include "engine/extract/Extractor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/extract/Stages.h"
#include "engine/image/ImageError.h"
#include "engine/image/Resample.h"

namespace lumo::engine {
namespace {

// Image coordinates have y downwards; feature sets measure angles counter-clockwise with y up.
float toFeatureAngle(float imageDirection) {
    constexpr float twoPi = 2 * std::numbers::pi_v<float>;
    // Subtracting from 2 pi mirrors the angle for the flipped y axis, so an image direction of
    // pi/2 (pointing down) becomes 3 pi/2. fmod keeps its argument's sign, so directions above 2
    // pi come out negative and are lifted back on the next line.
    float a = std::fmod(twoPi - imageDirection, twoPi);
    if (a < 0) a += twoPi;
    // Adding 2 pi to a tiny negative value can round to exactly 2 pi in float; this keeps the
    // result in [0, 2 pi).
    if (a >= twoPi) a = 0;
    return a;
}

FeatureSet toFeatureSet(const GrayImage& image, const std::vector<DetectedMinutia>& minutiae,
                        ImageQuality quality) {
    FeatureSet f;
    f.width = image.width;
    f.height = image.height;
    f.resolution = image.resolution;
    f.quality = static_cast<int>(quality);
    f.minutiae.reserve(minutiae.size());
    for (const DetectedMinutia& d : minutiae) {
        Minutia m;
        m.x = d.x;
        m.y = d.y;
        m.angle = toFeatureAngle(d.direction);
        m.type = d.type;
        m.quality =
            static_cast<std::uint8_t>(std::clamp(std::lround(d.quality * 100.0f), 1L, 100L));
        f.minutiae.push_back(m);
    }
    return f;
}

// The stages that decide the print's scale; the later stages reuse them.
struct FlowPlanes {
    FloatPlane normalized;
    OrientationField orientation;
    Mask mask;
    FloatPlane period;
};

FlowPlanes flowStages(const GrayImage& image, const ExtractParams& params,
                      ExtractObserver* observer) {
    FlowPlanes f;
    if (observer) observer->onInput(image);
    f.normalized = normalizeContrast(image, params.contrast);
    if (observer) observer->onNormalized(f.normalized);
    f.orientation = orientationField(f.normalized, params.orientation);
    if (observer) observer->onOrientation(f.orientation);
    // The mask is decided on the unnormalised image, because the segmentation thresholds are
    // spreads in grey levels.
    f.mask = segment(image, f.orientation, params.segmentation);
    if (observer) observer->onMask(f.mask);
    f.period = ridgePeriod(f.normalized, f.orientation, f.mask, params.frequency);
    if (observer) observer->onPeriod(f.period);
    return f;
}

// Median ridge period over the print; 0 when there is no print.
float medianPeriod(const FlowPlanes& f) {
    std::vector<float> periods;
    // Only print pixels count, read from the per-pixel period plane at the same index as the mask.
    for (std::size_t i = 0; i < f.mask.data.size(); ++i)
        if (f.mask.data[i]) periods.push_back(f.period.data[i]);
    if (periods.empty()) return 0.0f;
    const auto middle = periods.begin() + static_cast<std::ptrdiff_t>(periods.size() / 2);
    std::nth_element(periods.begin(), middle, periods.end());
    return *middle;
}

// How much to enlarge the print so its ridges are spaced as the stages expect; 1 for none.
double enlargementFor(const FlowPlanes& f, const ScaleParams& params) {
    const float period = medianPeriod(f);
    if (params.targetPeriod <= 0.0f || period <= 0.0f) return 1.0;
    // Never below 1 nor above what enlarge() takes, whatever the parameters say.
    const double factor = std::min({static_cast<double>(params.targetPeriod) / period,
                                    static_cast<double>(params.maxEnlargement), 4.0});
    return factor > 1.0 && factor >= params.minEnlargement ? factor : 1.0;
}

// The part of an image that is enlarged: the print with a margin for the stages' windows
// (background far from the print would only cost time at the larger size).
struct Crop {
    int x = 0, y = 0, width = 0, height = 0;
};

Crop printCrop(const Mask& mask, int margin) {
    int x0 = mask.width, y0 = mask.height, x1 = -1, y1 = -1;
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            if (mask.at(x, y)) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    if (x1 < 0) return {0, 0, mask.width, mask.height};
    // The margin is clipped to the mask's bounds, and x1 and y1 are inclusive, hence the +1 in the
    // sizes.
    x0 = std::max(0, x0 - margin), y0 = std::max(0, y0 - margin);
    x1 = std::min(mask.width - 1, x1 + margin), y1 = std::min(mask.height - 1, y1 + margin);
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

GrayImage cropped(const GrayImage& image, const Crop& c) {
    GrayImage out{c.width, c.height, image.resolution,
                  std::vector<std::uint8_t>(static_cast<std::size_t>(c.width) * c.height)};
    for (int y = 0; y < c.height; ++y)
        std::copy_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(y + c.y) * image.width + c.x,
                    c.width, out.pixels.begin() + static_cast<std::ptrdiff_t>(y) * c.width);
    return out;
}

// A coordinate on the enlarged crop (enlargedSize pixels for cropSize), in the whole image.
int toOwnScale(int coordinate, int enlargedSize, int cropSize, int cropStart, int ownSize) {
    // Maps pixel centres: c + 0.5 is scaled by cropSize / enlargedSize, then 0.5 is subtracted and
    // the result rounded. With a crop 100 wide enlarged to 120, coordinate 60 gives 49.9, so 50
    // plus cropStart; the clamp keeps edge rounding inside the image.
    const long own =
        cropStart +
        std::lround((coordinate + 0.5) * cropSize / static_cast<double>(enlargedSize) - 0.5);
    return static_cast<int>(std::clamp(own, 0L, static_cast<long>(ownSize) - 1));
}

}  // namespace

FeatureSet extract(const GrayImage& input, const ExtractParams& params, ExtractObserver* observer) {
    // A pixel buffer whose size disagrees with width times height is refused like an empty image.
    if (input.empty() ||
        input.pixels.size() != static_cast<std::size_t>(input.width) * input.height)
        throw ImageError("the image has no pixels");
    const GrayImage own = toWorkingResolution(input);

    FlowPlanes flow = flowStages(own, params, observer);
    const double factor = enlargementFor(flow, params.scale);
    Crop crop;
    GrayImage enlarged;
    if (factor > 1.0) {
        crop = printCrop(flow.mask, params.scale.cropMargin);
        enlarged = enlarge(cropped(own, crop), factor);
        // This replaces the first pass's planes, so from here every plane, coordinate and area is
        // in pixels of the enlarged crop.
        flow = flowStages(enlarged, params, observer);
    }
    const GrayImage& image = factor > 1.0 ? enlarged : own;

    const FloatPlane distance = distanceToBackground(flow.mask);
    const FloatPlane enhanced =
        enhance(flow.normalized, flow.orientation, flow.period, flow.mask, params.enhance);
    if (observer) observer->onEnhanced(enhanced);
    const BytePlane binary = binarize(enhanced, flow.mask, params.binarize);
    if (observer) observer->onBinary(binary);
    const BytePlane skeleton = thin(binary);
    if (observer) observer->onSkeleton(skeleton);
    const std::vector<DetectedMinutia> detected =
        detectMinutiae(skeleton, flow.orientation, distance, params.minutiae);
    if (observer) observer->onDetected(detected);
    std::vector<DetectedMinutia> minutiae =
        removeFalseMinutiae(detected, flow.orientation, distance, params.filter);
    if (observer) observer->onFiltered(minutiae);

    // The areas the quality check asks for are areas of the finger, not of the enlargement.
    QualityParams quality = params.quality;
    // The mask counts enlarged pixels, so these thresholds grow by the factor squared; at 1.2,
    // minArea 12000 becomes 17280.
    quality.minArea *= static_cast<float>(factor * factor);
    quality.minEmptyArea *= static_cast<float>(factor * factor);
    const ImageQuality rating =
        assessQuality(image, flow.mask, flow.orientation, minutiae.size(), quality);

    if (factor > 1.0)
        for (DetectedMinutia& m : minutiae) {
            m.x = toOwnScale(m.x, enlarged.width, crop.width, crop.x, own.width);
            m.y = toOwnScale(m.y, enlarged.height, crop.height, crop.y, own.height);
        }
    // Built from own, so width, height and resolution describe the working-resolution image even
    // when the minutiae were found on the enlargement.
    FeatureSet features = toFeatureSet(own, minutiae, rating);
    if (observer) observer->onFeatures(features);
    return features;
}

}  // namespace lumo::engine
