// The update check as the user meets it: the background check after a safe opens, and the
// version dialog against a small HTTPS server that plays the service (version file and
// the two update calls).
#include <openssl/ssl.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <chrono>
#include <thread>

#include "../sync/TlsTestServer.h"
#include "SafeViewFixture.h"
#include "store/vhGlobals.h"
#include "sync/vhUpdate.h"
#include "sync/vhWebProtocol.h"
#include "ui/vhDbFrame.h"
#include "ui/vhDlgCheckVersion.h"

namespace vhtest {
namespace {

// Writes the raw 32-byte Ed25519 public key as 64 lower-case hex digits, high nibble first, so a
// byte 0xA7 becomes "a7"; this is the form set as UpdatePublicKey.
std::string PublicHex(EVP_PKEY* pKey)
{
    unsigned char a[32];
    size_t n = sizeof a;
    EVP_PKEY_get_raw_public_key(pKey, a, &n);
    std::string s;
    for (unsigned char c : a) {
        s += "0123456789abcdef"[c >> 4];
        s += "0123456789abcdef"[c & 15];
    }
    return s;
}

// Makes a 64-byte Ed25519 signature; Ed25519 takes no digest in OpenSSL, hence the null digest
// argument and the one-shot EVP_DigestSign.
std::string Sign(EVP_PKEY* pKey, const std::string& sData)
{
    EVP_MD_CTX* c = EVP_MD_CTX_new();
    std::string s(64, '\0');
    size_t n = s.size();
    EVP_DigestSignInit(c, nullptr, nullptr, nullptr, pKey);
    EVP_DigestSign(c, reinterpret_cast<unsigned char*>(&s[0]), &n,
                   reinterpret_cast<const unsigned char*>(sData.data()), sData.size());
    EVP_MD_CTX_free(c);
    return s;
}

// A minimal HTTP response: Content-Length and Connection: close tell the client where the body
// ends.
void Answer(SSL* pSsl, const std::string& sBody)
{
    const std::string s = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(sBody.size()) +
                          "\r\nConnection: close\r\n\r\n" + sBody;
    SSL_write(pSsl, s.data(), static_cast<int>(s.size()));
}

class CheckVersionTest : public SafeViewTest {
protected:
    void SetUp() override
    {
        SafeViewTest::SetUp();
        const STlsIdentity oServer = m_oAuthority.Issue("DNS:localhost,IP:127.0.0.1");
        m_pServer = std::make_unique<CTlsTestServer>(
            oServer, [this](SSL* pSsl, const std::string& sRequest) { Serve(pSsl, sRequest); });
        m_oAuthority.WritePem((m_dir / "ca.pem").string());
        g_pGlobals->SetOption("CaFile", wxString::FromUTF8((m_dir / "ca.pem").string()));
        g_pGlobals->SetOption("WebServiceUrl", wxString::FromUTF8(m_pServer->Url("/")));
        m_pKey = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
        g_pGlobals->SetOption("UpdatePublicKey", wxString::FromUTF8(PublicHex(m_pKey)));
        // Replaces starting the real updater with a counter that reports success.
        CvhDlgCheckVersion::SetStartUpdater([this] {
            ++m_nUpdaterStarts;
            return true;
        });
    }
    void TearDown() override
    {
        CvhDlgCheckVersion::SetStartUpdater({});
        // The server is stopped before the key is freed, as its handler calls back into this
        // fixture.
        m_pServer.reset();
        EVP_PKEY_free(m_pKey);
        SafeViewTest::TearDown();
    }

    // The service: the version file, the status call and the program files.
    void Serve(SSL* pSsl, const std::string& sRequest)
    {
        // The version file is a plain GET answered with the raw version text; every other request
        // is a POST whose document body begins after the blank line.
        if (sRequest.rfind("GET /vhVersion.txt", 0) == 0)
            return Answer(pSsl, m_sVersion);
        // Plus four skips the CRLF CRLF that ends the headers.
        const size_t nBody = sRequest.find("\r\n\r\n") + 4;
        Strata::CTcpDataTreeObj oReq(false);
        g_f_Web_ReadDocument(sRequest.data() + nBody, sRequest.size() - nBody, 1 << 20, &oReq);
        Strata::CTcpDataTreeObj oAns(false);
        // The status call answers with the current m_sVersion; any other call gets every entry of
        // m_aFiles as a named binary child of BinFiles.
        if (oReq.GetChildText("Function") == vhWeb::kCheckUpdatesAndStatus) {
            oAns.SetChildText("CheckUpdateResult", vhWeb::kOk);
            oAns.SetChildText("ServerVersion", m_sVersion);
        } else {
            oAns.SetChildText("Status", vhWeb::kOk);
            Strata::CTcpDataTreeItem* pFiles = oAns.AddChild("BinFiles");
            for (const auto& o : m_aFiles)
                pFiles->SetChildBinary(o.first, static_cast<int>(o.second.size()), o.second.data());
        }
        Answer(pSsl, g_f_Web_AnswerBytes(oAns));
    }
    // Requests whose text holds s.
    size_t Requests(const std::string& s) const
    {
        size_t n = 0;
        for (const std::string& r : m_pServer->Requests())
            n += r.find(s) != std::string::npos;
        return n;
    }
    // Lets events come in for up to nMs, until fn holds.
    static bool Pump(const std::function<bool()>& fn, int nMs = 3000)
    {
        // Polls in 20 ms steps, 150 rounds for the default 3000 ms, and tests fn once more at the
        // end so a late success still counts.
        for (int i = 0; i < nMs / 20 && !fn(); ++i) {
            Flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return fn();
    }
    static size_t DialogsAsked()
    {
        size_t n = 0;
        for (const auto& c : vhModalTest::Calls())
            n += c.sKind == "dialog" && c.sText == "CvhDlgCheckVersion";
        return n;
    }
    template <class T>
    static T* Find(wxDialog* pDlg, const char* szName)
    {
        return dynamic_cast<T*>(wxWindow::FindWindowByName(szName, pDlg));
    }
    // Runs the version dialog until its check has answered, then fnMore inside its loop;
    // the dialog's answer.
    int RunDialog(const std::function<void(wxDialog*)>& fnMore)
    {
        vhModalTest::PushDialog([fnMore](wxDialog* pDlg) {
            const wxString sFirst = g_f_Text("lbl-checking-version");
            // Waits until the status label has left both the initial checking text and the
            // connecting text, that is, until the check has answered.
            Pump([&] {
                const wxString s = Find<wxStaticText>(pDlg, "status")->GetLabel();
                return s != sFirst && s != g_f_Text("msg-connect");
            });
            fnMore(pDlg);
            // Ends the loop if fnMore has not, so ShowModal returns.
            if (pDlg->IsModal())
                pDlg->EndModal(wxID_CANCEL);
        });
        CvhDlgCheckVersion dlg(m_pFrame);
        return dlg.ShowModal();
    }
    void PressInstall(wxDialog* pDlg)
    {
        // Install is sent as wxID_APPLY from the button named "install", as a real click would be.
        wxCommandEvent click(wxEVT_BUTTON, wxID_APPLY);
        click.SetEventObject(Find<wxButton>(pDlg, "install"));
        pDlg->GetEventHandler()->ProcessEvent(click);
    }

    CTestAuthority m_oAuthority{"update test authority"};
    std::unique_ptr<CTlsTestServer> m_pServer;
    EVP_PKEY* m_pKey = nullptr;
    // Used by the server for both the version file and the status answer; tests change it before a
    // check.
    std::string m_sVersion = "1.2.49";
    std::vector<std::pair<std::string, std::string>> m_aFiles;
    int m_nUpdaterStarts = 0;
};

TEST_F(CheckVersionTest, TheBackgroundCheckAsksOnlyWhenSwitchedOnAndOpensTheDialog)
{
    const std::string id = MakeSafe("Home", Notes(1));
    StartFrame();
    Open(id);
    // Notify starts the background check at once; with CheckUpdates not set, nothing reaches the
    // server.
    View()->m_oTimer.Notify();
    Pump([] { return false; }, 400);
    EXPECT_TRUE(m_pServer->Requests().empty());
    EXPECT_EQ(0u, DialogsAsked());

    g_pGlobals->SetOption("CheckUpdates", true);
    View()->m_oTimer.Notify();
    ASSERT_TRUE(Pump([] { return DialogsAsked() == 1; }));
    EXPECT_EQ(1u, Requests(vhWeb::kCheckUpdatesAndStatus));
    // The request carries the safe's id, so the id text occurs in exactly one request.
    EXPECT_EQ(1u, Requests(id));  // client_dbguid
    EXPECT_TRUE(m_pFrame->IsSafeOpen());

    // The same version as ours: no dialog.
    m_sVersion = vhUpdate::kVersionText;
    View()->m_oTimer.Notify();
    ASSERT_TRUE(Pump([this] { return Requests(vhWeb::kCheckUpdatesAndStatus) == 2; }));
    Pump([] { return false; }, 300);
    EXPECT_EQ(1u, DialogsAsked());
}

TEST_F(CheckVersionTest, TheDialogTellsTheVersionAndOffersInstallOnlyWhenNewer)
{
    StartFrame();
    struct {
        const char* szVersion;
        const char* szKey;
        bool bInstall;
    } const aCases[] = {
        {"Varnholt 1.2.49\n", "msg-new-version", true},
        {"1.2.48", "msg-last-version", false},
        {"1.1.60", "msg-last-version", false},
    };
    for (const auto& c : aCases) {
        m_sVersion = c.szVersion;
        wxString sStatus;
        bool bInstall = false;
        RunDialog([&](wxDialog* pDlg) {
            sStatus = Find<wxStaticText>(pDlg, "status")->GetLabel();
            bInstall = Find<wxButton>(pDlg, "install")->IsShown();
        });
        SvhVersion o;
        ASSERT_TRUE(g_f_Update_ParseVersion(c.szVersion, &o));
        // The status is the message text followed by " v" and the parsed major, minor and build
        // numbers.
        EXPECT_EQ(g_f_Text(c.szKey) + wxString::Format(" v%d.%d.%d", o.nMajor, o.nMinor, o.nBuild),
                  sStatus);
        EXPECT_EQ(c.bInstall, bInstall) << c.szVersion;
    }
}

TEST_F(CheckVersionTest, AnAnswerWithoutTheProgramFileIsToldAndTheProgramKeepsRunning)
{
    StartFrame();
    // The answer holds only the updater, so install stops with "!pItemExe", the dialog stays open
    // and nothing is written or started.
    m_aFiles = {{"vhUpdater", "updater bytes"}};
    wxString sStatus;
    const int nResult = RunDialog([&](wxDialog* pDlg) {
        PressInstall(pDlg);
        sStatus = Find<wxStaticText>(pDlg, "status")->GetLabel();
        EXPECT_TRUE(pDlg->IsModal());
    });
    EXPECT_EQ("!pItemExe", sStatus);
    EXPECT_EQ(wxID_CANCEL, nResult);
    EXPECT_EQ(0, m_nUpdaterStarts);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "update" / vhUpdate::kProgramFile));
    EXPECT_TRUE(m_pFrame->IsShown());
}

TEST_F(CheckVersionTest, InstallWritesOnlyASignedFileStartsTheUpdaterAndClosesTheProgram)
{
    StartFrame();
    const std::string sProgram = "#!/bin/sh\necho new\n";
    const std::string sSig = std::string(vhUpdate::kProgramFile) + vhUpdate::kSignatureSuffix;
    // Signed by another key first: refused, nothing written, nothing started.
    EVP_PKEY* pOther = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    m_aFiles = {{vhUpdate::kProgramFile, sProgram}, {sSig, Sign(pOther, sProgram)}};
    EVP_PKEY_free(pOther);
    wxString sStatus;
    EXPECT_EQ(wxID_CANCEL, RunDialog([&](wxDialog* pDlg) {
                  PressInstall(pDlg);
                  sStatus = Find<wxStaticText>(pDlg, "status")->GetLabel();
              }));
    EXPECT_EQ("!signature of the program file", sStatus);
    // Not even the update folder is created when the signature does not match.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "update"));
    EXPECT_EQ(0, m_nUpdaterStarts);

    // From the menu: once the updater runs, the main window closes for it.
    m_aFiles = {{vhUpdate::kProgramFile, sProgram}, {sSig, Sign(m_pKey, sProgram)}};
    bool bClosed = false;
    // Skip lets the close go on after it is recorded.
    m_pFrame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
        bClosed = true;
        event.Skip();
    });
    // The dialog opened from the menu waits for the install button to show, then presses it.
    vhModalTest::PushDialog([this](wxDialog* pDlg) {
        Pump([&] { return Find<wxButton>(pDlg, "install")->IsShown(); });
        PressInstall(pDlg);
    });
    wxCommandEvent command(wxEVT_MENU, ID_vhCHECK_VERSION);
    m_pFrame->GetEventHandler()->ProcessEvent(command);
    EXPECT_EQ(1, m_nUpdaterStarts);
    EXPECT_EQ(sProgram, Read(std::filesystem::path("update") / vhUpdate::kProgramFile));
    EXPECT_TRUE(bClosed);
    if (bClosed)
        m_pFrame = nullptr;
}

TEST_F(CheckVersionTest, AServiceThatCannotBeReachedIsToldInAMessage)
{
    StartFrame();
    // Nothing listens on port 1, so the check fails to connect and ends in a message instead of a
    // status.
    g_pGlobals->SetOption("WebServiceUrl", "https://localhost:1/");
    RunDialog([](wxDialog*) {});
    const auto& calls = vhModalTest::Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ("message", calls.back().sKind);
    EXPECT_EQ(g_f_Text("msg-bad-connection"), calls.back().sText);
    EXPECT_EQ(g_f_Text("msg-attention"), calls.back().sCaption);
}

}  // namespace
}  // namespace vhtest
