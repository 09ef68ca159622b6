// Language files of the control, read whole (MemIniFile), from text and from a file.
// Properties: what a file reads as (sections, keys, values) written out again as a plain INI
// text reads back the same; a file without a byte order mark reads as its text does; numbers
// written in decimal or hexadecimal read back as the same 32-bit value.
#include "platform/ini/MemIniFile.h"

#include <cstring>

#include "fuzz/FuzzCheck.h"
#include "platform/ini/IniError.h"

using lumo::ini::MemIniFile;

namespace {

struct Entry {
    std::string key, value;
    bool operator==(const Entry&) const = default;
};
struct Section {
    std::string name;
    std::vector<Entry> entries;
    bool operator==(const Section&) const = default;
};

std::vector<Section> contents(const MemIniFile& file) {
    std::vector<Section> out;
    for (const std::string& name : file.sections()) {
        FUZZ_CHECK(file.hasSection(name));
        Section section{name, {}};
        for (const std::string& key : file.sectionKeys(name)) {
            const auto value = file.value(name, key);
            FUZZ_CHECK(value.has_value() && file.hasKey(name, key));
            FUZZ_CHECK(file.readString(name, key, "default") == *value);
            section.entries.push_back({key, *value});
        }
        out.push_back(std::move(section));
    }
    return out;
}

std::string written(const std::vector<Section>& sections) {
    std::string text;
    for (const Section& section : sections) {
        text += "[" + section.name + "]\r\n";
        for (const Entry& entry : section.entries) text += entry.key + "=" + entry.value + "\r\n";
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const auto read = contents(MemIniFile::fromText(text));
    FUZZ_CHECK(contents(MemIniFile::fromText(written(read))) == read);

    const auto file = lumo::fuzz::scratchDir() / "lang.ini";
    lumo::fuzz::writeFile(file, text);
    try {
        const auto fromFile = contents(MemIniFile(file));
        FUZZ_CHECK(contents(MemIniFile::fromText(written(fromFile))) == fromFile);
        const bool marked = text.starts_with("\xEF\xBB\xBF") || text.starts_with("\xFF\xFE") ||
                            text.starts_with("\xFE\xFF");
        if (!marked) FUZZ_CHECK(fromFile == read);
    } catch (const lumo::ini::IniError&) {
        // Text that claims to be UTF-16 and is not may be refused.
    }

    if (size >= 4) {
        std::int32_t n = 0;
        std::memcpy(&n, data, sizeof n);
        FUZZ_CHECK(MemIniFile::parseInteger(std::to_string(n)) == n);
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(n));
        FUZZ_CHECK(MemIniFile::parseInteger(hex) == n);
    }
    if (auto n = MemIniFile::parseInteger(text))
        FUZZ_CHECK(MemIniFile::parseInteger(std::to_string(*n)) == n);
    return 0;
}
