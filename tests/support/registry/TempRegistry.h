// TempRegistry: a private registry folder for one test. $LUMO_REGISTRY points at a fresh
// temporary folder for the object's lifetime and is put back afterwards (unset if it was
// unset); the folder is removed, so tests never see each other's or the user's settings.
//
//     lumo::test::TempRegistry registry;
//     TempRegistry::setLumoValue("Language", "/opt/kestrel/English.ini");
//     EXPECT_EQ(registry.read("HKLM.ini"), ...);
//
// read()/write() give a test the bytes of one file of the folder; lumoValue()/setLumoValue()
// the values under HKEY_LOCAL_MACHINE\SOFTWARE\LUMO (a test that calls them links
// platform_registry).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/registry/Registry.h"

namespace lumo::test {

class TempRegistry {
public:
    TempRegistry() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lumo-registry-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_dir = pattern;
        if (const char* old = ::getenv("LUMO_REGISTRY")) m_previous = old;
        ::setenv("LUMO_REGISTRY", m_dir.c_str(), 1);
    }
    ~TempRegistry() {
        if (m_previous)
            ::setenv("LUMO_REGISTRY", m_previous->c_str(), 1);
        else
            ::unsetenv("LUMO_REGISTRY");
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    TempRegistry(const TempRegistry&) = delete;
    TempRegistry& operator=(const TempRegistry&) = delete;

    const std::filesystem::path& path() const { return m_dir; }

    // The bytes of a file of the folder (empty when it does not exist), and writing one.
    std::string read(const std::string& file) const {
        std::ifstream in(m_dir / file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write(const std::string& file, const std::string& bytes) const {
        std::ofstream(m_dir / file, std::ios::binary) << bytes;
    }

    static std::optional<std::string> lumoValue(const std::string& name) {
        return registry::readValue(registry::Root::LocalMachine, "SOFTWARE\\LUMO", name);
    }
    static void setLumoValue(const std::string& name, const std::string& value) {
        registry::writeValue(registry::Root::LocalMachine, "SOFTWARE\\LUMO", name, value);
    }

private:
    std::filesystem::path m_dir;
    std::optional<std::string> m_previous;
};

}  // namespace lumo::test
