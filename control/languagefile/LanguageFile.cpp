#include "control/languagefile/LanguageFile.h"

#include <string>
#include <string_view>
#include <system_error>

#include "platform/ini/MemIniFile.h"

namespace lumo::language {

namespace {

constexpr std::string_view kOptionsSection = "LanguageOptions";
constexpr std::uint32_t kUsEnglish = 1033;

// Font sizes outside this range are treated as not written: they are no sizes a form can use.
constexpr int kMinFontSize = 1;
constexpr int kMaxFontSize = 144;

struct LanguageState {
    // Shared so that a translation in progress keeps its file even when code run by a text
    // change opens another one.
    std::shared_ptr<const ini::MemIniFile> current;
    FontOptions font;
};

// Function-local so that the library's load-time step finds it ready.
LanguageState& state() {
    static LanguageState languageState;
    return languageState;
}

FontOptions readFontOptions(const ini::MemIniFile& file, const FontOptions& defaults) {
    FontOptions result;
    result.name = file.readString(kOptionsSection, "FontName", defaults.name);
    const std::int32_t size = file.readInteger(kOptionsSection, "FontSize", defaults.size);
    result.size = size >= kMinFontSize && size <= kMaxFontSize ? size : defaults.size;
    const std::int32_t charSet = file.readInteger(kOptionsSection, "FontCharSet", defaults.charSet);
    result.charSet = static_cast<std::uint8_t>(static_cast<std::uint32_t>(charSet) & 0xFFu);
    return result;
}

}  // namespace

const ini::MemIniFile* currentLanguageFile() { return state().current.get(); }

const FontOptions& fontOptions() { return state().font; }

void resetLanguageState() {
    state().current.reset();
    state().font = FontOptions{};
}

std::shared_ptr<const ini::MemIniFile> openLanguageFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return nullptr;
    LanguageState& s = state();
    auto file = std::make_shared<const ini::MemIniFile>(path);
    s.font = readFontOptions(*file, FontOptions{});
    s.current = file;
    return file;
}

std::shared_ptr<const ini::MemIniFile> openLocaleLanguage(std::uint32_t localeId,
                                                          const LocaleEnvironment& environment) {
    LanguageState& s = state();
    // The defaults of the locale searched for are set whether or not a file is found.
    auto search = [&](std::uint32_t id) -> std::shared_ptr<const ini::MemIniFile> {
        const std::optional<std::filesystem::path> path = findLocaleFile(id, environment);
        s.font = localeFontDefaults(id);
        if (!path) return nullptr;
        auto file = std::make_shared<const ini::MemIniFile>(*path);
        s.font = readFontOptions(*file, s.font);
        return file;
    };
    std::shared_ptr<const ini::MemIniFile> file = search(localeId);
    if (!file) file = search(kUsEnglish);
    if (file) s.current = file;
    return file;
}

std::optional<LangKind> languageKind() {
    const ini::MemIniFile* file = currentLanguageFile();
    // Without a current file the kind is that of "lumo.en" in the system directory, whose
    // name ends in ".en" wherever that directory is.
    const std::string name = file ? file->fileName().string() : std::string("lumo.en");
    const std::string_view last =
        std::string_view(name).substr(name.size() >= 3 ? name.size() - 3 : 0);
    const std::string_view lastTwo = last.substr(last.size() >= 2 ? last.size() - 2 : 0);
    if (last == "chs") return LangKind::Chs;
    if (last == "cht") return LangKind::Cht;
    if (lastTwo == "en") return LangKind::En;
    if (last == "spa") return LangKind::Spa;
    if (lastTwo == "my") return LangKind::My;
    if (last == "arb") return LangKind::Arb;
    return std::nullopt;
}

}  // namespace lumo::language
