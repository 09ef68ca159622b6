// fpcapture: checks a real fingerprint scanner before a program uses it.
//
//     fpcapture --list                     the scanners libfprint sees, usable or not, and why
//     fpcapture [--index N] [--timeout S] IMAGE.png
//                                          one press from scanner N (default 0, the first that
//                                          gives images) saved as a 500 dpi PNG, with its
//                                          quality code (0 good)
//
// Poor presses the scanner asks to repeat (too short, not centred, ...) are reported and
// waited past; the first image ends the capture, also a poor one (its quality says so).
//
// Exit status: 0 listed or captured, 1 the scanner failed or no press came in time, 2 no
// usable scanner (or usage error).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <cmath>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "engine/extract/Extractor.h"
#include "engine/extract/ImageQuality.h"
#include "engine/sensor/LibfprintSensor.h"

using namespace lumo::engine;

namespace {

// Printed on stdout for --help, and on stderr after each usage error.
constexpr const char* kUsage =
    "usage: fpcapture --list\n"
    "       fpcapture [--index N] [--timeout SECONDS] IMAGE.png\n"
    "lists the fingerprint scanners libfprint sees, or captures one press from scanner N\n"
    "(counted from 0 among the scanners that give images) into IMAGE.png\n";

// Qt messages below critical are dropped. Critical and fatal ones go to stderr with a "qt:"
// prefix.
void quietQt(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::cerr << "qt: " << message.toStdString() << std::endl;
}

// Accepts only plain decimal digits, at most six of them, so stoi cannot overflow. For example,
// "007" gives 7. Null or empty text is rejected. An out-of-range value is still stored in value,
// but the function returns false.
bool parseCount(const char* text, int low, int high, int& value) {
    if (!text || !*text || std::strlen(text) > 6) return false;
    for (const char* c = text; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    value = std::stoi(text);
    return value >= low && value <= high;
}

// Returns 2, which becomes the exit status for usage errors.
int usage(const std::string& message) {
    std::cerr << "fpcapture: " << message << "\n" << kUsage;
    return 2;
}

// index counts only scanners that can capture, which matches the numbering --index uses. The exit
// status is 0 even when no scanner is found.
int list() {
    const auto devices = listLibfprintDevices();
    int index = 0;
    for (const LibfprintDevice& device : devices) {
        if (!device.canCapture) continue;
        std::cout << index++ << ": " << device.name << " (driver " << device.driver << ", device "
                  << device.deviceId << ")\n";
    }
    if (index == 0) std::cout << "no fingerprint scanner that gives images is connected\n";
    if (const std::string others = unusableScannersText(devices); !others.empty())
        std::cout << others << "\n";
    return 0;
}

// Rows are copied one by one because QImage pads each scan line to a multiple of 4 bytes. A width
// of 121 has a stride of 124, while the source rows are packed.
bool savePng(const GrayImage& image, const std::string& file) {
    QImage picture(image.width, image.height, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(picture.scanLine(y),
                    image.pixels.data() + static_cast<std::size_t>(y) * image.width,
                    static_cast<std::size_t>(image.width));
    }
    // PNG stores dots per metre: 500 dpi / 0.0254 = 19685.04, which rounds to 19685.
    const int dotsPerMeter = static_cast<int>(std::lround(image.resolution / 0.0254));
    picture.setDotsPerMeterX(dotsPerMeter);
    picture.setDotsPerMeterY(dotsPerMeter);
    return picture.save(QString::fromStdString(file), "PNG");
}

}  // namespace

int main(int argc, char* argv[]) {
    qInstallMessageHandler(quietQt);
    QCoreApplication app(argc, argv);
    int index = 0;
    int timeoutSeconds = 60;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        // --list must be the only argument (argc == 2). Otherwise it is a usage error.
        if (arg == "--list") return argc == 2 ? list() : usage("--list takes nothing else");
        if (arg == "--index") {
            // A missing value is passed as nullptr, which parseCount rejects.
            if (!parseCount(i + 1 < argc ? argv[i + 1] : nullptr, 0, 99, index))
                return usage("--index needs a number from 0 to 99");
            ++i;
        } else if (arg == "--timeout") {
            if (!parseCount(i + 1 < argc ? argv[i + 1] : nullptr, 1, 86400, timeoutSeconds))
                return usage("--timeout needs a number of seconds from 1");
            ++i;
        } else if (arg.rfind("--", 0) == 0) {
            return usage("unknown option " + arg);
        } else if (output.empty()) {
            output = arg;
        } else {
            return usage("one image file only");
        }
    }
    if (output.empty()) return usage("name the PNG file to write");

    // The sensor is opened at the index counted among capturing scanners.
    LibfprintSensor sensor({index});
    std::optional<GrayImage> captured;
    std::string failure;
    QEventLoop loop;
    // An image or a fault ends the event loop. A poor press is only printed, and the wait goes on.
    sensor.onPress = [&](const SensorPress& press) {
        if (press.image) {
            captured = press.image;
            loop.quit();
        } else if (press.fault) {
            failure = press.error;
            loop.quit();
        } else {
            std::cout << "poor press (quality " << press.failedQuality << "): " << press.error
                      << std::endl;
        }
    };
    // A scanner that will not open exits with 2, while an exception exits with 1.
    try {
        if (sensor.open() != 0) {
            std::cerr << "fpcapture: " << sensor.lastProblem() << "\n";
            return 2;
        }
    } catch (const std::exception& e) {
        std::cerr << "fpcapture: " << e.what() << "\n";
        return 1;
    }
    std::cout << "scanner " << sensor.serialNumber() << ": place a finger on it" << std::endl;
    // When the timeout quits the loop with nothing captured, the run ends with the "no press came"
    // message and status 1.
    QTimer::singleShot(timeoutSeconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    // The callback captures the loop and locals by reference, so it is cleared before closing so
    // that no later press writes into them.
    sensor.onPress = nullptr;
    sensor.close();
    LibfprintSensor::waitForClosedDevices(5000);

    // A fault wins even if an image was also stored.
    if (!failure.empty()) {
        std::cerr << "fpcapture: " << failure << "\n";
        return 1;
    }
    if (!captured) {
        std::cerr << "fpcapture: no press came within " << timeoutSeconds << " seconds\n";
        return 1;
    }
    // The quality is worked out from the captured image and reported even when it is poor. The
    // exit status is still 0.
    const int quality = extract(*captured).quality;
    if (!savePng(*captured, output)) {
        std::cerr << "fpcapture: " << output << " cannot be written\n";
        return 1;
    }
    std::cout << "captured " << output << " (" << captured->width << " x " << captured->height
              << ", " << captured->resolution << " dpi), quality " << quality << " ("
              << describe(static_cast<ImageQuality>(quality)) << ")" << std::endl;
    return 0;
}
