#pragma once
// A fresh folder under the system's temporary folder, removed with its contents when the
// object goes: each test gets its own, so tests never see each other's files.
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

class CTempDir {
public:
    explicit CTempDir(const std::string& sPrefix) {
        std::random_device rd;
        m_path = std::filesystem::temp_directory_path() / (sPrefix + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_path);
    }
    ~CTempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};
