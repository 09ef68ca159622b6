// hostilebench: the cost of hostile and oversized inputs, one case per run, so that the peak
// memory of a case can be read with /usr/bin/time -v.
//
//     hostilebench registry KEYS               reads one value of a hive of KEYS keys
//     hostilebench identify TEMPLATES MINUTIAE one identification among random dense templates
//     hostilebench language MEGABYTES          loads a Kestrel language file of that size
//     hostilebench image FILE DPI              a registration template from an image file
//     hostilebench feed FILE                   a press file as the virtual sensor decodes it
//
// Each prints the case's wall time in seconds and what came out. Build in Release.
#include <stdlib.h>

#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/core/LanguageTable.h"
#include "engine/image/ImageLoader.h"
#include "engine/match/Index.h"
#include "engine/match/Matcher.h"
#include "engine/runtime/FPEngine.h"
#include "engine/sensor/SensorFeed.h"
#include "engine/template/TemplateForms.h"
#include "platform/registry/Registry.h"

namespace fs = std::filesystem;
using namespace lumo;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

fs::path scratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "hostilebench-XXXXXX").string();
    return ::mkdtemp(pattern.data());
}

int registryCase(int keys) {
    const fs::path folder = scratchFolder();
    ::setenv("LUMO_REGISTRY", folder.c_str(), 1);
    {
        std::ofstream out(folder / "HKEY_LOCAL_MACHINE.ini");
        for (int i = 0; i < keys; ++i) out << "[SOFTWARE\\Keys\\Key" << i << "]\nv=" << i << "\n";
    }
    const auto start = Clock::now();
    const auto value = registry::readValue(registry::Root::LocalMachine,
                                           "SOFTWARE\\Keys\\Key" + std::to_string(keys - 1), "v");
    std::printf("registry keys=%d seconds=%.3f value=%s\n", keys, secondsSince(start),
                value.value_or("(none)").c_str());
    fs::remove_all(folder);
    return 0;
}

engine::FeatureSet randomFeatures(std::mt19937& rng, int minutiae) {
    engine::FeatureSet f;
    f.width = 400;
    f.height = 500;
    for (int i = 0; i < minutiae; ++i) {
        engine::Minutia m;
        m.x = static_cast<int>(rng() % 400);
        m.y = static_cast<int>(rng() % 500);
        m.angle = static_cast<float>(rng() % 6283) / 1000.0f;
        m.type = (rng() & 1) ? engine::MinutiaType::Ending : engine::MinutiaType::Bifurcation;
        m.quality = static_cast<std::uint8_t>(rng() % 101);
        f.minutiae.push_back(m);
    }
    return f;
}

int identifyCase(int templates, int minutiae) {
    // As the cache of IdentificationTemplateFromBuffer holds them: template strings decoded
    // and added, then one probe string identified.
    std::mt19937 rng(7);
    engine::Index index;
    for (int id = 1; id <= templates; ++id) {
        const std::string text = engine::TemplateForms::toText(
            engine::Template{engine::TemplateGeneration::Gen10, randomFeatures(rng, minutiae), {}});
        index.add(id, engine::TemplateForms::decodeText(text));
    }
    const std::string probe = engine::TemplateForms::toText(
        engine::Template{engine::TemplateGeneration::Gen10, randomFeatures(rng, minutiae), {}});
    const auto start = Clock::now();
    const engine::IdentifyResult r = index.identify(
        engine::TemplateForms::decodeText(probe).features, engine::kDefaultMatchThreshold);
    std::printf("identify templates=%d minutiae=%d seconds=%.3f id=%d score=%.2f compared=%d\n",
                templates, minutiae, secondsSince(start), r.id, r.score, r.compared);
    return 0;
}

int languageCase(int megabytes) {
    // A translator's file: the 86 texts after megabytes of other sections.
    const fs::path folder = scratchFolder();
    const fs::path file = folder / "Large.ini";
    {
        std::ofstream out(file);
        const std::string line = "Key=" + std::string(90, 'x') + "\n";
        const long long lines = static_cast<long long>(megabytes) * 1024 * 1024 / line.size();
        for (long long i = 0; i < lines; ++i) {
            if (i % 1000 == 0) out << "[OTHER" << i / 1000 << "]\n";
            out << line;
        }
        out << "[LANGUAGE]\n";
        for (int n = 1; n <= app::LanguageTable::kCount; ++n)
            out << "LANG_" << n << "=text " << n << "\n";
    }
    app::LanguageTable table;
    const auto start = Clock::now();
    const bool loaded = table.load(QString::fromStdString(file.string()));
    std::printf("language megabytes=%d seconds=%.3f loaded=%d LANG_86=%s\n", megabytes,
                secondsSince(start), loaded, table.text(86).toStdString().c_str());
    fs::remove_all(folder);
    return 0;
}

int imageCase(const std::string& file, int dpi) {
    engine::FPEngine engine;
    const auto start = Clock::now();
    try {
        const std::optional<std::string> text = engine.RegTemplateFromImageFile(file, dpi);
        std::printf("image dpi=%d seconds=%.3f result=%d template=%zu chars\n", dpi,
                    secondsSince(start), text.has_value(), text ? text->size() : 0);
    } catch (const std::exception& e) {
        std::printf("image dpi=%d seconds=%.3f error=%s\n", dpi, secondsSince(start), e.what());
    }
    return 0;
}

int feedCase(const std::string& file) {
    const auto start = Clock::now();
    try {
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        const engine::GrayImage image = engine::decodeImage(
            bytes, engine::feedFileDpi(fs::path(file).filename().string()), file);
        std::printf("feed seconds=%.3f image=%dx%d\n", secondsSince(start), image.width,
                    image.height);
    } catch (const std::exception& e) {
        std::printf("feed seconds=%.3f error=%s\n", secondsSince(start), e.what());
    }
    return 0;
}

int usage() {
    std::cerr << "usage: hostilebench registry KEYS | identify TEMPLATES MINUTIAE | "
                 "language MEGABYTES | image FILE DPI | feed FILE\n";
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);  // image plugins
    if (argc < 2) return usage();
    const std::string what = argv[1];
    if (what == "registry" && argc == 3) return registryCase(std::atoi(argv[2]));
    if (what == "identify" && argc == 4)
        return identifyCase(std::atoi(argv[2]), std::atoi(argv[3]));
    if (what == "language" && argc == 3) return languageCase(std::atoi(argv[2]));
    if (what == "image" && argc == 4) return imageCase(argv[2], std::atoi(argv[3]));
    if (what == "feed" && argc == 3) return feedCase(argv[2]);
    return usage();
}
