#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/image/ImageError.h"
#include "engine/image/Resample.h"

using namespace lumo::engine;

namespace {

GrayImage ramp(int w, int h, int dpi) {
    GrayImage img{w, h, dpi, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.pixels[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(x);
    return img;
}

// Vertical ridges: a cosine across x with the given period in pixels.
GrayImage ridges(int w, int h, int dpi, double period) {
    GrayImage img{w, h, dpi, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.pixels[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(
                std::lround(128 + 100 * std::cos(2 * std::numbers::pi * x / period)));
    return img;
}

}  // namespace

TEST(Resample, ScalesSidesByTheResolutionRatio) {
    struct Case {
        int w, h, dpi, ew, eh;
    };
    for (const Case c : {Case{200, 100, 1000, 100, 50}, Case{100, 100, 250, 200, 200},
                         Case{300, 300, 569, 264, 264}, Case{120, 80, 500, 120, 80}}) {
        SCOPED_TRACE(std::to_string(c.dpi));
        const GrayImage out = resample(ramp(c.w, c.h, c.dpi), 500);
        EXPECT_EQ(out.width, c.ew);
        EXPECT_EQ(out.height, c.eh);
        EXPECT_EQ(out.resolution, 500);
        EXPECT_EQ(out.pixels.size(), static_cast<std::size_t>(c.ew) * c.eh);
    }
}

TEST(Resample, FollowsARampWhenShrinkingAndEnlarging) {
    // Halving: target column 10 lies between source columns 20 and 21.
    const GrayImage half = resample(ramp(200, 10, 1000), 500);
    EXPECT_NEAR(half.at(10, 2), 20.5, 0.6);
    // Doubling keeps the ramp monotonic and in range.
    const GrayImage twice = resample(ramp(100, 10, 250), 500);
    for (int x = 1; x < twice.width; ++x) EXPECT_GE(twice.at(x, 3), twice.at(x - 1, 3));
    EXPECT_NEAR(twice.at(100, 3), 50, 1.0);
}

TEST(Resample, EnlargesByAFactorAndScalesTheResolution) {
    const GrayImage out = enlarge(ramp(100, 50, 500), 1.2);
    EXPECT_EQ(out.width, 120);
    EXPECT_EQ(out.height, 60);
    EXPECT_EQ(out.resolution, 600);
    EXPECT_NEAR(out.at(60, 30), 49.6, 1.0);  // (60.5 / 1.2 - 0.5)
    EXPECT_THROW(enlarge(ramp(10, 10, 500), 0.5), ImageError);
}

TEST(Resample, KeepsA500DpiImageAsItIs) {
    const GrayImage in = ramp(90, 70, 500);
    EXPECT_EQ(toWorkingResolution(in).pixels, in.pixels);
}

// Scales near 1 must not leave every few pixels a blurred column between sharp ones: at the
// ridge period that beat pattern looks like ridges that fade and return. The output is
// compared with the same ridges drawn at the new scale, faded by one constant factor.
TEST(Resample, KeepsRidgesEquallyClearAcrossTheImage) {
    for (const int dpi : {569, 440, 1000, 250}) {
        SCOPED_TRACE(dpi);
        const double period = 9.0 * dpi / 500;  // 9 pixels once at 500 dpi
        const GrayImage in = ridges(400, 4, dpi, period);
        const GrayImage out = resample(in, 500);
        const double scale = static_cast<double>(in.width) / out.width;
        // Least-squares fit of out = 128 + a * cos(...) away from the edges.
        double dot = 0, norm = 0;
        std::vector<double> wave;
        for (int x = 0; x < out.width; ++x)
            wave.push_back(100 *
                           std::cos(2 * std::numbers::pi * ((x + 0.5) * scale - 0.5) / period));
        for (int x = 10; x < out.width - 10; ++x) {
            dot += (out.at(x, 1) - 128.0) * wave[static_cast<std::size_t>(x)];
            norm += wave[static_cast<std::size_t>(x)] * wave[static_cast<std::size_t>(x)];
        }
        const double fade = dot / norm;
        double worst = 0;
        for (int x = 10; x < out.width - 10; ++x)
            worst = std::max(
                worst, std::abs(out.at(x, 1) - 128.0 - fade * wave[static_cast<std::size_t>(x)]));
        // Area averaging and linear interpolation: fades down to 0.83 and errors up to 5 grey
        // levels (of 100) that come and go with the beat.
        EXPECT_GE(fade, 0.95);
        EXPECT_LE(worst, 2.5);
    }
}
