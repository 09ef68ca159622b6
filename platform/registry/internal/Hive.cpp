/*
 * Holds one registry root file in memory as a flat, ordered list of keys, each a path of parts
 * with its named values, and converts between that list and the file's text. parse reads headers
 * and Name=Value lines and merges repeated headers through a case-folded path index. serialize
 * writes the list back in the same order, using escaping that unescape reverses. A parent key
 * needs no entry of its own: exists, create and subKeys treat any key whose path starts with a
 * prefix as proof of that prefix. Registry.cpp drives it as parse, change, then serialize.
 */
#include "platform/registry/internal/Hive.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/registry/Registry.h"

namespace lumo::registry::internal {

namespace {

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string foldCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = fold(c);
    return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// True when `parts` starts with `prefix`, compared without regard to case.
bool startsWith(const std::vector<std::string>& parts, const std::vector<std::string>& prefix) {
    if (parts.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (!equalsIgnoreCase(parts[i], prefix[i])) return false;
    return true;
}

bool samePath(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return a.size() == b.size() && startsWith(a, b);
}

std::string_view trimmed(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string joinPath(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += '\\';
        out += parts[i];
    }
    return out;
}

void appendEscaped(std::string& out, char c) {
    switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
    }
}

}  // namespace

std::string escapeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) appendEscaped(out, c);
    return out;
}

// Besides "=" anywhere, a first character that parse would read as a header, a comment, the "@"
// default name or a trimmed blank is escaped. "\@" thus reads back as a value named "@", not the
// default value.
std::string escapeName(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 2);
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '=') {
            out += "\\=";
        } else if (i == 0 && (c == '[' || c == ';' || c == '#' || c == '@' || c == ' ')) {
            out += '\\';
            out += c;
        } else {
            appendEscaped(out, c);
        }
    }
    return out;
}

// A backslash at the very end is kept as is. For names, an unknown escape drops its backslash
// ("\=" gives "="); for values it is kept, so "\q" stays "\q".
std::string unescape(std::string_view text, bool isName) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        char next = text[++i];
        switch (next) {
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            default:
                if (!isName) out += '\\';
                out += next;
        }
    }
    return out;
}

std::vector<std::string> Hive::splitPath(std::string_view keyPath) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The <= lets the part after a final backslash be read; start passes the size only after it.
    // The path " SOFTWARE\\Lumo\" gives "SOFTWARE" and "Lumo", with empty parts dropped.
    while (start <= keyPath.size()) {
        std::size_t end = keyPath.find('\\', start);
        if (end == std::string_view::npos) end = keyPath.size();
        // Blanks around a part are not part of the name: the file form cannot keep them at the
        // ends of a header, so they are dropped on every path alike.
        std::string_view part = trimmed(keyPath.substr(start, end - start));
        // Checked after trimming, so a tab at either end of a part is dropped but a tab inside it
        // throws.
        for (char c : part)
            if (static_cast<unsigned char>(c) < 0x20)
                throw RegistryError("Invalid registry key path \"" + std::string(keyPath) + "\"");
        if (!part.empty()) parts.emplace_back(part);
        start = end + 1;
    }
    return parts;
}

Hive Hive::parse(std::string_view text) {
    Hive hive;
    // Index into hive.m_keys of the key whose header was read last; the maximum size_t means there
    // has been no valid header yet, so entries are skipped.
    std::size_t current = static_cast<std::size_t>(-1);  // none yet: entries are skipped
    std::vector<std::unordered_set<std::string>> seenNames;
    // Key index by its path without regard to case: a hive of many keys parses in linear time.
    std::unordered_map<std::string, std::size_t> keyIndex;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Lines are split at LF only; dropping a final CR makes CR LF files read alike.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        std::string_view t = trimmed(line);
        if (t.empty() || t.front() == ';' || t.front() == '#') continue;
        if (t.front() == '[' && t.back() == ']' && t.size() >= 2) {
            std::vector<std::string> parts;
            try {
                // A header with a control character in its path resets current, so its entries are
                // skipped rather than added to the previous key. "[]" gives no parts and so names
                // the root key.
                parts = splitPath(trimmed(t.substr(1, t.size() - 2)));
            } catch (const RegistryError&) {
                current = static_cast<std::size_t>(-1);
                continue;
            }
            // A repeated header, in any letter case, continues the key of its first occurrence,
            // whose spelling is kept.
            const auto [found, added] =
                keyIndex.try_emplace(foldCase(joinPath(parts)), hive.m_keys.size());
            current = found->second;
            if (added) {
                hive.m_keys.push_back(HiveKey{std::move(parts), {}});
                seenNames.emplace_back();
            }
            continue;
        }
        if (current == static_cast<std::size_t>(-1)) continue;

        // The name ends at the first "=" that is not escaped.
        std::size_t eq = std::string_view::npos;
        // A backslash skips the next character, so "a\=b=c" gives the name "a=b" and the value
        // "c". Name and value come from the untrimmed line.
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\\') {
                ++i;
            } else if (line[i] == '=') {
                eq = i;
                break;
            }
        }
        if (eq == std::string_view::npos || eq == 0) continue;
        std::string_view rawName = line.substr(0, eq);
        std::string name = rawName == "@" ? std::string() : unescape(rawName, true);
        if (name.empty() && rawName != "@") continue;
        // Within a key, the first value of a name in any letter case wins; later ones are dropped.
        if (!seenNames[current].insert(foldCase(name)).second) continue;
        hive.m_keys[current].values.push_back(
            HiveValue{std::move(name), unescape(line.substr(eq + 1), false)});
    }
    return hive;
}

std::string Hive::serialize() const {
    std::string out;
    for (const HiveKey& key : m_keys) {
        // A blank line separates keys. A key with no values still gets its header, so a created
        // empty key persists.
        if (!out.empty()) out += '\n';
        out += '[';
        out += joinPath(key.parts);
        out += "]\n";
        for (const HiveValue& v : key.values) {
            out += v.name.empty() ? std::string("@") : escapeName(v.name);
            out += '=';
            out += escapeValue(v.data);
            out += '\n';
        }
    }
    return out;
}

bool Hive::exists(const std::vector<std::string>& parts) const {
    // An empty path is the root, which always exists; otherwise any key at or below the path
    // proves it.
    if (parts.empty()) return true;
    for (const HiveKey& key : m_keys)
        if (startsWith(key.parts, parts)) return true;
    return false;
}

const HiveKey* Hive::find(const std::vector<std::string>& parts) const {
    for (const HiveKey& key : m_keys)
        if (samePath(key.parts, parts)) return &key;
    return nullptr;
}

HiveKey* Hive::find(const std::vector<std::string>& parts) {
    return const_cast<HiveKey*>(std::as_const(*this).find(parts));
}

// The returned reference points into m_keys, so a later create or removeTree can invalidate it.
HiveKey& Hive::create(const std::vector<std::string>& parts) {
    for (HiveKey& key : m_keys)
        if (samePath(key.parts, parts)) return key;
    // Each part takes the spelling already used for it by a key at or below that level.
    std::vector<std::string> spelled = parts;
    // With "SOFTWARE\Lumo" stored, creating "software\lumo\New" gives "SOFTWARE\Lumo\New"; a part
    // that no key uses yet keeps the caller's spelling.
    for (std::size_t n = 1; n <= parts.size(); ++n) {
        std::vector<std::string> prefix(parts.begin(), parts.begin() + static_cast<long>(n));
        for (const HiveKey& key : m_keys) {
            if (startsWith(key.parts, prefix)) {
                spelled[n - 1] = key.parts[n - 1];
                break;
            }
        }
    }
    m_keys.push_back(HiveKey{std::move(spelled), {}});
    return m_keys.back();
}

bool Hive::removeTree(const std::vector<std::string>& parts) {
    auto before = m_keys.size();
    // Removes the key and every key below it; an empty path matches every key. The result tells
    // modifyHive whether a write is needed.
    std::erase_if(m_keys, [&](const HiveKey& key) { return startsWith(key.parts, parts); });
    return m_keys.size() != before;
}

std::vector<std::string> Hive::subKeys(const std::vector<std::string>& parts) const {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const HiveKey& key : m_keys) {
        // Deeper keys count too, so a child that exists only through a grandchild is listed. With
        // "A\B\C" and "A\b" stored, "A" gives "B" once, in first spelling and first-appearance
        // order.
        if (key.parts.size() <= parts.size() || !startsWith(key.parts, parts)) continue;
        const std::string& child = key.parts[parts.size()];
        if (seen.insert(foldCase(child)).second) names.push_back(child);
    }
    return names;
}

const HiveValue* Hive::findValue(const HiveKey& key, std::string_view name) {
    for (const HiveValue& v : key.values)
        if (equalsIgnoreCase(v.name, name)) return &v;
    return nullptr;
}

void Hive::setValue(HiveKey& key, const std::string& name, const std::string& data) {
    for (HiveValue& v : key.values) {
        if (equalsIgnoreCase(v.name, name)) {
            v.data = data;  // the name keeps its first spelling, as on Windows
            return;
        }
    }
    key.values.push_back(HiveValue{name, data});
}

bool Hive::removeValue(HiveKey& key, std::string_view name) {
    auto before = key.values.size();
    // Removes every value matching the name and reports whether any was removed, so an unchanged
    // key spares the write.
    std::erase_if(key.values, [&](const HiveValue& v) { return equalsIgnoreCase(v.name, name); });
    return key.values.size() != before;
}

}  // namespace lumo::registry::internal
