// Fingerprint image files (BMP, PNG, JPEG, TIFF through the image plugins; PGM read here), at the
// file's resolution or one the caller names.
// Properties: an image that loads is 8-bit grey at 500 dpi with one byte per pixel; written as a
// PGM file it loads back with exactly the same pixels.
#include "engine/image/ImageLoader.h"

#include <string>

#include "engine/image/ImageError.h"
#include "fuzz/FuzzCheck.h"

using namespace lumo::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // Resolutions a caller may name: none (the file's own), and a few a scanner has.
    static constexpr int kDpi[] = {0, 0, 500, 250, 1000, 0, 500, 0};
    const int dpi = kDpi[data[0] % 8];
    const std::vector<std::uint8_t> bytes(data + 1, data + size);

    GrayImage image;
    try {
        image = decodeImage(bytes, dpi);
    } catch (const ImageError&) {
        return 0;
    }
    FUZZ_CHECK(image.width > 0 && image.height > 0);
    FUZZ_CHECK(image.resolution == 500);
    FUZZ_CHECK(image.pixels.size() == static_cast<std::size_t>(image.width) * image.height);

    if (image.width < kMinImageSide || image.height < kMinImageSide ||
        image.width > kMaxImageSide || image.height > kMaxImageSide)
        return 0;
    std::string pgm =
        "P5\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    pgm.append(reinterpret_cast<const char*>(image.pixels.data()), image.pixels.size());
    const GrayImage again = decodeImage(std::vector<std::uint8_t>(pgm.begin(), pgm.end()), 500);
    FUZZ_CHECK(again.width == image.width && again.height == image.height);
    FUZZ_CHECK(again.resolution == 500);
    FUZZ_CHECK(again.pixels == image.pixels);
    return 0;
}
