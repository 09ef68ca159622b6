/*
 * Turns image bytes from a file, memory or a scanner frame into an 8-bit grey image at the working
 * resolution, and throws ImageError with a readable message on any failure. decodeImage tells the
 * format from the leading bytes. It reads PGM itself and hands the other formats to Qt's
 * QImageReader after checkComplete has made sure the file does not end early. For Qt formats the
 * size is checked twice: from the header before decoding, and on the decoded image. The resolution
 * comes from the caller if given, else from the file, else the working default. Every path ends in
 * toWorkingImage, which refuses results larger than kMaxWorkingSide before resampling.
 */
#include "engine/image/ImageLoader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/image/ImageError.h"
#include "engine/image/Resample.h"
#include "platform/file/RegularFile.h"

namespace lumo::engine {
namespace {

// Formats are told apart by their magic bytes alone; the file name plays no part.
enum class Format { Unknown, Bmp, Png, Jpeg, Tiff, Pgm };

// Returns the first format whose magic bytes open the buffer; a buffer shorter than a signature
// never matches it, so a one-byte file is Unknown.
Format sniff(const std::vector<std::uint8_t>& b) {
    auto starts = [&](std::initializer_list<int> magic) {
        if (b.size() < magic.size()) return false;
        std::size_t i = 0;
        for (int m : magic)
            if (b[i++] != static_cast<std::uint8_t>(m)) return false;
        return true;
    };
    // Only two bytes are compared, so any buffer starting with "BM" counts as BMP here.
    if (starts({'B', 'M'})) return Format::Bmp;
    if (starts({0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a})) return Format::Png;
    if (starts({0xff, 0xd8, 0xff})) return Format::Jpeg;
    // TIFF in little-endian (II) or big-endian (MM) byte order, each followed by 42 stored in that
    // order.
    if (starts({'I', 'I', 42, 0}) || starts({'M', 'M', 0, 42})) return Format::Tiff;
    // Binary (P5) or plain-text (P2) PGM; every other netpbm variant sniffs as Unknown.
    if (starts({'P', '5'}) || starts({'P', '2'})) return Format::Pgm;
    return Format::Unknown;
}

// A little-endian 32-bit field, as BMP headers store them; the caller must keep at + 3 inside b.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
}
// A big-endian 32-bit field, as PNG chunk lengths are stored.
std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
           static_cast<std::uint32_t>(b[at + 2]) << 8 | static_cast<std::uint32_t>(b[at + 3]);
}

[[noreturn]] void truncated(const std::string& name) {
    throw ImageError(name + " is truncated or damaged: the image data ends early");
}

// Decoders of some formats paint missing rows grey instead of failing; these checks find
// files that end before their image data does.
void checkComplete(Format f, const std::vector<std::uint8_t>& b, const std::string& name) {
    switch (f) {
        case Format::Png: {
            // Walk the chunks up to IEND; every chunk must lie inside the file.
            std::size_t at = 8;
            // Each chunk is 4 length bytes, 4 type bytes, len data bytes and a 4-byte CRC, hence
            // 12 + len. For example, the 13-byte IHDR right after the 8-byte signature spans bytes
            // 8 to 32, so the next chunk starts at 33.
            for (;;) {
                if (at + 12 > b.size()) truncated(name);
                const std::uint32_t len = be32(b, at);
                // len > b.size() is tested first, so a huge length is refused before the sum is
                // formed.
                if (len > b.size() || at + 12 + len > b.size()) truncated(name);
                // IEND counts only once its whole chunk, CRC included, lies inside the file; any
                // bytes after it are ignored.
                if (std::memcmp(&b[at + 4], "IEND", 4) == 0) return;
                at += 12 + len;
            }
        }
        case Format::Jpeg: {
            // The end-of-image marker must follow the last start-of-scan; inside entropy-coded
            // data 0xff is always stuffed, so FF D9 there is the real marker.
            std::size_t lastSos = 0;
            // The scan starts at offset 2, past the start-of-image marker, so lastSos stays 0
            // exactly when no FF DA occurs.
            for (std::size_t i = 2; i + 1 < b.size(); ++i)
                if (b[i] == 0xff && b[i + 1] == 0xda) lastSos = i;
            if (lastSos == 0) truncated(name);
            for (std::size_t i = lastSos + 2; i + 1 < b.size(); ++i)
                if (b[i] == 0xff && b[i + 1] == 0xd9) return;
            truncated(name);
        }
        case Format::Bmp: {
            // 54 bytes cover the 14-byte file header and the 40-byte info header whose fields are
            // read below.
            if (b.size() < 54) truncated(name);
            const std::uint32_t offset = le32(b, 10);
            const std::uint32_t headerSize = le32(b, 14);
            if (headerSize < 40) return;  // old OS/2 headers: leave to the decoder
            const auto width = static_cast<std::int32_t>(le32(b, 18));
            const auto height = static_cast<std::int32_t>(le32(b, 22));
            const unsigned bpp = b[28] | (b[29] << 8);
            const std::uint32_t compression = le32(b, 30);
            // 0 is uncompressed and 3 is bit fields, whose rows have a fixed size; any other code
            // is left to the decoder.
            if (compression != 0 && compression != 3) return;  // RLE: sizes vary
            if (width <= 0 || bpp == 0) return;
            // Rows are padded to whole 4-byte words. Width 101 at 24 bpp gives (2424 + 31) / 32 =
            // 76 words, which is 304 bytes. The sum is done in 64 bits so large widths cannot
            // overflow.
            const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bpp + 31) / 32) * 4;
            const std::uint64_t rows =
                static_cast<std::uint64_t>(std::abs(static_cast<long>(height)));
            if (offset + stride * rows > b.size()) truncated(name);
            return;
        }
        default:
            return;
    }
}

int dpiFromImage(const QImage& image) {
    // Qt stores resolution per metre, and 0.0254 metres per inch turns 19685 into 500 dpi. A 72
    // dpi file (2835 per metre) falls below kMinScannerDpi and gets kWorkingResolution instead, as
    // does any value outside the scanner range.
    const int dpi = static_cast<int>(std::lround(image.dotsPerMeterX() * 0.0254));
    return (dpi >= kMinScannerDpi && dpi <= kMaxScannerDpi) ? dpi : kWorkingResolution;
}

// Reads PGM (binary P5 and plain P2) with maxval up to 65535.
GrayImage decodePgm(const std::vector<std::uint8_t>& b, const std::string& name) {
    // Parsing starts after the two magic bytes, which sniff has already matched before this
    // function is called.
    std::size_t at = 2;
    // Skips whitespace and # comments running to the end of the line, repeating until neither
    // comes next, since the header allows comments between fields.
    auto skipSpace = [&] {
        for (;;) {
            while (at < b.size() && std::isspace(b[at])) ++at;
            if (at < b.size() && b[at] == '#') {
                while (at < b.size() && b[at] != '\n') ++at;
                continue;
            }
            return;
        }
    };
    // Parses one unsigned decimal field. Values above 1000000 are refused while parsing, which
    // keeps v far from overflow and the later int casts exact.
    auto number = [&]() -> long {
        skipSpace();
        if (at >= b.size() || !std::isdigit(b[at]))
            throw ImageError(name + " is not a valid PGM file: bad header");
        long v = 0;
        while (at < b.size() && std::isdigit(b[at])) {
            v = v * 10 + (b[at++] - '0');
            if (v > 1000000) throw ImageError(name + " is not a valid PGM file: bad header");
        }
        return v;
    };
    const bool binary = b[1] == '5';
    // Width, height and maximum value, in the order the header stores them.
    const long w = number(), h = number(), maxval = number();
    if (maxval <= 0 || maxval > 65535)
        throw ImageError(name + " is not a valid PGM file: bad maximum value");
    // Checked before the pixel buffer is sized, so a header claiming a huge image throws instead
    // of allocating.
    checkImageSize(static_cast<int>(w), static_cast<int>(h), name);
    GrayImage img;
    img.width = static_cast<int>(w);
    img.height = static_cast<int>(h);
    // PGM carries no resolution, so the working resolution stands unless the caller's dpi replaces
    // it.
    img.resolution = kWorkingResolution;
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    img.pixels.resize(n);
    // Maps 0..maxval onto 0..255 with rounding. With maxval 1023, the value 512 gives (130560 +
    // 511) / 1023 = 128.
    auto scale = [&](long v) {
        return static_cast<std::uint8_t>(std::clamp((v * 255 + maxval / 2) / maxval, 0L, 255L));
    };
    if (binary) {
        // The header must end in whitespace; a file that stops right after the maximum value
        // counts as truncated.
        if (at >= b.size() || !std::isspace(b[at])) truncated(name);
        ++at;  // exactly one whitespace byte before the raster
        // Values above 255 take two bytes, most significant first.
        const std::size_t bytesPer = maxval > 255 ? 2 : 1;
        // at <= b.size() holds here, so the subtraction cannot wrap.
        if (b.size() - at < n * bytesPer) truncated(name);
        for (std::size_t i = 0; i < n; ++i) {
            const long v = bytesPer == 2 ? (b[at + 2 * i] << 8 | b[at + 2 * i + 1]) : b[at + i];
            // Samples above maxval are clamped rather than rejected.
            img.pixels[i] = scale(std::min(v, maxval));
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            // In plain PGM each sample is a decimal number. Running out before n samples means a
            // truncated file, while a non-digit throws from number().
            skipSpace();
            if (at >= b.size()) truncated(name);
            img.pixels[i] = scale(std::min(number(), maxval));
        }
    }
    return img;
}

// Grayscale8 rows are copied one scan line at a time, because scan lines may be padded and a
// row-by-row copy skips the padding.
GrayImage toGray(const QImage& decoded) {
    GrayImage img;
    img.width = decoded.width();
    img.height = decoded.height();
    img.pixels.resize(static_cast<std::size_t>(img.width) * img.height);
    if (decoded.format() == QImage::Format_Grayscale8) {
        for (int y = 0; y < img.height; ++y)
            std::memcpy(img.pixels.data() + static_cast<std::size_t>(y) * img.width,
                        decoded.constScanLine(y), static_cast<std::size_t>(img.width));
        return img;
    }
    // Transparent parts count as white paper.
    const QImage argb = decoded.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < img.width; ++x) {
            const QRgb p = row[x];
            const int a = qAlpha(p);
            // Rec. 601 luma weights in thousandths, rounded: pure red gives (255 * 299 + 500) /
            // 1000 = 76.
            const int grey = (qRed(p) * 299 + qGreen(p) * 587 + qBlue(p) * 114 + 500) / 1000;
            // Composites the pixel over white. Grey 0 at alpha 128 gives (0 + 255 * 127 + 127) /
            // 255 = 127, and a fully transparent pixel becomes 255.
            img.pixels[static_cast<std::size_t>(y) * img.width + x] =
                static_cast<std::uint8_t>((grey * a + 255 * (255 - a) + 127) / 255);
        }
    }
    return img;
}

// The image at 500 dpi. Its size is checked before the resampled image is made: a small
// image of a low resolution would otherwise become a huge one.
GrayImage toWorkingImage(GrayImage img, const std::string& name) {
    // The resolution is re-checked whatever its source, which also keeps the division below away
    // from zero.
    checkScannerResolution(img.resolution, name);
    const double factor = static_cast<double>(kWorkingResolution) / img.resolution;
    // For example, 1000 x 800 at 250 dpi gives factor 2 and 2000 x 1600, just within
    // kMaxWorkingSide. A width of 1001 would give 2002 and throw.
    const long width = std::lround(img.width * factor);
    const long height = std::lround(img.height * factor);
    if (width > kMaxWorkingSide || height > kMaxWorkingSide)
        throw ImageError(name + " is too large at " + std::to_string(img.resolution) + " dpi (" +
                         std::to_string(width) + " x " + std::to_string(height) +
                         " pixels at 500 dpi; at most " + std::to_string(kMaxWorkingSide) + " x " +
                         std::to_string(kMaxWorkingSide) + " are allowed)");
    return toWorkingResolution(std::move(img));
}

}  // namespace

void checkScannerResolution(int dpi, const std::string& name) {
    if (dpi < kMinScannerDpi || dpi > kMaxScannerDpi)
        throw ImageError(name + " has an impossible resolution of " + std::to_string(dpi) +
                         " dpi (fingerprint scanners give " + std::to_string(kMinScannerDpi) +
                         " to " + std::to_string(kMaxScannerDpi) + " dpi)");
}

void checkImageSize(int width, int height, const std::string& name) {
    if (width < kMinImageSide || height < kMinImageSide)
        throw ImageError(name + " is too small (" + std::to_string(width) + " x " +
                         std::to_string(height) + " pixels; at least " +
                         std::to_string(kMinImageSide) + " x " + std::to_string(kMinImageSide) +
                         " are needed)");
    if (width > kMaxImageSide || height > kMaxImageSide)
        throw ImageError(name + " is too large (" + std::to_string(width) + " x " +
                         std::to_string(height) + " pixels; at most " +
                         std::to_string(kMaxImageSide) + " x " + std::to_string(kMaxImageSide) +
                         " are allowed)");
}

GrayImage decodeImage(const std::vector<std::uint8_t>& bytes, int dpi, const std::string& name) {
    // An empty buffer is refused first; sniffing would otherwise report it as an unsupported
    // format.
    if (bytes.empty()) throw ImageError(name + " is empty");
    // dpi 0 means no override; any other value, negative ones included, must be a scanner
    // resolution.
    if (dpi != 0) checkScannerResolution(dpi, name);
    const Format format = sniff(bytes);
    if (format == Format::Unknown)
        throw ImageError(name + " is not a supported image (BMP, PNG, JPEG, TIFF or PGM)");

    GrayImage img;
    if (format == Format::Pgm) {
        img = decodePgm(bytes, name);
    } else {
        // Runs before any decoding, so truncated PNG, JPEG and BMP files throw instead of decoding
        // with grey rows; TIFF passes through unchecked.
        checkComplete(format, bytes, name);
        QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                        static_cast<qsizetype>(bytes.size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setDecideFormatFromContent(true);
        // size() reads only the header, so an oversized image is refused before its pixels are
        // decoded; an invalid size leaves the check until after decoding.
        const QSize size = reader.size();
        if (size.isValid()) checkImageSize(size.width(), size.height(), name);
        QImage decoded;
        if (!reader.read(&decoded) || decoded.isNull())
            throw ImageError(name + " cannot be decoded (" + reader.errorString().toStdString() +
                             "); the file is damaged or not an image");
        // Checked again on the decoded image, which covers files whose header gave no valid size.
        checkImageSize(decoded.width(), decoded.height(), name);
        img = toGray(decoded);
        img.resolution = dpiFromImage(decoded);
    }
    // The caller's dpi wins over the file's value and over the default; checkScannerResolution has
    // already vetted it.
    if (dpi > 0) img.resolution = dpi;
    return toWorkingImage(std::move(img), name);
}

GrayImage loadImage(const std::string& path, int dpi) {
    // The file is read whole under a byte limit, and each non-Ok status gets its own message.
    const platform::FileRead read = platform::readRegularFile(path, kMaxImageFileBytes);
    switch (read.status) {
        case platform::FileReadStatus::Ok:
            break;
        case platform::FileReadStatus::NotRegular:
            throw ImageError("the image file " + path + " is not a regular file");
        case platform::FileReadStatus::TooLarge:
            throw ImageError("the image file " + path + " is too large to be a fingerprint image");
        case platform::FileReadStatus::Missing:
            throw ImageError("cannot open the image file " + path);
        case platform::FileReadStatus::Failed:
            throw ImageError("cannot read the image file " + path + ": " + read.reason());
    }
    // The bytes are copied into the vector form decodeImage takes, and the path goes into the name
    // used in every message.
    const std::vector<std::uint8_t> bytes(read.bytes.begin(), read.bytes.end());
    return decodeImage(bytes, dpi, "the image file " + path);
}

GrayImage imageFromRaw(int width, int height, int dpi, const std::uint8_t* data, std::size_t size) {
    const std::string name = "the scanner frame";
    // Size and resolution are checked before data is touched, so need below stays at most
    // kMaxImageSide squared bytes.
    checkImageSize(width, height, name);
    checkScannerResolution(dpi, name);
    const std::size_t need = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Extra bytes beyond width * height are ignored; fewer bytes, or no buffer at all, throw with
    // both counts.
    if (data == nullptr || size < need)
        throw ImageError("the scanner frame is incomplete (" + std::to_string(size) + " of " +
                         std::to_string(need) + " bytes)");
    GrayImage img;
    img.width = width;
    img.height = height;
    img.resolution = dpi;
    // Copies exactly need bytes, row-major with no padding.
    img.pixels.assign(data, data + need);
    return toWorkingImage(std::move(img), name);
}

}  // namespace lumo::engine
