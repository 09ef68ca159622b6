// The libfprint sensor on libfprint's real code path, through its virtual image driver: the test
// plays the scanner on the driver's socket (two native int32 values, width and height, then the
// grey pixels; a negative width is a command: -1 retry, -2 error, -5 unplug). Presses, retry
// outcomes and storms of them, device errors, an unplugged scanner found again, closing in the
// middle of a capture and opening again, no scanner.
//
// An image or command that reaches the driver between two captures is dropped by libfprint, so
// the test sends until the sensor hands over a press.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/image/ImageLoader.h"
#include "engine/sensor/LibfprintSensor.h"
#include "tests/support/fprint/VirtualImageScanner.h"
#include "tests/support/qt/GuiApplication.h"

using namespace lumo::engine;
namespace fs = std::filesystem;

namespace {

void runEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class LibfprintCapture : public ::testing::Test {
protected:
    void SetUp() override {
        lumo::test::ensureGuiApplication();
        ASSERT_TRUE(temp.isValid());
        // Never a real scanner: only the virtual image driver, on a socket of this test.
        ::setenv("FP_DRIVERS_WHITELIST", "virtual_image", 1);
        ::setenv("FP_VIRTUAL_IMAGE", socketPath.c_str(), 1);
        ASSERT_TRUE(LibfprintSensor::waitForClosedDevices(10000));
    }
    void TearDown() override {
        sensor.close();
        EXPECT_TRUE(LibfprintSensor::waitForClosedDevices(10000));
    }

    void openSensor(LibfprintSensor& s) {
        s.onPress = [this](const SensorPress& press) { presses.push_back(press); };
        ASSERT_EQ(s.open(), 0) << s.lastProblem();
    }

    // Sends a message until a press arrives (messages between captures are dropped); the
    // first press, or nullopt after 30 s.
    std::optional<SensorPress> pressBy(std::int32_t first, std::int32_t second,
                                       const std::vector<std::uint8_t>& pixels = {}) {
        presses.clear();
        QElapsedTimer clock;
        clock.start();
        while (presses.empty() && clock.elapsed() < 30000) {
            std::atomic<bool> done{false};
            bool sent = false;
            // The driver runs on this thread's event loop: the sender is another thread.
            std::thread sender([&] {
                sent = lumo::test::sendToVirtualScanner(socketPath, first, second, pixels);
                done = true;
            });
            while (!done) runEventLoop(20);
            sender.join();
            EXPECT_TRUE(sent) << "the driver's socket " << socketPath << " does not answer";
            if (!sent) return std::nullopt;
            for (int i = 0; i < 40 && presses.empty(); ++i) runEventLoop(25);
        }
        if (presses.empty()) return std::nullopt;
        return presses.front();
    }

    std::optional<SensorPress> pressImage(const GrayImage& image) {
        return pressBy(image.width, image.height, image.pixels);
    }

    static GrayImage print(const char* name) {
        return loadImage((fs::path(LUMO_TEST_PRINTS_DIR) / "tall" / name).string(), 500);
    }

    QTemporaryDir temp;
    std::string socketPath = (fs::path(temp.path().toStdString()) / "scanner").string();
    LibfprintSensor sensor{LibfprintSensor::Options{}};
    std::vector<SensorPress> presses;
};

TEST_F(LibfprintCapture, EachCaptureIsAPressOfTheImageAt500Dpi) {
    openSensor(sensor);
    EXPECT_TRUE(sensor.isOpen());
    EXPECT_EQ(sensor.serialNumber().rfind("virtual_image:", 0), 0u) << sensor.serialNumber();
    EXPECT_EQ(sensor.signal(11, true), 0);

    for (const char* name : {"101_1.png", "102_1.png"}) {
        SCOPED_TRACE(name);
        const GrayImage sent = print(name);
        const auto press = pressImage(sent);
        ASSERT_TRUE(press.has_value());
        ASSERT_TRUE(press->image.has_value()) << press->error;
        EXPECT_EQ(press->image->width, sent.width);
        EXPECT_EQ(press->image->height, sent.height);
        EXPECT_EQ(press->image->resolution, 500);
        EXPECT_EQ(press->image->pixels, sent.pixels);
    }
}

TEST_F(LibfprintCapture, RetryOutcomesArePoorPressesWithAHint) {
    // FP_DEVICE_RETRY codes: general, too short, centre finger, remove finger.
    const struct {
        int code;
        int quality;
        const char* hint;
    } cases[] = {{0, 5, "could not be read"},
                 {1, 2, "too short"},
                 {2, 2, "not centred"},
                 {3, 3, "Lift the finger"}};
    openSensor(sensor);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const auto press = pressBy(-1, c.code);
        ASSERT_TRUE(press.has_value());
        EXPECT_FALSE(press->image.has_value());
        EXPECT_EQ(press->failedQuality, c.quality);
        EXPECT_FALSE(press->fault);
        EXPECT_NE(press->error.find(c.hint), std::string::npos) << press->error;
    }
    // Capturing goes on.
    const auto press = pressImage(print("103_1.png"));
    ASSERT_TRUE(press.has_value());
    EXPECT_TRUE(press->image.has_value()) << press->error;
}

TEST_F(LibfprintCapture, ADeviceErrorIsRetriedAndThreeInARowStopTheScanner) {
    openSensor(sensor);
    // A protocol error (FP_DEVICE_ERROR_PROTO): no press, the capture pauses and starts again.
    bool paused = false;
    for (int attempt = 0; attempt < 20 && !paused; ++attempt) {
        std::atomic<bool> done{false};
        std::thread sender([&] {
            lumo::test::sendToVirtualScanner(socketPath, -2, 5);
            done = true;
        });
        for (int i = 0; (i < 40 || !done) && !paused; ++i) {
            runEventLoop(25);
            paused = !sensor.capturing();
        }
        while (!done) runEventLoop(20);
        sender.join();
    }
    ASSERT_TRUE(paused) << "the error never reached the capture";
    QElapsedTimer clock;
    clock.start();
    while (!sensor.capturing() && clock.elapsed() < 30000) runEventLoop(25);
    EXPECT_TRUE(sensor.capturing());
    EXPECT_TRUE(presses.empty());
    auto press = pressImage(print("104_1.png"));
    ASSERT_TRUE(press.has_value());
    EXPECT_TRUE(press->image.has_value()) << press->error;

    // Errors again and again: the third in a row stops the scanner, with a fault that says so.
    press = pressBy(-2, 5);
    ASSERT_TRUE(press.has_value());
    EXPECT_TRUE(press->fault);
    EXPECT_FALSE(press->image.has_value());
    EXPECT_NE(press->error.find("3 times in a row"), std::string::npos) << press->error;
    EXPECT_NE(press->error.find("plug it in again"), std::string::npos) << press->error;
    runEventLoop(1500);
    EXPECT_FALSE(sensor.capturing());
    EXPECT_EQ(presses.size(), 1u);
}

TEST_F(LibfprintCapture, AnUnpluggedScannerStopsAndIsFoundWhenOpenedAgain) {
    openSensor(sensor);
    const auto press = pressBy(-5, 0);
    ASSERT_TRUE(press.has_value());
    EXPECT_TRUE(press->fault);
    EXPECT_FALSE(press->image.has_value());
    EXPECT_NE(press->error.find("unplugged"), std::string::npos) << press->error;
    EXPECT_FALSE(sensor.capturing());

    // Plugged in again: closed and opened, the sensor looks for its scanner afresh.
    sensor.close();
    openSensor(sensor);
    const auto again = pressImage(print("106_1.png"));
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(again->image.has_value()) << again->error;
}

TEST_F(LibfprintCapture, AStormOfRetriesLeavesTheCaptureAlive) {
    openSensor(sensor);
    const std::vector<lumo::test::VirtualScannerMessage> storm(100, {-1, 0, {}});
    for (int gapMs : {0, 20, 100}) {
        SCOPED_TRACE(gapMs);
        presses.clear();
        std::atomic<bool> done{false};
        std::thread sender([&] {
            EXPECT_TRUE(lumo::test::sendToVirtualScanner(socketPath, storm, gapMs));
            done = true;
        });
        while (!done) runEventLoop(20);
        sender.join();
        // Whatever of the storm came through came as retries; then a press is a press.
        for (const SensorPress& p : presses) {
            EXPECT_FALSE(p.fault) << p.error;
            EXPECT_FALSE(p.image.has_value());
        }
        const GrayImage sent = print("107_1.png");
        std::optional<SensorPress> press;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000 && !(press && press->image)) press = pressImage(sent);
        ASSERT_TRUE(press && press->image) << "no capture after the storm";
        EXPECT_EQ(press->image->pixels, sent.pixels);
    }
}

TEST_F(LibfprintCapture, ClosingInTheMiddleOfACaptureLetsTheNextOpenWork) {
    {
        LibfprintSensor first{LibfprintSensor::Options{}};
        bool late = false;
        first.onPress = [&late](const SensorPress&) { late = true; };
        ASSERT_EQ(first.open(), 0) << first.lastProblem();
        runEventLoop(300);
        EXPECT_TRUE(first.capturing());
        first.close();
        EXPECT_FALSE(first.isOpen());
        first.close();  // twice is harmless
        runEventLoop(300);
        EXPECT_FALSE(late);

        // Opened again, then destroyed while it waits for a finger.
        ASSERT_EQ(first.open(), 0) << first.lastProblem();
        runEventLoop(300);
    }
    openSensor(sensor);
    const auto press = pressImage(print("105_1.png"));
    ASSERT_TRUE(press.has_value());
    EXPECT_TRUE(press->image.has_value()) << press->error;
}

TEST_F(LibfprintCapture, NoScannerAndAnIndexBeyondTheScanners) {
    ::unsetenv("FP_VIRTUAL_IMAGE");
    EXPECT_EQ(sensor.open(), 2);
    EXPECT_FALSE(sensor.isOpen());
    EXPECT_NE(sensor.lastProblem().find("No fingerprint scanner"), std::string::npos)
        << sensor.lastProblem();
    EXPECT_TRUE(listLibfprintDevices().empty());

    ::setenv("FP_VIRTUAL_IMAGE", socketPath.c_str(), 1);
    const auto devices = listLibfprintDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].driver, "virtual_image");
    EXPECT_TRUE(devices[0].canCapture);
    EXPECT_EQ(unusableScannersText(devices), "");
    EXPECT_NE(unusableScannersText({{"synaptics", "1", "Synaptics Sensors", false}})
                  .find("matches fingers on its own chip"),
              std::string::npos);

    LibfprintSensor second{LibfprintSensor::Options{1}};
    EXPECT_EQ(second.open(), 2);
    EXPECT_NE(second.lastProblem().find("SensorIndex 1"), std::string::npos)
        << second.lastProblem();
}

}  // namespace
