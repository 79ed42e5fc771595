#pragma once
// The base of every sync dialog: a log (black, green text), a progress gauge, a box for
// the account fields, a Sync and a Close button.
//
// The base decides where a run executes (a worker thread for kinds other than "Outlook"
// and "USB", the user-interface thread for those two), refuses a second run and closing
// during a run, carries the cancel request to the run, catches every failure of the run
// and writes the verdict to the log. After a run that did not throw, the parent window
// gets vhEVT_SYNC_FINISHED (id 1) and reloads its views.
//
// While a dialog exists it is the engine's progress target (vhSyncProgress.h); the
// worker's reports reach the controls as queued calls on the user-interface thread, in
// the order they were made.
#include <wx/event.h>
#include <wx/thread.h>

#include <atomic>

#include "sync/vhSyncProgress.h"
#include "ui/vhDialog.h"

class wxGauge;
class wxStaticBoxSizer;
class wxTextCtrl;

// Posted to the dialog's parent when a run has ended; the category tree and the record
// list reload on it.
wxDECLARE_EVENT(vhEVT_SYNC_FINISHED, wxCommandEvent);

class CvhDlgSyncBase : public CvhDialog, public IvhSyncTarget {
public:
    enum { ID_SYNC = 5100, ID_CLOSE = 5101 };

    // Waits for a worker run to end (asking it to stop first) and stops being the
    // engine's progress target.
    ~CvhDlgSyncBase() override;

    // Appends to the log the local time as "%H:%M:%S " when bWithTime, then the text and a
    // line feed. May be called from any thread.
    void Log(const wxString& sText, bool bWithTime = true);
    // The Sync button: starts a run unless one is active ("Sync in process..." is logged
    // then) or CheckBeforeSync refuses.
    void StartSync();
    // During a run: logs "Wait canseled...", asks the run to stop and stays open.
    // Otherwise ends the dialog. Every way of closing the dialog comes here.
    void EndModal(int nRetCode) override;

    // The cancel request, under its own lock; the run reads it between its steps.
    virtual void SetCanceled(bool bCanceled);
    bool IsCanceled() const override;
    bool IsRunning() const { return m_bRunning; }
    const wxString& GetKind() const { return m_sKind; }

    // The engine's reports (any thread).
    void SyncLog(const std::string& sText, bool bWithTime) override;
    void SyncRange(int nRange) override;
    void SyncPos(int nPos) override;
    void SyncYield() override;

protected:
    // sKind: "Google", "Outlook", "CardDAV", "USB" or "Web". The subclass puts its fields into
    // GetAccountSizer(), labels the Sync button, writes its header line and calls
    // FinishLayout().
    CvhDlgSyncBase(wxWindow* pParent, const wxString& sTitle, const wxString& sName,
                   const wxString& sKind);

    // The whole run; true on success. Failures may also be raised: they are logged.
    virtual bool RunSync() = 0;
    // Checks the dialog's inputs before a run; false refuses (after telling the user).
    virtual bool CheckBeforeSync() { return true; }

    wxStaticBoxSizer* GetAccountSizer() const { return m_pAccount; }
    wxButton* GetSyncButton() const { return m_pSync; }
    void FinishLayout() { CvhDialog::FinishLayout(wxSize(650, 500)); }

private:
    friend class MyThread;

    // The worker's part of a run (Entry of MyThread).
    void RunOnWorker();
    // A run on the user-interface thread.
    void RunHere();
    // RunSync with every failure caught and logged (then false, with *pbThrew set).
    bool RunCaught(bool* pbThrew);
    void LogVerdict(bool bOk);
    void PostFinished();
    void EnterBusy();
    void LeaveBusy();
    // Runs fn on the user-interface thread: at once there, queued from elsewhere.
    template <typename F>
    void OnUiThread(F fn);
    void AppendLog(const wxString& sLine);

    wxTextCtrl* m_pLog = nullptr;
    wxGauge* m_pGauge = nullptr;
    wxStaticBoxSizer* m_pAccount = nullptr;
    wxButton* m_pSync = nullptr;
    wxString m_sKind;

    std::atomic<bool> m_bRunning{false};
    // Set from starting a worker until the worker has made its last call on the dialog.
    std::atomic<bool> m_bWorker{false};
    mutable wxCriticalSection m_oCancelLock;
    bool m_bCanceled = false;
    wxMutex m_oRunMutex;
    bool m_bBusy = false;
};

// The worker of one run: a detached thread that deletes itself when the run is over.
class MyThread : public wxThread {
public:
    explicit MyThread(CvhDlgSyncBase* pDlg) : wxThread(wxTHREAD_DETACHED), m_pDlg(pDlg) {}

protected:
    ExitCode Entry() override;

private:
    CvhDlgSyncBase* m_pDlg;
};
