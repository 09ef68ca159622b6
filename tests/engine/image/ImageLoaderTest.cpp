/*
 * Tests decodeImage, loadImage and imageFromRaw. Images are encoded in memory through Qt or
 * written by hand as PGM, and the results are checked for size, resolution and known pixels.
 * Damaged, empty, unknown, wrongly sized and non-regular inputs must throw ImageError, whose text
 * names the problem or the file. Every output is at 500 dpi: a resolution from the file or from
 * the caller rescales the image. The accepted range is 250..1500 dpi, and the size limits apply to
 * the rescaled result. messageOf returns the error text, or an empty string when decoding
 * succeeds.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/image/ImageError.h"
#include "engine/image/ImageLoader.h"
#include "tests/support/file/TestFifo.h"

using namespace lumo::engine;

namespace {

const std::string kPrint = std::string(LUMO_TEST_PRINTS_DIR) + "/square/101_1.png";

// A grey test pattern with a known pixel at (3, 5).
QImage pattern(int w, int h, QImage::Format format = QImage::Format_Grayscale8) {
    // The pattern is always drawn in greyscale and then converted, so every pixel format holds the
    // same grey levels. Each pixel is (7x + 3y) mod 256; the cell at (3, 5) would be 36 but is set
    // to 17.
    QImage img(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.scanLine(y)[x] = static_cast<uchar>((x * 7 + y * 3) % 256);
    img.scanLine(5)[3] = 17;
    return img.convertToFormat(format);
}

std::vector<std::uint8_t> encode(const QImage& img, const char* format, int dpi = 0) {
    QImage copy = img;
    if (dpi > 0) {
        // Qt stores resolution in dots per metre. For example, 1000 dpi becomes round(1000 /
        // 0.0254) = 39370.
        copy.setDotsPerMeterX(static_cast<int>(dpi / 0.0254 + 0.5));
        copy.setDotsPerMeterY(static_cast<int>(dpi / 0.0254 + 0.5));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG is saved at quality 100 to keep its lossy error small; -1 keeps Qt's default for the
    // other formats.
    EXPECT_TRUE(copy.save(&buffer, format, format == std::string("JPEG") ? 100 : -1)) << format;
    return {bytes.begin(), bytes.end()};
}

std::vector<std::uint8_t> pgm(int w, int h, bool binary) {
    // P5 stores binary bytes and P2 stores decimal text. The comment line checks that header
    // comments are skipped. Pixel i is 7i mod 256.
    std::string header = (binary ? "P5\n" : "P2\n") + std::string("# comment\n") +
                         std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<std::uint8_t> out(header.begin(), header.end());
    for (int i = 0; i < w * h; ++i) {
        const int v = (i * 7) % 256;
        if (binary) {
            out.push_back(static_cast<std::uint8_t>(v));
        } else {
            const std::string s = std::to_string(v) + " ";
            out.insert(out.end(), s.begin(), s.end());
        }
    }
    return out;
}

std::string messageOf(const std::vector<std::uint8_t>& bytes) {
    try {
        // The caller passes no resolution and the name "test.img", so tests can look for the name
        // in the message.
        decodeImage(bytes, 0, "test.img");
    } catch (const ImageError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(ImageLoader, DecodesEveryFormatToGreyAt500Dpi) {
    struct Case {
        const char* format;
        QImage::Format pixelFormat;
        bool exact;
    };
    // The RGB32 and ARGB32 cases check that colour input is turned grey. The pattern's channels
    // are equal, so the grey levels must come back exactly. JPEG is lossy, so it is checked only
    // approximately.
    const Case cases[] = {
        {"BMP", QImage::Format_Grayscale8, true},   {"BMP", QImage::Format_RGB32, true},
        {"PNG", QImage::Format_Grayscale8, true},   {"PNG", QImage::Format_ARGB32, true},
        {"JPEG", QImage::Format_Grayscale8, false}, {"TIFF", QImage::Format_Grayscale8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " format " + std::to_string(c.pixelFormat));
        const GrayImage img = decodeImage(encode(pattern(120, 90, c.pixelFormat), c.format));
        EXPECT_EQ(img.width, 120);
        EXPECT_EQ(img.height, 90);
        EXPECT_EQ(img.resolution, 500);
        ASSERT_EQ(img.pixels.size(), 120u * 90u);
        if (c.exact) {
            EXPECT_EQ(img.at(3, 5), 17);
            EXPECT_EQ(img.at(10, 20), (10 * 7 + 20 * 3) % 256);
        } else {
            // (60 * 7 + 40 * 3) mod 256 = 540 mod 256 = 28; JPEG may differ from it by up to 12
            // levels.
            EXPECT_NEAR(img.at(60, 40), (60 * 7 + 40 * 3) % 256, 12);
        }
    }
}

TEST(ImageLoader, ReadsPgmBinaryAndPlain) {
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "P5" : "P2");
        const GrayImage img = decodeImage(pgm(80, 70, binary));
        EXPECT_EQ(img.width, 80);
        EXPECT_EQ(img.height, 70);
        // Pixel (5, 1) is index 85 in an 80-wide image, and 85 * 7 = 595, which is 83 modulo 256.
        EXPECT_EQ(img.at(5, 1), ((80 + 5) * 7) % 256);
    }
}

TEST(ImageLoader, LoadsTheFvcTiffFiles) {
    const GrayImage img = loadImage(kPrint);
    EXPECT_EQ(img.width, 300);
    EXPECT_EQ(img.height, 300);
    EXPECT_EQ(img.resolution, 500);
}

TEST(ImageLoader, UsesTheFileResolutionOrTheCallers) {
    const auto bytes = encode(pattern(200, 100), "PNG", 1000);
    EXPECT_EQ(decodeImage(bytes).width, 100);       // 1000 dpi -> halved
    EXPECT_EQ(decodeImage(bytes, 500).width, 200);  // caller says 500 dpi
    EXPECT_EQ(decodeImage(encode(pattern(200, 100), "PNG", 96)).width,
              200);  // editor's 96 dpi ignored
}

TEST(ImageLoader, RejectsTruncatedFiles) {
    for (const char* format : {"BMP", "PNG", "JPEG", "TIFF"}) {
        SCOPED_TRACE(format);
        auto bytes = encode(pattern(160, 160), format);
        // A file cut to two thirds must fail, and its message must name the file.
        bytes.resize(bytes.size() * 2 / 3);
        const std::string message = messageOf(bytes);
        EXPECT_NE(message.find("test.img"), std::string::npos) << message;
    }
    auto p = pgm(100, 100, true);
    p.resize(p.size() - 10);
    EXPECT_NE(messageOf(p).find("truncated"), std::string::npos);
}

TEST(ImageLoader, RejectsCorruptAndUnknownData) {
    auto png = encode(pattern(100, 100), "PNG");
    // Bytes from 40 to 20 before the end are flipped, so the signature survives. Any error message
    // is accepted here.
    for (std::size_t i = 40; i < png.size() - 20; ++i) png[i] ^= 0x5a;
    EXPECT_FALSE(messageOf(png).empty());
    EXPECT_NE(messageOf({'h', 'e', 'l', 'l', 'o'}).find("not a supported image"),
              std::string::npos);
    EXPECT_NE(messageOf({}).find("empty"), std::string::npos);
    // A P5 header followed by a non-numeric width must give an error that mentions PGM.
    EXPECT_NE(messageOf({'P', '5', '\n', 'x'}).find("PGM"), std::string::npos);
}

TEST(ImageLoader, RejectsImagesTooSmallOrTooLarge) {
    struct Case {
        int w, h;
        const char* word;
    };
    // Widths below 64 or above 2000 pixels, and a height of 40, are rejected. A 64 x 2000 image is
    // then shown to pass.
    for (const Case c :
         {Case{63, 200, "too small"}, Case{200, 40, "too small"}, Case{2001, 100, "too large"}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_NE(messageOf(encode(pattern(c.w, c.h), "PNG")).find(c.word), std::string::npos);
        EXPECT_NE(messageOf(pgm(c.w, c.h, true)).find(c.word), std::string::npos);
    }
    EXPECT_EQ(decodeImage(encode(pattern(64, 2000), "PNG")).height, 2000);
}

TEST(ImageLoader, OnlyScannerResolutionsAndWorkingSizesAreAccepted) {
    // The working image (at 500 dpi) is checked before it is made: a few pixels at a tiny
    // resolution would otherwise become a huge image.
    struct Case {
        const char* name;
        int w, h, tagDpi, dpi;
        const char* error;  // nullptr: accepted
        int workingWidth;
    } cases[] = {
        {"500 dpi", 300, 400, 0, 0, nullptr, 300},
        {"lowest resolution", 300, 400, 0, 250, nullptr, 600},
        {"highest resolution", 300, 300, 0, 1500, nullptr, 100},
        {"below the range", 300, 400, 0, 249, "impossible resolution", 0},
        {"far below the range", 200, 200, 0, 100, "impossible resolution", 0},
        {"above the range", 300, 400, 0, 1501, "impossible resolution", 0},
        {"negative", 300, 400, 0, -500, "impossible resolution", 0},
        {"file's own 250 dpi at the working limit", 1000, 800, 250, 0, nullptr, 2000},
        {"file's own 250 dpi beyond the working limit", 1001, 800, 250, 0, "too large", 0},
        {"given 250 dpi beyond the working limit", 1200, 100, 0, 250, "too large", 0},
        {"editor's 72 dpi is taken as 500", 300, 400, 72, 0, nullptr, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = encode(pattern(c.w, c.h), "PNG", c.tagDpi);
        if (c.error == nullptr) {
            EXPECT_EQ(decodeImage(bytes, c.dpi).width, c.workingWidth);
            continue;
        }
        try {
            decodeImage(bytes, c.dpi, "test.png");
            ADD_FAILURE() << "accepted";
        } catch (const ImageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
    // A 1200-wide frame at 250 dpi would become 2400 wide, which is too large. A resolution of 100
    // dpi lies below the accepted range.
    std::vector<std::uint8_t> frame(1200 * 100, 128);
    EXPECT_THROW(imageFromRaw(1200, 100, 250, frame.data(), frame.size()), ImageError);
    EXPECT_THROW(imageFromRaw(120, 100, 100, frame.data(), frame.size()), ImageError);
}

TEST(ImageLoader, SpecialFilesAreRefusedUnread) {
    // The folder name carries the process id, so concurrent test runs do not share files.
    const auto folder =
        std::filesystem::temp_directory_path() / ("image-loader-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        lumo::test::TestFifo fifo(folder / "finger.png");
        // Opening a FIFO for reading can block until a writer appears. The test therefore requires
        // loadImage to return promptly and to refuse the FIFO as not a regular file.
        EXPECT_TRUE(fifo.returnsWithoutWaiting([&] {
            try {
                loadImage(fifo.path().string());
                ADD_FAILURE() << "a FIFO was read as an image";
            } catch (const ImageError& e) {
                EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos)
                    << e.what();
            }
        }));
    }
    // A file far beyond any image's size is refused by its size, unread (a sparse file).
    const auto huge = folder / "huge.png";
    // Only the PNG signature is written. resize_file then extends the file past
    // kMaxImageFileBytes, so the file must be refused by its size alone.
    std::ofstream(huge) << "\x89PNG";
    std::filesystem::resize_file(huge, kMaxImageFileBytes + 1);
    EXPECT_THROW(loadImage(huge.string()), ImageError);
    // A directory path must also throw.
    EXPECT_THROW(loadImage(folder.string()), ImageError);
    std::filesystem::remove_all(folder);
}

TEST(ImageLoader, ReportsMissingFilesByName) {
    try {
        // FAIL runs only if loadImage returns; the error must quote the path.
        loadImage("/nonexistent/finger.png");
        FAIL();
    } catch (const ImageError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/finger.png"), std::string::npos);
    }
}

TEST(ImageLoader, TakesScannerFrames) {
    std::vector<std::uint8_t> frame(256 * 360, 128);
    // In raster order, index 10 is pixel (10, 0).
    frame[10] = 3;
    const GrayImage img = imageFromRaw(256, 360, 500, frame.data(), frame.size());
    EXPECT_EQ(img.at(10, 0), 3);
    // A 1000 dpi frame is halved to 128 x 180 at 500 dpi.
    const GrayImage resampled = imageFromRaw(256, 360, 1000, frame.data(), frame.size());
    EXPECT_EQ(resampled.width, 128);
    EXPECT_EQ(resampled.height, 180);
    // A frame one byte short, a null buffer, a width of 32 and a resolution of 0 must each be
    // rejected.
    EXPECT_THROW(imageFromRaw(256, 360, 500, frame.data(), frame.size() - 1), ImageError);
    EXPECT_THROW(imageFromRaw(256, 360, 500, nullptr, 0), ImageError);
    EXPECT_THROW(imageFromRaw(32, 360, 500, frame.data(), frame.size()), ImageError);
    EXPECT_THROW(imageFromRaw(256, 360, 0, frame.data(), frame.size()), ImageError);
}
