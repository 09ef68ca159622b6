/*
 * Runs feature extraction on sample presses from the test prints folder and on images built in the
 * test, checking the minutiae each one yields and the quality code it gets. Good presses must give
 * a plausible count, with every minutia inside the image and its fields in range. Blank, noisy and
 * cropped images must be flagged, and lighter or darker copies of one press must give similar
 * counts. Further tests cover resampling to 500 dpi, the observer hook for each stage, errors on
 * images without pixels, and scale settings outside their range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "engine/extract/Extractor.h"
#include "engine/extract/ImageQuality.h"
#include "engine/image/ImageLoader.h"
#include "engine/image/Resample.h"

using namespace lumo::engine;

namespace {

std::string print(const std::string& set, const std::string& name) {
    // Prints live in one folder per set, such as square or tall, and both sets hold files of the
    // same names.
    return std::string(LUMO_TEST_PRINTS_DIR) + "/" + set + "/" + name;
}

GrayImage flat(int w, int h, std::uint8_t value) {
    // A uniform image at 500 dpi; the pixel count is multiplied in size_t, so large sizes do not
    // overflow int.
    return GrayImage{w, h, 500, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h, value)};
}

}  // namespace

TEST(Extract, FindsAPlausibleNumberOfMinutiaeOnGoodPresses) {
    for (const auto& [set, name] :
         {std::pair{"square", "101_1.png"}, std::pair{"tall", "101_1.png"}}) {
        SCOPED_TRACE(std::string(set) + "/" + name);
        const FeatureSet f = extract(loadImage(print(set, name)));
        // A nonzero code fails the test, and describe() names that code in the message.
        EXPECT_EQ(f.quality, 0) << describe(static_cast<ImageQuality>(f.quality));
        EXPECT_GE(f.minutiae.size(), 15u);
        EXPECT_LE(f.minutiae.size(), 90u);
        EXPECT_EQ(f.resolution, 500);
        for (const Minutia& m : f.minutiae) {
            EXPECT_TRUE(m.x >= 0 && m.y >= 0 && m.x < f.width && m.y < f.height);
            // Angles are in radians, within one full turn.
            EXPECT_TRUE(m.angle >= 0 && m.angle < 2 * 3.14159266f);
            EXPECT_TRUE(m.type == MinutiaType::Ending || m.type == MinutiaType::Bifurcation);
            EXPECT_TRUE(m.quality >= 1 && m.quality <= 100);
        }
    }
}

TEST(Extract, FlagsPoorPresses) {
    // A fixed seed keeps the noise image, and so its result, the same on every run.
    std::mt19937 random(7);
    GrayImage noise = flat(300, 300, 0);
    for (auto& p : noise.pixels) p = static_cast<std::uint8_t>(random() % 256);
    const GrayImage full = loadImage(print("square", "101_1.png"));
    GrayImage tiny = flat(64, 64, 0);
    // tiny is a 64 by 64 crop of a real press, taken from offset 120,120, which leaves too little
    // print to use.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            tiny.pixels[static_cast<std::size_t>(y) * 64 + x] = full.at(x + 120, y + 120);
    struct Case {
        const char* name;
        GrayImage image;
    };
    const Case cases[] = {{"white", flat(300, 300, 255)},
                          {"black", flat(300, 300, 0)},
                          {"noise", noise},
                          {"tiny", tiny}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FeatureSet f = extract(c.image);
        EXPECT_NE(f.quality, 0);
    }
    // A uniform light grey must be flagged as Empty in particular, not just as some failure.
    EXPECT_EQ(extract(flat(300, 300, 200)).quality, static_cast<int>(ImageQuality::Empty));
}

TEST(Extract, TreatsLightAndDarkPressesAlike) {
    // The same press made much lighter (low contrast) or darker must give a similar count.
    const GrayImage original = loadImage(print("tall", "101_1.png"));
    GrayImage light = original, dark = original;
    for (std::size_t i = 0; i < original.pixels.size(); ++i) {
        // light maps 0..255 onto 180..250; dark cubes the normalized level and scales it to 120,
        // so 255 gives 120 and 128 gives about 15.
        light.pixels[i] = static_cast<std::uint8_t>(180 + original.pixels[i] * 70 / 255);
        dark.pixels[i] = static_cast<std::uint8_t>(std::pow(original.pixels[i] / 255.0, 3.0) * 120);
    }
    const auto n = static_cast<double>(extract(original).minutiae.size());
    for (const GrayImage* img : {&light, &dark}) {
        const FeatureSet f = extract(*img);
        // Each count may differ from the original's by up to 35 percent.
        EXPECT_NEAR(static_cast<double>(f.minutiae.size()), n, 0.35 * n);
    }
}

TEST(Extract, AcceptsLightCleanPressesAndFlagsTooFaintOnes) {
    // A light press with clean ridges (its grey levels squeezed into 56 near white) is usable;
    // the same press with its contrast cut to two thirds (ridges still found, but breaking
    // into grain on real sensors) is too faint.
    GrayImage light = loadImage(print("square", "107_1.png"));
    // Squeezes the levels so that 0 becomes 199 and 255 stays 255.
    for (std::uint8_t& p : light.pixels) p = static_cast<std::uint8_t>(199 + p * 56 / 255);
    GrayImage faint = light;
    for (std::size_t i = 0; i < light.pixels.size(); ++i)
        faint.pixels[i] = static_cast<std::uint8_t>(220 + (light.pixels[i] - 220) * 2 / 3);
    struct Case {
        const char* name;
        const GrayImage* image;
        ImageQuality expected;
    };
    const Case cases[] = {{"light", &light, ImageQuality::Good},
                          {"faint", &faint, ImageQuality::LowContrast}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FeatureSet f = extract(*c.image);
        EXPECT_EQ(f.quality, static_cast<int>(c.expected))
            << describe(static_cast<ImageQuality>(f.quality));
    }
}

TEST(Extract, ResamplesOtherResolutions) {
    GrayImage img = loadImage(print("square", "101_1.png"));
    const GrayImage big = loadImage(print("square", "101_1.png"), 400);
    // A width of 375 at 500 dpi means the file is 300 pixels wide when read as 400 dpi: 300 × 500
    // / 400 = 375.
    EXPECT_EQ(big.width, 375);  // a 400 dpi image is enlarged to 500 dpi
    img.resolution = 1000;      // extract() resamples too
    const FeatureSet f = extract(img);
    // The 300-pixel image labelled 1000 dpi is halved to 500 dpi: 300 × 500 / 1000 = 150.
    EXPECT_EQ(f.width, 150);
}

TEST(Extract, ObserverSeesEveryStage) {
    // Counts every callback, one per stage hook, and keeps the minutia counts from before and
    // after filtering.
    struct Counter : ExtractObserver {
        int calls = 0;
        std::size_t detected = 0, filtered = 0;
        void onInput(const GrayImage&) override { ++calls; }
        void onNormalized(const FloatPlane&) override { ++calls; }
        void onOrientation(const OrientationField&) override { ++calls; }
        void onMask(const Mask&) override { ++calls; }
        void onPeriod(const FloatPlane&) override { ++calls; }
        void onEnhanced(const FloatPlane&) override { ++calls; }
        void onBinary(const BytePlane&) override { ++calls; }
        void onSkeleton(const BytePlane&) override { ++calls; }
        void onDetected(const std::vector<DetectedMinutia>& v) override {
            ++calls, detected = v.size();
        }
        void onFiltered(const std::vector<DetectedMinutia>& v) override {
            ++calls, filtered = v.size();
        }
        void onFeatures(const FeatureSet&) override { ++calls; }
    };
    // The synthetic print's ridges are a little denser than the stages expect, so it is
    // extracted enlarged and its first five stages are seen twice; a quarter larger, not.
    const GrayImage dense = loadImage(print("square", "102_1.png"));
    GrayImage wide = enlarge(dense, 1.25);
    // The enlarged copy is labelled 500 dpi, so extract treats it as already at its working
    // resolution.
    wide.resolution = 500;
    for (const auto& [image, calls] : {std::pair{wide, 11}, std::pair{dense, 16}}) {
        SCOPED_TRACE(calls);
        Counter counter;
        const FeatureSet f = extract(image, {}, &counter);
        EXPECT_EQ(counter.calls, calls);
        // Filtering must drop some detected minutiae, and whatever survives must be exactly the
        // returned set.
        EXPECT_GT(counter.detected, counter.filtered);
        EXPECT_EQ(counter.filtered, f.minutiae.size());
    }
}

TEST(Extract, RejectsAnImageWithoutPixels) {
    // Both an image with no size and a 100 by 100 image with an empty pixel vector are refused
    // with runtime_error.
    EXPECT_THROW(extract(GrayImage{}), std::runtime_error);
    GrayImage broken{100, 100, 500, {}};
    EXPECT_THROW(extract(broken), std::runtime_error);
}

// Enlargement settings out of their sensible range still give an extraction, never an error:
// the factor stays between 1 and what resampling takes.
TEST(Extract, ScaleSettingsOutOfRangeStillExtract) {
    const GrayImage dense = loadImage(print("square", "102_1.png"));
    struct Case {
        float target, least, most;
    };
    // The cases are a huge upper bound, bounds both below 1, a target beyond its bounds, and a
    // negative target; each must still give a good extraction with every minutia inside the image.
    for (const Case c : {Case{9.75f, 1.08f, 50.0f}, Case{9.75f, 0.5f, 0.9f},
                         Case{60.0f, 1.0f, 9.0f}, Case{-1.0f, 1.08f, 1.2f}}) {
        SCOPED_TRACE(c.most);
        ExtractParams params;
        params.scale = {c.target, c.least, c.most};
        const FeatureSet f = extract(dense, params);
        EXPECT_EQ(f.quality, 0);
        EXPECT_GE(f.minutiae.size(), 15u);
        for (const Minutia& m : f.minutiae) EXPECT_TRUE(m.x < f.width && m.y < f.height);
    }
}
