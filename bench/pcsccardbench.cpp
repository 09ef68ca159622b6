// pcsccardbench: the time of the control's card members over a PC/SC reader, as a desk sees
// them: a full write of a template with a user id and a key change, and a read of it back.
//
//     pcsccardbench IMAGE [--runs N] [--reader NAME]
//
// IMAGE (500 dpi) gives the registration template. Each run writes it with the factory-fresh
// key 0 0 0 0 0 0 and the new key 1 2 3 4 5 6, reads it back with the new key, and empties
// the card again (not timed). Prints the median, fastest and slowest of each in milliseconds.
// Needs a pcscd with a card on a reader; bench/pcsc_card_bench.sh starts a private one with
// vpcdcard. Runs in a temporary folder (the members keep their template files there).
#include <stdlib.h>

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "control/card/CardKey.h"
#include "control/card/CardOperations.h"
#include "engine/runtime/FPEngine.h"

namespace fs = std::filesystem;
using namespace lumo;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void report(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("%s runs=%zu median_ms=%.1f min_ms=%.1f max_ms=%.1f\n", what, times.size(),
                times[times.size() / 2], times.front(), times.back());
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fputs("usage: pcsccardbench IMAGE [--runs N] [--reader NAME]\n", stderr);
        return 2;
    }
    const fs::path image = fs::absolute(argv[1]);
    int runs = 20;
    std::string reader;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (arg == "--reader")
            reader = argv[i + 1];
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);

    std::string pattern = (fs::temp_directory_path() / "pcsccardbench-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    fs::current_path(folder);

    engine::EngineSettings settings;
    settings.sensor = "none";
    settings.cardModule = "pcsc";
    settings.cardReader = reader;
    engine::FPEngine engine([settings] { return settings; });
    const std::optional<std::string> made = engine.RegTemplateFromImageFile(image.string(), 500);
    if (!made) {
        std::fprintf(stderr, "pcsccardbench: no template from %s\n", image.c_str());
        return 1;
    }
    const std::string regTemplate = *made;

    card::CardKey key{}, newKey{};
    card::CardOperations cards(
        engine, key, newKey, [] { return true; },
        [](const std::string& text) { std::fprintf(stderr, "pcsccardbench: %s\n", text.c_str()); });
    std::vector<double> writes, reads;
    for (int run = 0; run < runs; ++run) {
        cards.Set6FPCardKey(0, 0, 0, 0, 0, 0);
        cards.SetNew6FPCardKey(1, 2, 3, 4, 5, 6);
        auto start = Clock::now();
        const int written = cards.WriteTemplateToCard(regTemplate, 17, true, true);
        writes.push_back(millisecondsSince(start));

        cards.Set6FPCardKey(1, 2, 3, 4, 5, 6);
        std::string back;
        std::int32_t userId = 0;
        start = Clock::now();
        const int read = cards.ReadTemplateFromCard(back, userId, true);
        reads.push_back(millisecondsSince(start));

        const int emptied = cards.EmptyMFCard(true);
        if (written != 0 || read != 0 || userId != 17 || emptied != 0) {
            std::fprintf(stderr, "pcsccardbench: run %d: write %d, read %d (user %d), empty %d\n",
                         run + 1, written, read, userId, emptied);
            return 1;
        }
    }
    report("write_with_key_change", writes);
    report("read", reads);
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(folder);
    return 0;
}
