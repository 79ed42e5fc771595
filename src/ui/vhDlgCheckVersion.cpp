/*
 * Runs the version check and the update install from one dialog. A one-shot timer, started when
 * the dialog initialises, calls CheckVersion; it fetches the published version text, says whether
 * it is newer, and only then shows the gauge and the install button. OnInstall downloads into the
 * program folder with progress on the gauge, then starts the updater through a replaceable
 * function. A file-level count of live dialogs answers IsOpen.
 */
#include "ui/vhDlgCheckVersion.h"

#include <wx/app.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "store/vhGlobals.h"
#include "sync/vhUpdate.h"
#include "sync/vhWebClient.h"
#include "ui/vhModal.h"

namespace {
// Stays empty until a test sets it; StartUpdater then uses the built-in start.
CvhDlgCheckVersion::FnStartUpdater s_fnStartUpdater;
// Raised in the constructor and lowered in the destructor, so it counts live dialogs, not shown
// ones.
int s_nOpen = 0;

std::string ProgramDir()
{
    return g_pGlobals->m_sAppDir.ToStdString(wxConvUTF8);
}

// A service's message may hold anything; in the markup of the status line it is only text.
wxString EscapeMarkup(const wxString& s)
{
    // For example, "a<b & c" becomes "a&lt;b &amp; c".
    wxString r;
    for (const wxUniChar c : s) {
        if (c == '&')
            r += "&amp;";
        else if (c == '<')
            r += "&lt;";
        else if (c == '>')
            r += "&gt;";
        else if (c == '\'')
            r += "&apos;";
        else if (c == '"')
            r += "&quot;";
        else
            r += c;
    }
    return r;
}

bool StartUpdater()
{
    if (s_fnStartUpdater)
        return s_fnStartUpdater();
    return g_f_Update_StartUpdater(ProgramDir(), static_cast<long>(wxGetProcessId()));
}
}  // namespace

void CvhDlgCheckVersion::SetStartUpdater(FnStartUpdater fn)
{
    s_fnStartUpdater = std::move(fn);
}

bool CvhDlgCheckVersion::IsOpen()
{
    return s_nOpen > 0;
}

CvhDlgCheckVersion::CvhDlgCheckVersion(wxWindow* pParent)
    : CvhDialog(pParent, g_f_Text("lbl-check-version"), "CvhDlgCheckVersion",
                wxDEFAULT_DIALOG_STYLE),
      m_oTimer(this)
{
    ++s_nOpen;
    m_pStatus = new wxStaticText(this, wxID_ANY, g_f_Text("lbl-checking-version"),
                                 wxDefaultPosition, wxSize(380, -1), wxST_NO_AUTORESIZE, "status");
    GetContentSizer()->Add(m_pStatus, 0, wxEXPAND | wxALL, 10);
    m_pGauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(380, -1), wxGA_HORIZONTAL,
                           wxDefaultValidator, "gauge");
    GetContentSizer()->Add(m_pGauge, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    m_pInstall = AddButton(wxID_APPLY, "lbl-install");
    m_pInstall->SetName("install");
    AddButton(wxID_CANCEL, "lbl-Close");
    // Hidden before FinishLayout, so the fitted size and the minimum are measured without the
    // gauge and the button.
    ShowInstall(false);
    FinishLayout(wxSize(420, 160));

    Bind(wxEVT_BUTTON, &CvhDlgCheckVersion::OnInstall, this, wxID_APPLY);
    // One tick after the dialog is up, so that the user sees it while the service answers.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
        event.Skip();
        // The dialog owns the timer, so its tick arrives as the wxEVT_TIMER bound below.
        m_oTimer.StartOnce(1);
    });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { CheckVersion(); });
}

CvhDlgCheckVersion::~CvhDlgCheckVersion()
{
    // Stopped first so that no tick reaches CheckVersion while the dialog is being destroyed.
    m_oTimer.Stop();
    --s_nOpen;
}

void CvhDlgCheckVersion::ShowStatus(const wxString& sText)
{
    m_pStatus->SetLabelText(sText);
}

void CvhDlgCheckVersion::ShowFailure(const wxString& sText)
{
    m_pStatus->SetLabelMarkup("<span color='red'><b>" + EscapeMarkup(sText) + "</b></span>");
}

void CvhDlgCheckVersion::ShowInstall(bool bShow)
{
    m_pGauge->Show(bShow);
    m_pInstall->Show(bShow);
    Layout();
}

void CvhDlgCheckVersion::CheckVersion()
{
    ShowStatus(g_f_Text("msg-connect"));
    std::string sText;
    try {
        wxBusyCursor oBusy;
        // Repaints the status now, because the request blocks the event loop.
        m_pStatus->Update();
        CvhWebClient oClient;
        sText = oClient.GetVersionText();
    } catch (const std::exception&) {
        ShowStatus(g_f_Text("msg-bad-connection"));
        vhMessageBox(g_f_Text("msg-bad-connection"), g_f_Text("msg-attention"),
                     wxOK | wxICON_WARNING, this);
        return;
    }
    SvhVersion o;
    const bool bVersion = g_f_Update_ParseVersion(sText, &o);
    const wxString sVersion =
        bVersion ? wxString::Format(" v%d.%d.%d", o.nMajor, o.nMinor, o.nBuild) : wxString();
    const bool bNewer = g_f_Update_IsNewerVersion(sText);
    ShowStatus(g_f_Text(bNewer ? "msg-new-version" : "msg-last-version") + sVersion);
    ShowInstall(bNewer);
}

void CvhDlgCheckVersion::OnInstall(wxCommandEvent& WXUNUSED(event))
{
    // Stays disabled after a success; a failure enables it again for another try.
    m_pInstall->Disable();
    ShowStatus(g_f_Text("lbl-download"));
    m_pGauge->SetValue(0);
    std::string sError;
    bool bWritten = false;
    try {
        wxBusyCursor oBusy;
        CvhWebClient oClient;
        // The gauge is redrawn at once; no events are handled while the file comes in.
        oClient.Https().SetCallbacks(
            [this](uint64_t n) {
                // The total is clamped to the gauge's int range, so a total of 5 GB gives a range
                // of INT32_MAX.
                m_pGauge->SetRange(static_cast<int>(std::min<uint64_t>(n, INT32_MAX)));
            },
            [this](uint64_t n) {
                m_pGauge->SetValue(static_cast<int>(std::min<uint64_t>(n, m_pGauge->GetRange())));
                m_pGauge->Update();
            });
        bWritten = g_f_Update_Download(oClient, ProgramDir(), g_f_Update_PublicKey(), &sError);
    } catch (const std::exception& e) {
        sError = e.what();
    }
    // The updater starts only after a written file, and a failure to start it becomes the error
    // text.
    if (bWritten && !StartUpdater())
        sError =
            std::string("Can not start ") + vhUpdate::kUpdateDir + "/" + vhUpdate::kUpdaterFile;
    // A failure shows in red, hides the gauge and keeps the dialog open.
    if (!sError.empty()) {
        ShowFailure(wxString::FromUTF8(sError));
        m_pGauge->Hide();
        m_pInstall->Enable();
        return;
    }
    EndModal(wxID_OK);
}
