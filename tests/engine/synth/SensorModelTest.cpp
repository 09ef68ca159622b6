/*
 * Checks how one fixed impression looks on different sensor kinds and at different resolutions.
 * press() builds that impression once, from a 288 by 384 master with partialChance set to zero.
 * spread() measures contrast as the standard deviation of grey levels. The tests compare the
 * outputs of asSeenBy and atResolution against that impression.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/synth/SensorModel.h"

namespace lumo::engine::synth {
namespace {

const Impression& press() {
    static const Impression p = [] {
        MasterParameters m;
        m.width = 288;
        m.height = 384;
        ImpressionParameters i;
        i.partialChance = 0;
        // partialChance is 0 for this impression, and the capacitive and resolution tests expect
        // the same minutia count as this impression.
        return Impression::take(MasterFingerprint::generate(21, m), 3, i);
    }();
    return p;
}

double spread(const QImage& image) {
    // Population standard deviation from a single pass: the square root of the mean of squares
    // minus the squared mean. For example, pixels 0 and 100 give sqrt(5000 − 2500) = 50.
    double s = 0, s2 = 0;
    const double n = static_cast<double>(image.width()) * image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double v = image.constScanLine(y)[x];
            s += v;
            s2 += v * v;
        }
    return std::sqrt(s2 / n - (s / n) * (s / n));
}

TEST(SensorModel, EveryKindKeepsImageAndGroundTruthTogether) {
    const struct {
        const char* name;
        int width, height;
    } cases[] = {
        {"optical", 288, 384}, {"capacitive", 288, 384}, {"swipe", 288, 384}, {"small", 160, 160}};
    // Each named kind must parse, keep the greyscale format, repeat exactly for seed 9 and keep
    // every minutia inside its own image size. small yields a 160-pixel square.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto kind = sensorKindFromText(c.name);
        ASSERT_TRUE(kind);
        const Impression a = asSeenBy(press(), *kind, 9);
        EXPECT_EQ(a.image.size(), QSize(c.width, c.height));
        EXPECT_EQ(a.image.format(), QImage::Format_Grayscale8);
        EXPECT_EQ(a.image, asSeenBy(press(), *kind, 9).image);  // deterministic
        EXPECT_EQ(a.minutiae.width, c.width);
        EXPECT_EQ(a.minutiae.height, c.height);
        EXPECT_GE(a.minutiae.minutiae.size(), 8u);
        for (const Minutia& m : a.minutiae.minutiae) {
            EXPECT_TRUE(m.x >= 0 && m.y >= 0 && m.x < c.width && m.y < c.height)
                << m.x << "," << m.y;
            EXPECT_TRUE(m.angle >= 0 && m.angle < 2 * 3.1416f);
        }
    }
    // Text that names no kind yields an empty result.
    EXPECT_FALSE(sensorKindFromText("ultrasonic"));
}

TEST(SensorModel, CapacitiveHalvesTheContrastAndSwipeMovesRows) {
    const Impression capacitive = asSeenBy(press(), SensorKind::Capacitive, 4);
    // Contrast must fall below 0.7 of the original, while the minutia list keeps its length.
    EXPECT_LT(spread(capacitive.image), 0.7 * spread(press().image));
    EXPECT_EQ(capacitive.minutiae.minutiae.size(), press().minutiae.minutiae.size());
    const Impression swipe = asSeenBy(press(), SensorKind::Swipe, 4);
    EXPECT_NE(swipe.image, press().image);
    // Swipe changes the image, and its seed decides how.
    EXPECT_NE(swipe.image, asSeenBy(press(), SensorKind::Swipe, 5).image);
}

TEST(SensorModel, ResolutionScalesImageAndMinutiae) {
    for (const int dpi : {250, 569, 1000}) {
        SCOPED_TRACE(dpi);
        const Impression r = atResolution(press(), dpi);
        const double scale = dpi / 500.0;
        // Width scales by dpi/500 and is rounded: 250 dpi gives 144, 569 gives lround(327.744) =
        // 328, and 1000 gives 576.
        EXPECT_EQ(r.image.width(), static_cast<int>(std::lround(288 * scale)));
        EXPECT_NEAR(r.image.dotsPerMeterX() * 0.0254, dpi, 0.5);
        EXPECT_EQ(r.minutiae.resolution, dpi);
        ASSERT_EQ(r.minutiae.minutiae.size(), press().minutiae.minutiae.size());
        const Minutia& before = press().minutiae.minutiae.front();
        const Minutia& after = r.minutiae.minutiae.front();
        // Positions scale with the image, to within one scaled pixel plus rounding; angles stay
        // exactly the same.
        EXPECT_NEAR(after.x, before.x * scale, scale + 0.5);
        EXPECT_NEAR(after.y, before.y * scale, scale + 0.5);
        EXPECT_EQ(after.angle, before.angle);
    }
}

}  // namespace
}  // namespace lumo::engine::synth
