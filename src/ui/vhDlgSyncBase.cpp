/*
 * Runs one sync at a time behind a log, a gauge and Sync/Close buttons, and acts as the engine's
 * progress target. StartSync chooses RunHere on the user-interface thread for Outlook and USB, or
 * a detached MyThread that calls RunOnWorker; both pass through RunCaught, LogVerdict,
 * PostFinished and the busy state. Every touch of a control goes through OnUiThread, so the
 * worker's reports become queued calls. m_bRunning refuses a second run and closing, m_bCanceled
 * under m_oCancelLock carries the stop request, and m_bWorker lets the destructor wait for the
 * thread.
 */
#include "ui/vhDlgSyncBase.h"

#include <wx/app.h>
#include <wx/datetime.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "dbipp/Ex.h"
#include "store/vhGlobals.h"
#include "strata/Exceptions.h"

wxDEFINE_EVENT(vhEVT_SYNC_FINISHED, wxCommandEvent);

namespace {
// A socket error's own text, or the message for the codes that mean "no error" and
// "would block".
wxString SocketErrorText(const Strata::CSockException& e)
{
    const int32_t nCode = e.GetErrorCode();
    if (nCode != 0 && nCode != 10035)
        return wxString::FromUTF8(e.GetSystemErrorText());
    return wxString::FromUTF8(e.what());
}
}  // namespace

CvhDlgSyncBase::CvhDlgSyncBase(wxWindow* pParent, const wxString& sTitle, const wxString& sName,
                               const wxString& sKind)
    : CvhDialog(pParent, sTitle, sName), m_sKind(sKind)
{
    m_pLog =
        new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                       wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2, wxDefaultValidator, "SyncLog");
    m_pLog->SetBackgroundColour(*wxBLACK);
    m_pLog->SetForegroundColour(*wxGREEN);
    m_pLog->SetDefaultStyle(wxTextAttr(*wxGREEN, *wxBLACK));
    m_pGauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL,
                           wxDefaultValidator, "SyncGauge");
    m_pAccount = new wxStaticBoxSizer(wxVERTICAL, this, "Account");
    m_pAccount->GetStaticBox()->SetName("SyncAccount");

    wxBoxSizer* pContent = GetContentSizer();
    pContent->Add(m_pLog, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    pContent->Add(m_pGauge, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    pContent->Add(m_pAccount, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    // The gauge is visible only while busy: EnterBusy shows it and LeaveBusy hides it again.
    m_pGauge->Hide();

    m_pSync = AddButton(ID_SYNC, "mnu-Sync");  // the subclass names its kind
    m_pSync->SetName("SyncButton");
    AddButton(ID_CLOSE, "lbl-Close")->SetName("SyncClose");
    // Own ids bound on the dialog rather than wxID_OK/wxID_CANCEL, so Close also goes through the
    // EndModal override and is refused during a run.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { StartSync(); }, ID_SYNC);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, ID_CLOSE);
    // From here until the destructor, the engine's reports land in this dialog.
    g_f_Sync_SetTarget(this);
}

CvhDlgSyncBase::~CvhDlgSyncBase()
{
    // Asks a running worker to stop, then spins until RunOnWorker clears m_bWorker, so the
    // worker's last call on the dialog comes before it is torn down.
    SetCanceled(true);
    while (m_bWorker)
        wxMilliSleep(10);
    // Balances a busy cursor left by a run whose LeaveBusy has not yet run.
    if (m_bBusy)
        wxEndBusyCursor();
    if (g_f_Sync_Target() == this)
        g_f_Sync_SetTarget(nullptr);
}

template <typename F>
void CvhDlgSyncBase::OnUiThread(F fn)
{
    // On the main thread the call runs at once; from a worker CallAfter queues it, so fn must own
    // its data, which is why the callers capture by value.
    if (wxThread::IsMain())
        fn();
    else
        CallAfter(fn);
}

void CvhDlgSyncBase::AppendLog(const wxString& sLine)
{
    m_pLog->AppendText(sLine);
}

void CvhDlgSyncBase::Log(const wxString& sText, bool bWithTime)
{
    wxString sLine;
    if (bWithTime)
        sLine = wxDateTime::Now().Format("%H:%M:%S ");
    sLine += sText;
    sLine += "\n";
    OnUiThread([this, sLine] { AppendLog(sLine); });
}

void CvhDlgSyncBase::SyncLog(const std::string& sText, bool bWithTime)
{
    Log(wxString::FromUTF8(sText), bWithTime);
}

void CvhDlgSyncBase::SyncRange(int nRange)
{
    // A range of zero or less becomes 1, so SyncRange(0) gives a gauge of range 1.
    OnUiThread([this, nRange] { m_pGauge->SetRange(nRange > 0 ? nRange : 1); });
}

void CvhDlgSyncBase::SyncPos(int nPos)
{
    OnUiThread([this, nPos] {
        // A position past the range is dropped, not clamped: with range 40, SyncPos(41) leaves the
        // gauge where it was.
        if (nPos <= m_pGauge->GetRange())
            m_pGauge->SetValue(nPos);
    });
}

void CvhDlgSyncBase::SyncYield()
{
    // A run on the user-interface thread keeps the dialog painted; a worker has nothing
    // to let through.
    if (wxThread::IsMain())
        wxTheApp->Yield(true);
}

void CvhDlgSyncBase::SetCanceled(bool bCanceled)
{
    wxCriticalSectionLocker oLock(m_oCancelLock);
    m_bCanceled = bCanceled;
}

bool CvhDlgSyncBase::IsCanceled() const
{
    wxCriticalSectionLocker oLock(m_oCancelLock);
    return m_bCanceled;
}

void CvhDlgSyncBase::StartSync()
{
    // m_bRunning is atomic because the worker sets and clears it while the user-interface thread
    // reads it.
    if (m_bRunning) {
        Log("Sync in process...");
        return;
    }
    if (!CheckBeforeSync())
        return;
    // These two kinds block the user-interface thread until they are done; SyncYield lets events
    // through whenever the engine calls it.
    if (m_sKind == "Outlook" || m_sKind == "USB") {
        RunHere();
        return;
    }
    // Set before the thread exists, so the destructor waits even for a thread that has not started
    // yet.
    m_bWorker = true;
    auto* pThread = new MyThread(this);
    // If the thread cannot start, it is deleted here and m_bWorker is reset, with no run and no
    // log entry.
    if (pThread->Run() != wxTHREAD_NO_ERROR) {
        delete pThread;
        m_bWorker = false;
    }
}

void CvhDlgSyncBase::RunHere()
{
    SetCanceled(false);
    EnterBusy();
    m_bRunning = true;
    bool bThrew = false;
    const bool bOk = RunCaught(&bThrew);
    m_bRunning = false;
    // Unlike RunOnWorker, a run that throws here logs only the error, with no failure verdict and
    // no finished event.
    if (!bThrew) {
        LogVerdict(bOk);
        PostFinished();
    }
    LeaveBusy();
}

void CvhDlgSyncBase::RunOnWorker()
{
    SetCanceled(false);
    // EnterBusy touches controls, so from the worker it is queued to the user-interface thread.
    OnUiThread([this] { EnterBusy(); });
    {
        // The mutex is held for the whole run, so two worker runs cannot overlap.
        wxMutexLocker oRun(m_oRunMutex);
        m_bRunning = true;
        bool bThrew = false;
        const bool bOk = RunCaught(&bThrew);
        if (bThrew) {
            Log(g_f_Text("msg-Sync-Failded"));
        } else {
            LogVerdict(bOk);
            PostFinished();
        }
        // The verdict and the finished event are posted before m_bRunning drops and LeaveBusy is
        // queued.
        m_bRunning = false;
        OnUiThread([this] { LeaveBusy(); });
    }
    // The worker's last touch of the dialog; after it the destructor may go on and the detached
    // thread ends.
    m_bWorker = false;
}

bool CvhDlgSyncBase::RunCaught(bool* pbThrew)
{
    wxString sError;
    try {
        // The catch clauses go from the most specific type to the most general, and each yields
        // the text to log.
        return RunSync();
    } catch (const Strata::CSockException& e) {
        sError = SocketErrorText(e);
    } catch (const Strata::CException& e) {
        sError = wxString::FromUTF8(e.what());
    } catch (const DBIpp::CEx& e) {
        sError = wxString::FromUTF8(e.what());
    } catch (const std::exception& e) {
        sError = wxString::FromUTF8(e.what());
    } catch (...) {
        sError = "Unknown error";
    }
    *pbThrew = true;
    Log(sError);
    OnUiThread([] { wxBell(); });
    return false;
}

void CvhDlgSyncBase::LogVerdict(bool bOk)
{
    if (bOk) {
        Log(g_f_Text("msg-Sync-Ok"));
        return;
    }
    // A cancelled run logs the cancel line followed by the failure line; a false result without a
    // cancel logs only the failure line.
    if (IsCanceled())
        Log(g_f_Text("msg-Sync-CanceledByUser"));
    Log(g_f_Text("msg-Sync-Failded"));
}

void CvhDlgSyncBase::PostFinished()
{
    if (wxWindow* pParent = GetParent())
        wxQueueEvent(pParent, new wxCommandEvent(vhEVT_SYNC_FINISHED, 1));
}

void CvhDlgSyncBase::EnterBusy()
{
    m_pSync->Disable();
    // Each run starts at 5 of 100 until the engine sets its own range.
    m_pGauge->SetRange(100);
    m_pGauge->SetValue(5);
    m_pGauge->Show();
    Layout();
    // m_bBusy keeps wxBeginBusyCursor and wxEndBusyCursor paired even when EnterBusy or LeaveBusy
    // is called twice.
    if (!m_bBusy)
        wxBeginBusyCursor();
    m_bBusy = true;
}

void CvhDlgSyncBase::LeaveBusy()
{
    m_pSync->Enable();
    m_pGauge->Hide();
    Layout();
    if (m_bBusy)
        wxEndBusyCursor();
    m_bBusy = false;
}

void CvhDlgSyncBase::EndModal(int nRetCode)
{
    // Closing during a run only sets the cancel flag; the user has to close again once the run has
    // ended.
    if (m_bRunning) {
        Log("Wait canseled...");
        SetCanceled(true);
        return;
    }
    CvhDialog::EndModal(nRetCode);
}

wxThread::ExitCode MyThread::Entry()
{
    // Nothing may leave the thread: RunOnWorker catches what the run raises.
    m_pDlg->RunOnWorker();
    return nullptr;
}
