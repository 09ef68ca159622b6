/*
 * Runs one extraction with a Recorder observer that keeps a copy of each intermediate stage. Each
 * stage is then turned into an 8-bit image and written as a numbered PNG into the output folder.
 * Orientation lines and minutia marks are painted over some of the stages. The function prints a
 * one-line summary and returns the number of final minutiae.
 */
#include "DebugImages.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "engine/extract/Extractor.h"
#include "engine/extract/ImageQuality.h"
#include "engine/image/ImageLoader.h"

namespace lumo::bench {
namespace {

using namespace lumo::engine;

// Each callback replaces its field with a copy of the stage's result. After extract() returns, the
// fields hold whatever the extractor last reported for each stage.
class Recorder : public ExtractObserver {
public:
    GrayImage input;
    FloatPlane normalized, period, enhanced;
    OrientationField orientation;
    Mask mask;
    BytePlane binary, skeleton;
    std::vector<DetectedMinutia> detected, filtered;
    FeatureSet features;

    void onInput(const GrayImage& v) override { input = v; }
    void onNormalized(const FloatPlane& v) override { normalized = v; }
    void onOrientation(const OrientationField& v) override { orientation = v; }
    void onMask(const Mask& v) override { mask = v; }
    void onPeriod(const FloatPlane& v) override { period = v; }
    void onEnhanced(const FloatPlane& v) override { enhanced = v; }
    void onBinary(const BytePlane& v) override { binary = v; }
    void onSkeleton(const BytePlane& v) override { skeleton = v; }
    void onDetected(const std::vector<DetectedMinutia>& v) override { detected = v; }
    void onFiltered(const std::vector<DetectedMinutia>& v) override { filtered = v; }
    void onFeatures(const FeatureSet& v) override { features = v; }
};

QImage grey(int w, int h) { return QImage(w, h, QImage::Format_Grayscale8); }

// Maps values from [lo, hi] linearly onto 0..255 and clamps values outside the range; ridgesDark
// inverts the result. For example, with lo -2.5 and hi 2.5, a value of 2.5 maps to 1.0, which
// becomes 0 (black) when inverted, and 0 maps to 0.5, which gives 127. The range must not be empty
// (hi != lo).
QImage fromFloat(const FloatPlane& p, float lo, float hi, bool ridgesDark) {
    QImage img = grey(p.width, p.height);
    for (int y = 0; y < p.height; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < p.width; ++x) {
            float v = std::clamp((p.at(x, y) - lo) / (hi - lo), 0.0f, 1.0f);
            if (ridgesDark) v = 1.0f - v;
            row[x] = static_cast<uchar>(v * 255);
        }
    }
    return img;
}

// A nonzero byte becomes white when ridgesDark is false and black when it is true, so ridge pixels
// can be drawn dark on a white background.
QImage fromBytes(const BytePlane& p, bool ridgesDark) {
    QImage img = grey(p.width, p.height);
    for (int y = 0; y < p.height; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < p.width; ++x) row[x] = (p.at(x, y) != 0) != ridgesDark ? 255 : 0;
    }
    return img;
}

// Copies row by row, because a QImage scan line may be padded while the pixels buffer is packed
// with a stride of width.
QImage fromGray(const GrayImage& g) {
    QImage img = grey(g.width, g.height);
    for (int y = 0; y < g.height; ++y)
        std::copy_n(&g.pixels[static_cast<std::size_t>(y) * g.width], g.width, img.scanLine(y));
    return img;
}

// A faded list is drawn entirely in thin yellow. Otherwise endings are red and every other type is
// blue. Each mark is a circle of radius 3.5 with a 10-pixel stroke pointing along the direction,
// which is taken in radians.
void drawMinutiae(QPainter& painter, const std::vector<DetectedMinutia>& list, bool faded) {
    for (const DetectedMinutia& m : list) {
        const QColor colour =
            faded ? QColor(230, 200, 0)
                  : (m.type == MinutiaType::Ending ? QColor(230, 0, 0) : QColor(0, 90, 255));
        painter.setPen(QPen(colour, faded ? 1 : 1.5));
        painter.drawEllipse(QPointF(m.x, m.y), 3.5, 3.5);
        painter.drawLine(QPointF(m.x, m.y), QPointF(m.x + 10 * std::cos(m.direction),
                                                    m.y + 10 * std::sin(m.direction)));
    }
}

// Writing is checked, so an unwritable folder stops the run with an error instead of leaving
// images silently missing.
void save(const QImage& img, const std::filesystem::path& dir, const char* name) {
    const std::string path = (dir / name).string();
    if (!img.save(QString::fromStdString(path), "PNG"))
        throw std::runtime_error("cannot write " + path);
}

}  // namespace

int writeDebugImages(const std::string& imagePath, const std::string& outDir, int dpi,
                     const engine::ExtractParams& params) {
    std::filesystem::create_directories(outDir);
    const std::filesystem::path dir(outDir);
    Recorder r;
    // The returned FeatureSet is discarded; everything written below comes from what the Recorder
    // captured during this call.
    extract(loadImage(imagePath, dpi), params, &r);

    save(fromGray(r.input), dir, "01-input.png");
    save(fromFloat(r.normalized, -2.5f, 2.5f, true), dir, "02-normalized.png");
    {
        QImage img =
            fromFloat(r.normalized, -2.5f, 2.5f, true).convertToFormat(QImage::Format_RGB32);
        QPainter painter(&img);
        // Samples the orientation every 12 pixels, starting 6 pixels in. At each point it draws a
        // 10-pixel segment centred there along the angle. The brightness of the red runs from 0.4
        // to 1 with coherence, so lines in noisy areas look darker.
        for (int y = 6; y < img.height(); y += 12)
            for (int x = 6; x < img.width(); x += 12) {
                const float a = r.orientation.angle.at(x, y), c = r.orientation.coherence.at(x, y);
                painter.setPen(QPen(QColor::fromHsvF(0.0f, 1.0f, 0.4f + 0.6f * c), 1.5));
                painter.drawLine(QPointF(x - 5 * std::cos(a), y - 5 * std::sin(a)),
                                 QPointF(x + 5 * std::cos(a), y + 5 * std::sin(a)));
            }
        save(img, dir, "03-orientation.png");
    }
    {
        OrientationField& o = r.orientation;
        save(fromFloat(o.coherence, 0.0f, 1.0f, false), dir, "04-coherence.png");
    }
    // The mask is passed to fromBytes, so it must be usable as a BytePlane; foreground is white.
    save(fromBytes(r.mask, false), dir, "05-mask.png");
    save(fromFloat(r.period, 4.0f, 16.0f, false), dir, "06-period.png");
    save(fromFloat(r.enhanced, -1.5f, 1.5f, true), dir, "07-enhanced.png");
    save(fromBytes(r.binary, true), dir, "08-binary.png");
    save(fromBytes(r.skeleton, true), dir, "09-skeleton.png");
    {
        QImage img = fromBytes(r.skeleton, true).convertToFormat(QImage::Format_RGB32);
        QPainter painter(&img);
        painter.setRenderHint(QPainter::Antialiasing);
        // The candidates before filtering are painted first in yellow and the survivors on top, so
        // a yellow mark left visible was removed by filtering.
        drawMinutiae(painter, r.detected, true);
        drawMinutiae(painter, r.filtered, false);
        save(img, dir, "10-minutiae-skeleton.png");
    }
    {
        // The same minutia coordinates are drawn on the input image, which relies on the input and
        // skeleton sharing one pixel frame.
        QImage img = fromGray(r.input).convertToFormat(QImage::Format_RGB32);
        QPainter painter(&img);
        painter.setRenderHint(QPainter::Antialiasing);
        drawMinutiae(painter, r.filtered, false);
        save(img, dir, "11-minutiae.png");
    }
    std::cout << imagePath << ": " << r.features.minutiae.size() << " minutiae ("
              << r.detected.size() << " before filtering), quality " << r.features.quality << " ("
              << describe(static_cast<ImageQuality>(r.features.quality)) << ")\n";
    return static_cast<int>(r.features.minutiae.size());
}

}  // namespace lumo::bench
