// Registry root files (hives): "[KEY\PATH]" headers and escaped "Name=Value" lines, as any
// program or person may have left them.
// Properties: a hive written out reads back as the same keys and values and writes the same
// text again; names and values survive their escapes; a value written through the registry into
// any existing file reads back exactly, and every value that was there before is kept.
#include <algorithm>
#include <cstdlib>

#include "fuzz/FuzzCheck.h"
#include "platform/registry/Registry.h"
#include "platform/registry/internal/Hive.h"

namespace registry = lumo::registry;
using namespace lumo::registry::internal;

namespace {

bool sameKeys(const Hive& a, const Hive& b) {
    if (a.keys().size() != b.keys().size()) return false;
    for (std::size_t i = 0; i < a.keys().size(); ++i) {
        const HiveKey& x = a.keys()[i];
        const HiveKey& y = b.keys()[i];
        if (x.parts != y.parts || x.values.size() != y.values.size()) return false;
        for (std::size_t v = 0; v < x.values.size(); ++v)
            if (x.values[v].name != y.values[v].name || x.values[v].data != y.values[v].data)
                return false;
    }
    return true;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string path;
    for (const std::string& part : parts) path += (path.empty() ? "" : "\\") + part;
    return path;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    auto fold = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return fold(x) == fold(y); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lumo::fuzz::InputReader in(data, size);
    const std::string keyPath = in.text();
    const std::string name = in.text();
    const std::string value = in.text();
    const std::string text = in.restText();

    const Hive hive = Hive::parse(text);
    const std::string serialized = hive.serialize();
    const Hive again = Hive::parse(serialized);
    FUZZ_CHECK(sameKeys(hive, again));
    FUZZ_CHECK(again.serialize() == serialized);

    FUZZ_CHECK(unescape(escapeValue(value), false) == value);
    FUZZ_CHECK(unescape(escapeName(name), true) == name);

    // Through the registry itself, on the text as the file of a root key.
    static const bool configured = [] {
        ::setenv("LUMO_REGISTRY", lumo::fuzz::scratchDir().c_str(), 1);
        return true;
    }();
    (void)configured;
    lumo::fuzz::writeFile(lumo::fuzz::scratchDir() / "HKEY_CURRENT_USER.ini", text);
    const auto root = registry::Root::CurrentUser;
    try {
        registry::writeValue(root, keyPath, name, value);
    } catch (const registry::RegistryError&) {
        return 0;  // a path the file form cannot hold
    }
    FUZZ_CHECK(registry::keyExists(root, keyPath));
    FUZZ_CHECK(registry::readValue(root, keyPath, name) == value);
    const auto target = Hive::splitPath(keyPath);
    for (const HiveKey& key : hive.keys()) {
        const bool writtenKey = equalIgnoringCase(joined(key.parts), joined(target));
        for (const HiveValue& v : key.values) {
            if (writtenKey && equalIgnoringCase(v.name, name)) continue;
            FUZZ_CHECK(registry::readValue(root, joined(key.parts), v.name) == v.data);
        }
    }
    return 0;
}
