/*
 * Generates feature sets straight from seeds, with no images. finger takes a shape and ridge flow
 * from an OrientationModel and scatters spaced minutiae along it. impression takes such a set and
 * applies one random pose, a skin stretch, jitter, losses, false minutiae, type flips and an
 * optional straight cut, then shuffles the list. Both build their own SynthRandom from the seed
 * and draw in a fixed order, so adding or reordering a draw changes every set made from that seed.
 */
#include "engine/synth/SyntheticFeatures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/synth/OrientationModel.h"
#include "engine/synth/SmoothNoise.h"
#include "engine/synth/SynthRandom.h"

namespace lumo::engine::synth {

namespace {

constexpr double kTurn = 2 * std::numbers::pi;
// Real minutiae are rarely closer than about a ridge period and a half.
constexpr double kMinSpacing = 12.0;

// Folds any angle into [0, 2π): −0.5 becomes 5.783. The float cast can round a value just below 2π
// up to exactly 2π, so that case is mapped to 0.
float wrapTurn(double a) {
    a = std::fmod(a, kTurn);
    if (a < 0) a += kTurn;
    const auto f = static_cast<float>(a);
    return f >= static_cast<float>(kTurn) ? 0.0f : f;
}

}  // namespace

FeatureSet SyntheticFeatures::finger(std::uint64_t fingerSeed, int width, int height) {
    SynthRandom random(fingerSeed);
    // Built from the same generator before any other draw, so it takes the first values of the
    // stream.
    const OrientationModel model(random, width, height);
    FeatureSet f;
    f.width = width;
    f.height = height;
    f.resolution = 500;
    const double area = static_cast<double>(width) * height;
    // About 60 minutiae on a 400 x 500 finger, as many per area on other sizes.
    const int wanted =
        std::clamp(static_cast<int>(std::lround(random.normal(60, 12) * area / 200000.0)), 8, 160);
    // Stops after 40 tries per wanted minutia, so a small or crowded shape returns fewer minutiae
    // than wanted instead of looping.
    for (int attempt = 0; attempt < wanted * 40 && static_cast<int>(f.minutiae.size()) < wanted;
         ++attempt) {
        const double x = random.uniform(0, width - 1);
        const double y = random.uniform(0, height - 1);
        // Positions whose inside value from the model is under 0.7 are skipped.
        if (model.inside(x, y) < 0.7) continue;
        const bool crowded =
            std::any_of(f.minutiae.begin(), f.minutiae.end(), [&](const Minutia& m) {
                // Rejects a point closer than 12 pixels to any kept minutia, that is, a squared
                // distance under 144.
                return (m.x - x) * (m.x - x) + (m.y - y) * (m.y - y) < kMinSpacing * kMinSpacing;
            });
        if (crowded) continue;
        Minutia m;
        m.x = static_cast<int>(x);
        m.y = static_cast<int>(y);
        // The ridge runs along the flow; a minutia points one way or the other along it.
        const double flow = model.orientation(x, y);
        // Minutia angles have y up, so the image-space flow angle is negated, and half the
        // minutiae point the other way along the ridge. With flow 0.3 the angle is 2π − 0.3 ≈
        // 5.983 or π − 0.3 ≈ 2.842.
        m.angle = wrapTurn(std::atan2(-std::sin(flow), std::cos(flow)) +
                           (random.chance(0.5) ? std::numbers::pi : 0.0));
        m.type = random.chance(0.55) ? MinutiaType::Ending : MinutiaType::Bifurcation;
        // Truncating uniform(40, 100.99) gives integer qualities from 40 to 100.
        m.quality = static_cast<std::uint8_t>(random.uniform(40, 100.99));
        f.minutiae.push_back(m);
    }
    return f;
}

FeatureSet SyntheticFeatures::impression(const FeatureSet& finger, std::uint64_t impressionSeed,
                                         const FeatureImpressionParameters& params) {
    SynthRandom random(impressionSeed);
    const double rotation = random.uniform(-params.maxRotation, params.maxRotation);
    const double tx = random.uniform(-params.maxTranslation, params.maxTranslation);
    const double ty = random.uniform(-params.maxTranslation, params.maxTranslation);
    const double distortion = random.uniform(0, params.maxDistortion);
    // Two independent noise fields with wavelengths of 250 to 600 pixels give a smooth horizontal
    // and vertical skin stretch.
    const SmoothNoise stretchX(random, 250, 600), stretchY(random, 250, 600);
    const bool partial = random.chance(params.partialChance);
    const double cutAngle = random.uniform(0, kTurn);
    // The cut line lies 0 to 25% of the shorter side from the moved centre.
    const double cutOffset = random.uniform(0.0, 0.25) * std::min(finger.width, finger.height);

    const double cx = finger.width / 2.0, cy = finger.height / 2.0;
    const double rim = 0.45 * std::min(finger.width, finger.height);
    const double c = std::cos(rotation), s = std::sin(rotation);
    FeatureSet out;
    out.width = finger.width;
    out.height = finger.height;
    out.resolution = finger.resolution;
    out.quality = 0;
    auto keep = [&](double x, double y) {
        // Drops points off the image and, for a partial press, points beyond the cut line in the
        // direction cutAngle.
        if (x < 0 || y < 0 || x > out.width - 1 || y > out.height - 1) return false;
        if (partial &&
            (x - cx - tx) * std::cos(cutAngle) + (y - cy - ty) * std::sin(cutAngle) > cutOffset)
            return false;
        return true;
    };
    for (const Minutia& m : finger.minutiae) {
        // A missed minutia uses only this draw, so how many draws follow depends on how many are
        // missed.
        if (random.chance(params.missedShare)) continue;
        const double px = m.x - cx, py = m.y - cy;
        const double r2 = (px * px + py * py) / (rim * rim);
        // The stretch grows with squared distance from the centre, reaches distortion at the rim
        // and is capped at twice that. On 400 x 500 the rim is 180 pixels, so a minutia 90 pixels
        // out gets r2 = 0.25 and, at distortion 5, a stretch of 1.25.
        const double stretch = distortion * std::min(r2, 2.0);
        // Rotation on screen with y down; minutia angles have y up, so they turn the other way.
        double x = cx + tx + c * px - s * py + stretch * stretchX.at(m.x, m.y) +
                   random.normal(0, params.positionJitter);
        double y = cy + ty + s * px + c * py + stretch * stretchY.at(m.x, m.y) +
                   random.normal(0, params.positionJitter);
        if (!keep(x, y)) continue;
        Minutia t = m;
        t.x = static_cast<int>(std::lround(x));
        t.y = static_cast<int>(std::lround(y));
        // Turning the image by +rotation turns a y-up angle by −rotation.
        t.angle = wrapTurn(m.angle - rotation + random.normal(0, params.angleJitter));
        if (random.chance(params.typeFlipShare))
            t.type = t.type == MinutiaType::Ending ? MinutiaType::Bifurcation : MinutiaType::Ending;
        t.quality =
            static_cast<std::uint8_t>(std::clamp(m.quality + random.normal(0, 8), 0.0, 100.0));
        out.minutiae.push_back(t);
    }
    const int spurious = static_cast<int>(
        std::lround(params.spuriousShare * finger.minutiae.size() * random.uniform(0.5, 1.5)));
    for (int i = 0; i < spurious; ++i) {
        const double x = random.uniform(0, out.width - 1), y = random.uniform(0, out.height - 1);
        if (!keep(x, y)) continue;
        Minutia t;
        t.x = static_cast<int>(x);
        t.y = static_cast<int>(y);
        t.angle = wrapTurn(random.uniform(0, kTurn));
        t.type = random.chance(0.5) ? MinutiaType::Ending : MinutiaType::Bifurcation;
        t.quality = static_cast<std::uint8_t>(random.uniform(10, 60));
        out.minutiae.push_back(t);
    }
    // An extractor's list comes in no meaningful order; a shuffle keeps tests from relying on
    // index correspondence.
    for (std::size_t i = out.minutiae.size(); i > 1; --i)
        std::swap(out.minutiae[i - 1],
                  out.minutiae[static_cast<std::size_t>(random.below(static_cast<int>(i)))]);
    return out;
}

}  // namespace lumo::engine::synth
