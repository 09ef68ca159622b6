/*
 * Handles image and template files and painting using Qt. toQImage converts a GrayImage for both
 * painting and saving and carries its dpi along. Saves go through QSaveFile: they are either
 * cancelled on an encode or write failure or committed, so the target file is replaced only as a
 * whole. Each failure throws EngineError naming the file.
 */
#include "engine/runtime/EngineFiles.h"

#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/EngineError.h"
#include "engine/image/ImageLoader.h"

namespace lumo::engine {

namespace {

// JPEG quality of saved images: close to the press, a fraction of a bitmap's size.
constexpr int kJpegQuality = 95;

QImage toQImage(const GrayImage& image) {
    // Rows are copied one at a time because QImage scanlines are padded to 32-bit alignment and
    // may be longer than the image width.
    QImage q(image.width, image.height, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(q.scanLine(y), image.pixels.data() + static_cast<std::size_t>(y) * image.width,
                    static_cast<std::size_t>(image.width));
    }
    // Qt stores resolution per metre. For example, 500 dpi becomes 500 / 0.0254 ≈ 19685.
    const int dotsPerMeter = static_cast<int>(std::lround(image.resolution / 0.0254));
    q.setDotsPerMeterX(dotsPerMeter);
    q.setDotsPerMeterY(dotsPerMeter);
    return q;
}

}  // namespace

GrayImage loadImageFile(const std::string& fileName, int dpi) {
    if (fileName.empty()) throw EngineError("No image file name was given");
    // 0 is the only value allowed outside the range; it leaves the resolution to the file.
    if (dpi != 0 && (dpi < kMinScannerDpi || dpi > kMaxScannerDpi)) {
        throw EngineError("The resolution " + std::to_string(dpi) + " dpi is out of range: give " +
                          std::to_string(kMinScannerDpi) + " to " + std::to_string(kMaxScannerDpi) +
                          " dpi, or 0 to take it from the file");
    }
    return loadImage(fileName, dpi);
}

void drawImageInto(QPainter* painter, const GrayImage& image, int x, int y, int width, int height) {
    if (!painter) throw EngineError("DrawImage needs something to paint on");
    if (image.empty() || width <= 0 || height <= 0) return;
    // The smaller ratio fits the whole image. Example: 400×500 into 200×200 gives scale 0.4, so
    // 160×200 drawn at x+20, y.
    const double scale = std::min(static_cast<double>(width) / image.width,
                                  static_cast<double>(height) / image.height);
    // Very thin images still get at least one pixel on each side.
    const int w = std::max(1, static_cast<int>(std::lround(image.width * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(image.height * scale)));
    const QRect target(x + (width - w) / 2, y + (height - h) / 2, w, h);
    // save/restore keeps the smoothing hint from leaking into the caller's painter.
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(target, toQImage(image));
    painter->restore();
}

void saveImageFile(const GrayImage& image, const std::string& fileName, ImageFileFormat format) {
    const bool jpeg = format == ImageFileFormat::Jpeg;
    const std::string kind = jpeg ? "JPEG" : "bitmap";
    if (image.empty()) throw EngineError("There is no fingerprint image to save yet");
    if (fileName.empty()) throw EngineError("No file name was given for the fingerprint image");
    QSaveFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::WriteOnly)) {
        throw EngineError("Cannot write the " + kind + " file " + fileName + ": " +
                          file.errorString().toStdString());
    }
    // Quality -1 lets Qt choose its default for bitmaps. cancelWriting ensures that a later
    // destruction does not leave a partial file in place.
    if (!toQImage(image).save(&file, jpeg ? "JPG" : "BMP", jpeg ? kJpegQuality : -1)) {
        file.cancelWriting();
        throw EngineError("Cannot write the " + kind + " file " + fileName +
                          ": the image could not be encoded");
    }
    if (!file.commit()) {
        throw EngineError("Cannot write the " + kind + " file " + fileName + ": " +
                          file.errorString().toStdString());
    }
}

int saveTemplateFile(const std::string& fileName, const TemplateValue& templateValue) {
    if (fileName.empty()) throw EngineError("No file name was given for the template");
    QSaveFile file(QString::fromStdString(fileName));
    const auto fail = [&] {
        throw EngineError("Cannot write the template file " + fileName + ": " +
                          file.errorString().toStdString());
    };
    if (!file.open(QIODevice::WriteOnly)) fail();
    // An empty value skips the write, so an empty file is committed and the function answers 0. A
    // short write counts as failure.
    if (!templateValue.empty() && file.write(reinterpret_cast<const char*>(templateValue.data()),
                                             static_cast<qint64>(templateValue.size())) !=
                                      static_cast<qint64>(templateValue.size())) {
        file.cancelWriting();
        fail();
    }
    // The target file appears or changes only here.
    if (!file.commit()) fail();
    return static_cast<int>(templateValue.size());
}

}  // namespace lumo::engine
