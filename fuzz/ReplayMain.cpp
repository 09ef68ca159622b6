// fuzz_replay NAME PATH...: runs every file under the paths (files or folders, recursively)
// through fuzz target NAME once, as libFuzzer would, so that the kept inputs of each target
// (regressions/NAME, corpus/NAME) run in every build of the test suite. A failing property
// aborts with its message; the file being run is named first.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"

// One target per line (clang-format would fold the list differently on each pass).
// clang-format off
#define LUMO_FUZZ_TARGETS(X) \
    X(template_text)         \
    X(template_bytes)        \
    X(template_compact)      \
    X(template_match)        \
    X(iso19794)              \
    X(image)                 \
    X(card_record)           \
    X(card_dump)             \
    X(mem_ini)               \
    X(language_escapes)      \
    X(ini_file)              \
    X(registry_hive)         \
    X(wave)                  \
    X(lumoctl_statement)     \
    X(search_statement)
// clang-format on

#define LUMO_DECLARE(name) extern "C" int lumoFuzz_##name(const std::uint8_t*, std::size_t);
LUMO_FUZZ_TARGETS(LUMO_DECLARE)
#undef LUMO_DECLARE

namespace {

using Entry = int (*)(const std::uint8_t*, std::size_t);

struct Target {
    std::string_view name;
    Entry entry;
};

#define LUMO_ENTRY(name) Target{#name, &lumoFuzz_##name},
constexpr Target kTargets[] = {LUMO_FUZZ_TARGETS(LUMO_ENTRY)};
#undef LUMO_ENTRY

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_replay NAME PATH...\n");
        return 2;
    }
    const auto target = std::find_if(std::begin(kTargets), std::end(kTargets),
                                     [&](const Target& t) { return t.name == argv[1]; });
    if (target == std::end(kTargets)) {
        std::fprintf(stderr, "fuzz_replay: no fuzz target named %s\n", argv[1]);
        return 2;
    }

    std::vector<std::filesystem::path> files;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
                if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
                    files.push_back(entry.path());
        } else if (std::filesystem::exists(path)) {
            files.push_back(path);
        }
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::fprintf(stderr, "running %s\n", file.c_str());
        const std::string bytes = lumo::fuzz::readFile(file);
        // A copy of exactly the input's size, so that reading past it is caught.
        std::vector<std::uint8_t> input(bytes.begin(), bytes.end());
        target->entry(input.data(), input.size());
    }
    std::printf("%s: %zu inputs passed\n", argv[1], files.size());
    return 0;
}
