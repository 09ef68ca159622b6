/*
 * Reads every image in a folder whose name has the FINGER_IMPRESSION pattern, extracts its
 * features with the given parameters and times each extraction. Each file becomes one Impression,
 * including files that fail to load. The results are returned in finger order and then impression
 * order.
 */
#include "BenchData.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <regex>
#include <stdexcept>

#include "engine/extract/Extractor.h"
#include "engine/extract/ImageQuality.h"
#include "engine/image/ImageError.h"
#include "engine/image/ImageLoader.h"

namespace lumo::bench {

// This counts CPU time of the calling thread only, so other threads and processes do not inflate
// the measured time.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

std::vector<Impression> loadFolder(const std::string& dir, int dpi, bool verbose,
                                   const engine::ExtractParams& params) {
    // The pattern captures the finger and impression numbers. It matches the whole file name and
    // ignores case, so "3_7.PNG" counts and "3_7.png.bak" does not.
    const std::regex pattern(R"((\d+)_(\d+)\.(tif|tiff|png|bmp|jpg|jpeg|pgm))", std::regex::icase);
    if (!std::filesystem::is_directory(dir))
        throw std::runtime_error("no folder " + dir +
                                 " (the FVC sample sets live in ../shared/data/fingerprints beside "
                                 "the source folder and are "
                                 "not part of the repository; without them, measure on a synthetic "
                                 "set: fpsynth --out DIR)");
    std::vector<Impression> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        std::smatch m;
        if (!entry.is_regular_file() || !std::regex_match(name, m, pattern)) continue;
        Impression imp;
        imp.name = name;
        imp.finger = std::stoi(m[1]);
        imp.impression = std::stoi(m[2]);
        // Only engine::ImageError is caught, so any other exception ends the whole load. A failed
        // impression is still kept, with default features and an extractMs of 0.
        try {
            const engine::GrayImage image = engine::loadImage(entry.path().string(), dpi);
            // The timing starts after loading, so it covers extraction alone.
            const double start = threadCpuMs();
            imp.features = engine::extract(image, params);
            imp.extractMs = threadCpuMs() - start;
        } catch (const engine::ImageError& e) {
            std::cerr << "fpbench: " << e.what() << "\n";
            imp.failed = true;
        }
        if (verbose)
            std::cerr << name << ": " << imp.features.minutiae.size() << " minutiae, quality "
                      << imp.features.quality << " ("
                      << engine::describe(static_cast<engine::ImageQuality>(imp.features.quality))
                      << "), " << imp.extractMs << " ms\n";
        out.push_back(std::move(imp));
    }
    if (out.empty()) throw std::runtime_error("no FINGER_IMPRESSION images in " + dir);
    // directory_iterator gives no fixed order, so the list is sorted here to make it reproducible.
    std::sort(out.begin(), out.end(), [](const Impression& a, const Impression& b) {
        return a.finger != b.finger ? a.finger < b.finger : a.impression < b.impression;
    });
    return out;
}

}  // namespace lumo::bench
