// A private folder for language files, and a fixture that leaves the module-level language
// state as it found it. No Qt: the code under test links none.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "control/languagefile/LanguageFile.h"
#include "platform/ini/MemIniFile.h"

namespace lumo::language::test {

class LanguageFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() /
                ("languagefile-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        resetLanguageState();
    }
    void TearDown() override {
        resetLanguageState();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    const std::filesystem::path& dir() const { return m_dir; }
    std::filesystem::path file(const std::string& name, std::string_view text) const {
        const std::filesystem::path path = m_dir / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        return path;
    }
    // The current language file's name, "(none)" without one.
    static std::string currentName() {
        return currentLanguageFile() ? currentLanguageFile()->fileName().filename().string()
                                     : std::string("(none)");
    }

private:
    std::filesystem::path m_dir;
};

}  // namespace lumo::language::test
