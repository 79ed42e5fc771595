#pragma once
// A temporary program folder with the globals initialised on it, removed afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/init.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "store/vhGlobals.h"

namespace vhtest {

inline std::filesystem::path MakeTempDir(const std::string& sPrefix)
{
    std::string templ = (std::filesystem::temp_directory_path() / (sPrefix + "XXXXXX")).string();
    if (!mkdtemp(&templ[0]))
        throw std::runtime_error("mkdtemp failed");
    return templ;
}

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A FIFO that tells whether anybody opened it to read. Such a reader would wait for a
// writer forever; the watch plays the writer, so the reader goes on (and finds it empty).
class FifoWatch {
public:
    explicit FifoWatch(const std::filesystem::path& p) : m_p(p)
    {
        std::filesystem::create_directories(p.parent_path());
        if (mkfifo(p.c_str(), 0600) != 0)
            throw std::runtime_error("mkfifo failed");
        m_thread = std::thread([this] {
            while (!m_bStop) {
                const int fd = open(m_p.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    m_bOpened = true;
                    close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~FifoWatch()
    {
        m_bStop = true;
        m_thread.join();
    }
    bool Opened() const { return m_bOpened; }

private:
    std::filesystem::path m_p;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bOpened{false};
    std::thread m_thread;
};

// Permission bits of a file or folder.
inline unsigned ModeOf(const std::filesystem::path& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = MakeTempDir("vh-store-");
        g_f_FreeGlobals();
    }
    void TearDown() override
    {
        g_f_FreeGlobals();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // Copies the program's real language files into the folder.
    void InstallLanguages()
    {
        for (const char* name : {"English.txt", "Russian.txt"})
            std::filesystem::copy_file(std::filesystem::path(VH_SOURCE_DIR) / "lang" / name,
                                       m_dir / "lang" / name,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    void Init() { g_f_InitGlobalsAt("Varnholt", wxString::FromUTF8(m_dir.string())); }

    std::filesystem::path m_dir;
};

}  // namespace vhtest
