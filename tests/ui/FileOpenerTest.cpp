// The desktop's file opener: the program the MIME-type registry names for an extension gets
// the file as one argument, whatever characters its name holds, and its end is heard of.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/mimetype.h>
#include <wx/process.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/vhFileOpenerDesktop.h"

namespace {

class CEnded : public wxProcess {
public:
    void OnTerminate(int, int nStatus) override
    {
        m_nStatus = nStatus;
        m_bEnded = true;
    }
    bool m_bEnded = false;
    int m_nStatus = -1;
};

std::string ReadAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FileOpenerDesktop, RegisteredProgramGetsThePathAsOneArgumentAndItsEndIsHeard)
{
    // The registry keeps what it was given for the whole process: one folder, one entry.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vh-opener-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The program: writes its arguments, one a line, next to the file and ends with 3.
    const std::filesystem::path script = dir / "program";
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                 (dir / "args").string() + "\"\nexit 3\n";
    chmod(script.c_str(), 0700);
    static bool s_bRegistered = false;
    if (!s_bRegistered) {
        static wxFileTypeInfo s_types[] = {
            wxFileTypeInfo("application/x-vh-opener-test", "", "", "opener test", "vhopenertest",
                           wxNullPtr),
            wxFileTypeInfo(),
        };
        s_types[0].SetOpenCommand(wxString::FromUTF8(script.string()) + " %s");
        wxTheMimeTypesManager->AddFallbacks(s_types);
        s_bRegistered = true;
    }

    const std::filesystem::path file = dir / "it's a $HOME `id` & ; x.vhopenertest";
    std::ofstream(file) << "x";
    CEnded* pEnded = new CEnded;
    CvhFileOpenerDesktop oOpener;
    ASSERT_EQ(oOpener.Open(wxString::FromUTF8(file.string()), pEnded),
              CvhFileOpener::EResult::kStarted);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pEnded->m_bEnded && std::chrono::steady_clock::now() < end) {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(pEnded->m_bEnded);
    EXPECT_EQ(pEnded->m_nStatus, 3);
    EXPECT_EQ(ReadAll(dir / "args"), file.string() + "\n");
    delete pEnded;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
