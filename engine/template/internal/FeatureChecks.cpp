/*
 * Checks a feature set against the template limits and converts minutia directions between radians
 * and whole angle units. One shared routine finds the first fault, testing image size, then
 * resolution, then minutia count, then each minutia in order. checkStorable and checkDecoded
 * differ only in the TemplateError they throw: the first reports that the data cannot be written,
 * the second reports it as damaged. angleToUnits and unitsToAngle invert each other up to
 * rounding.
 */
#include "engine/template/internal/FeatureChecks.h"

#include <cmath>
#include <numbers>
#include <string>

#include "engine/template/TemplateError.h"
#include "engine/template/TemplateLimits.h"

namespace lumo::engine::internal {

namespace {

// Empty string when the set is sound, else what is wrong with it.
std::string problem(const FeatureSet& f) {
    // The size is checked before the minutiae, so the position test below compares against bounds
    // already known to be sane.
    if (f.width < 1 || f.width > kMaxTemplateImageSide || f.height < 1 ||
        f.height > kMaxTemplateImageSide)
        return "the image size " + std::to_string(f.width) + "x" + std::to_string(f.height) +
               " is out of range";
    if (f.resolution < kMinTemplateResolution || f.resolution > kMaxTemplateResolution)
        return "the resolution " + std::to_string(f.resolution) + " dpi is out of range";
    if (f.minutiae.size() > kMaxTemplateMinutiae)
        return "there are more than " + std::to_string(kMaxTemplateMinutiae) + " minutiae";
    for (std::size_t i = 0; i < f.minutiae.size(); ++i) {
        const Minutia& m = f.minutiae[i];
        const std::string which = "minutia " + std::to_string(i + 1);
        // Coordinates are pixel indices, so the valid range is 0 to width-1 and 0 to height-1.
        if (m.x < 0 || m.x >= f.width || m.y < 0 || m.y >= f.height)
            return which + " lies outside the image";
        // Only NaN and infinity are rejected; any finite angle is accepted because angleToUnits
        // wraps it into one turn.
        if (!std::isfinite(m.angle)) return which + " has no valid direction";
        // An enum can hold any value of its underlying type, so each minutia is compared against
        // the three named types.
        if (m.type != MinutiaType::Other && m.type != MinutiaType::Ending &&
            m.type != MinutiaType::Bifurcation)
            return which + " has an unknown type";
        if (m.quality > 100) return which + " has a quality above 100";
    }
    return {};
}

}  // namespace

void checkStorable(const FeatureSet& features) {
    const std::string p = problem(features);
    if (!p.empty()) throw TemplateError("Feature data cannot be stored: " + p + ".");
}

void checkDecoded(const FeatureSet& features) {
    const std::string p = problem(features);
    if (!p.empty()) throw TemplateError::damaged(p);
}

std::uint32_t angleToUnits(float radians, std::uint32_t steps) {
    const double turn = 2.0 * std::numbers::pi;
    // With 256 steps, -pi/2 stays -pi/2 after fmod (which keeps the sign), becomes -0.25 of a turn
    // and rounds to -64; the next line adds 256, giving 192.
    double units = std::round(std::fmod(static_cast<double>(radians), turn) / turn * steps);
    if (units < 0) units += steps;
    // A value just under a full turn rounds up to exactly `steps` (256 of 256), and the modulo
    // wraps it to 0.
    auto u = static_cast<std::int64_t>(units) % steps;
    if (u < 0) u += steps;
    return static_cast<std::uint32_t>(u);
}

// `steps` must be non-zero. Units wrap first, so 192 of 256 gives 1.5 pi and 256 gives 0.
float unitsToAngle(std::uint32_t units, std::uint32_t steps) {
    return static_cast<float>(2.0 * std::numbers::pi * (units % steps) / steps);
}

}  // namespace lumo::engine::internal
