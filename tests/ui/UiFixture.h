#pragma once
// GUI test fixture: a temporary program folder with the real language files, the globals
// initialised on it, and the modal seam answering instead of the user.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "store/vhGlobals.h"
#include "ui/VarnholtFrame.h"
#include "ui/vhModal.h"

namespace vhtest {

class UiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string templ = (std::filesystem::temp_directory_path() / "vh-ui-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(&templ[0]));
        m_dir = templ;
        std::filesystem::create_directories(m_dir / "lang");
        for (const char* name : {"English.txt", "Russian.txt"})
            std::filesystem::copy_file(std::filesystem::path(VH_SOURCE_DIR) / "lang" / name,
                                       m_dir / "lang" / name);
        vhModalTest::Reset();
        vhModalTest::Enable(true);
    }
    void TearDown() override
    {
        CloseFrame();
        Flush();
        g_f_FreeGlobals();
        vhModalTest::Enable(false);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    void Init() { g_f_InitGlobalsAt("Varnholt", wxString::FromUTF8(m_dir.string())); }

    // The real main window on the initialised globals, shown; closed again by TearDown.
    VarnholtFrame* StartFrame(const wxSize& size = wxDefaultSize)
    {
        m_pFrame = new VarnholtFrame;
        if (size != wxDefaultSize)
            m_pFrame->SetSize(size);
        m_pFrame->Show();
        Flush();
        return m_pFrame;
    }
    void CloseFrame()
    {
        if (m_pFrame) {
            m_pFrame->Close(true);
            m_pFrame = nullptr;
            Flush();
        }
    }

    // Lets the toolkit deliver pending events and delete windows that were destroyed.
    static void Flush()
    {
        for (int i = 0; i < 5; ++i) {
            wxTheApp->ProcessPendingEvents();
            wxTheApp->ProcessIdle();
        }
    }

    // Lets events and timers run for about nMs.
    static void RunTimers(int nMs)
    {
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
        while (std::chrono::steady_clock::now() < tEnd) {
            wxYield();
            Flush();
            wxMilliSleep(10);
        }
    }

    void Write(const std::filesystem::path& rel, const std::string& bytes)
    {
        std::filesystem::create_directories((m_dir / rel).parent_path());
        std::ofstream(m_dir / rel, std::ios::binary) << bytes;
    }
    std::string Read(const std::filesystem::path& rel)
    {
        std::ifstream in(m_dir / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path m_dir;
    VarnholtFrame* m_pFrame = nullptr;
};

}  // namespace vhtest
