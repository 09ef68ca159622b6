/*
 * Parses an INI text once into sections kept in file order, each with its entries in order, plus
 * maps from case-folded names to positions for lookups. The constructor reads the file and leaves
 * the object empty when reading yields nothing; fromText parses the text it is given. Every lookup
 * goes through findSection and findEntry, and readInteger adds parseInteger's decimal or
 * hexadecimal conversion.
 */
#include "platform/ini/MemIniFile.h"

#include <limits>

#include "platform/ini/internal/IniText.h"

namespace lumo::ini {

using internal::foldCase;

MemIniFile::MemIniFile(const std::filesystem::path& path) : m_fileName(path) {
    if (auto text = internal::readTextFile(path)) parse(*text);
}

MemIniFile MemIniFile::fromText(std::string_view text, std::filesystem::path fileName) {
    MemIniFile file;
    file.m_fileName = std::move(fileName);
    file.parse(text);
    return file;
}

void MemIniFile::parse(std::string_view text) {
    // Entries under a repeated section header go nowhere: the first section of a name counts.
    Section* current = nullptr;
    // A UTF-8 byte order mark is dropped so that a header on the first line is still recognised.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    for (std::string_view raw : internal::splitLines(text)) {
        std::string_view line = internal::trimControl(raw);
        if (line.empty() || line.front() == ';') continue;
        // A header needs "]" as its last character after trimming, and values are never unquoted;
        // entries before the first header are skipped because current is null.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            std::string name(internal::trimControl(line.substr(1, line.size() - 2)));
            // The maps store indexes rather than pointers because pushing into the vectors may
            // move their elements; current is reset at each header, so it never outlives a push
            // into m_sections.
            auto [it, inserted] = m_sectionIndex.try_emplace(foldCase(name), m_sections.size());
            if (inserted) {
                m_sections.push_back(Section{std::move(name), {}, {}});
                current = &m_sections.back();
            } else {
                current = nullptr;
            }
            continue;
        }
        if (current == nullptr) continue;
        auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string key(internal::trimControl(line.substr(0, eq)));
        if (key.empty()) continue;
        // A repeated key in a section keeps its first value.
        auto [it, inserted] = current->index.try_emplace(foldCase(key), current->entries.size());
        if (inserted)
            current->entries.push_back(
                KeyValue{std::move(key), std::string(internal::trimControl(line.substr(eq + 1)))});
    }
}

const MemIniFile::Section* MemIniFile::findSection(std::string_view section) const {
    auto it = m_sectionIndex.find(foldCase(section));
    return it == m_sectionIndex.end() ? nullptr : &m_sections[it->second];
}

const MemIniFile::KeyValue* MemIniFile::findEntry(std::string_view section,
                                                  std::string_view key) const {
    const Section* s = findSection(section);
    if (s == nullptr) return nullptr;
    auto it = s->index.find(foldCase(key));
    return it == s->index.end() ? nullptr : &s->entries[it->second];
}

bool MemIniFile::hasSection(std::string_view section) const {
    return findSection(section) != nullptr;
}

bool MemIniFile::hasKey(std::string_view section, std::string_view key) const {
    return findEntry(section, key) != nullptr;
}

std::optional<std::string> MemIniFile::value(std::string_view section, std::string_view key) const {
    const KeyValue* e = findEntry(section, key);
    if (e == nullptr) return std::nullopt;
    return e->value;
}

std::string MemIniFile::readString(std::string_view section, std::string_view key,
                                   std::string_view defaultValue) const {
    const KeyValue* e = findEntry(section, key);
    return e != nullptr ? e->value : std::string(defaultValue);
}

std::int32_t MemIniFile::readInteger(std::string_view section, std::string_view key,
                                     std::int32_t defaultValue) const {
    const KeyValue* e = findEntry(section, key);
    if (e == nullptr) return defaultValue;
    // A value that is present but not a valid number also gives the default, such as "abc" or
    // "3000000000".
    return parseInteger(e->value).value_or(defaultValue);
}

std::vector<std::string> MemIniFile::sections() const {
    std::vector<std::string> names;
    names.reserve(m_sections.size());
    for (const Section& s : m_sections) names.push_back(s.name);
    return names;
}

std::vector<std::string> MemIniFile::sectionKeys(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* s = findSection(section)) {
        keys.reserve(s->entries.size());
        for (const KeyValue& e : s->entries) keys.push_back(e.key);
    }
    return keys;
}

std::optional<std::int32_t> MemIniFile::parseInteger(std::string_view text) {
    text = internal::trimControl(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    bool hex = false;
    // The sign comes before the prefix: "-0x10" gives -16 and "$FF" gives 255.
    if (text.starts_with("0x") || text.starts_with("0X")) {
        hex = true;
        text.remove_prefix(2);
    } else if (text.starts_with("$")) {
        hex = true;
        text.remove_prefix(1);
    }
    // A bare sign or prefix, such as "-" or "0x", is not a number.
    if (text.empty()) return std::nullopt;

    const std::uint64_t base = hex ? 16 : 10;
    // Hexadecimal reaches the full 32-bit pattern; decimal the signed range.
    const std::uint64_t limit =
        hex ? 0xFFFFFFFFull
            : static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) +
                  (negative ? 1 : 0);
    std::uint64_t magnitude = 0;
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        magnitude = magnitude * base + digit;
        // Checked after each digit, so the magnitude stays at most limit*16+15 and cannot overflow
        // 64 bits.
        if (magnitude > limit) return std::nullopt;
    }
    auto bits = static_cast<std::uint32_t>(magnitude);
    // Negation in unsigned 32 bits: "-0x1" gives 0xFFFFFFFF, which is -1, and "-0xFFFFFFFF" gives
    // 1.
    if (negative) bits = ~bits + 1u;
    return static_cast<std::int32_t>(bits);
}

}  // namespace lumo::ini
