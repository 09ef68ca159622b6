// Kestrel's language files (IniFile: read afresh on every call, written in place).
// Properties: a value written under a section and key reads back exactly; writing it keeps every
// other key of that section as it was; a write that is refused leaves the file unchanged.
#include "platform/ini/IniFile.h"

#include "fuzz/FuzzCheck.h"
#include "platform/ini/IniError.h"

using lumo::ini::IniFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lumo::fuzz::InputReader in(data, size);
    const std::string section = in.text();
    const std::string key = in.text();
    const std::string value = in.text();
    const std::string text = in.restText();

    const auto path = lumo::fuzz::scratchDir() / "English.ini";
    lumo::fuzz::writeFile(path, text);
    IniFile file(path);

    std::vector<std::pair<std::string, std::optional<std::string>>> before;
    for (const std::string& other : file.sectionKeys(section)) {
        FUZZ_CHECK(file.value(section, other).has_value());
        before.emplace_back(other, file.value(section, other));
    }

    try {
        file.writeString(section, key, value);
    } catch (const lumo::ini::IniError&) {
        FUZZ_CHECK(lumo::fuzz::readFile(path) == text);
        return 0;
    }
    FUZZ_CHECK(file.value(section, key) == value);
    FUZZ_CHECK(file.readString(section, key, "default") == value);
    FUZZ_CHECK(file.hasSection(section));
    for (const auto& [other, old] : before) {
        if (other.size() == key.size() &&
            std::equal(other.begin(), other.end(), key.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            continue;
        FUZZ_CHECK(file.value(section, other) == old);
    }
    return 0;
}
