// Feature sets of the shared sample prints, extracted once per test process.
#pragma once

#include <map>
#include <string>

#include "engine/extract/Extractor.h"
#include "engine/image/ImageLoader.h"

namespace lumo::engine::testing {

// For example ("tall", "101_1") gives LUMO_TEST_PRINTS_DIR/tall/101_1.png.
inline std::string printPath(const std::string& set, const std::string& name) {
    return std::string(LUMO_TEST_PRINTS_DIR) + "/" + set + "/" + name + ".png";
}

// Extracts a print on its first request under the key "set/name". Later calls return the same
// object, and std::map keeps references valid across inserts.
inline const FeatureSet& features(const std::string& set, const std::string& name) {
    static std::map<std::string, FeatureSet> cache;
    const std::string key = set + "/" + name;
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, extract(loadImage(printPath(set, name)))).first;
    return it->second;
}

// The image turned by quarter turns (clockwise on screen).
inline GrayImage rotated(const GrayImage& in, int quarterTurns) {
    GrayImage out = in;
    // Turns are taken modulo 4, so 5 acts as 1, and a negative count leaves the image unturned.
    for (int t = 0; t < quarterTurns % 4; ++t) {
        // Width and height swap for the turned image.
        GrayImage next{out.height, out.width, out.resolution,
                       std::vector<std::uint8_t>(out.pixels.size())};
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                next.pixels[static_cast<std::size_t>(x) * next.width + (out.height - 1 - y)] =
                    out.at(x, y);
        out = std::move(next);
    }
    return out;
}

}  // namespace lumo::engine::testing
