#pragma once
// The program's only top-level window: the menu bar, the status line, and either the
// login panel or the safe view of the one open safe.
#include <wx/frame.h>
#include <wx/sizer.h>

#include <memory>
#include <string>

class CvhAutoLock;
class CvhSessionLockWatch;
class CvhDbFrame;
class CvhLoginPanel;

class VarnholtFrame : public wxFrame {
public:
    VarnholtFrame();
    ~VarnholtFrame() override;

    bool IsSafeOpen() const { return m_pDbFrame != nullptr; }
    CvhLoginPanel* GetLoginPanel() const { return m_pLoginPanel; }
    CvhDbFrame* GetDbFrame() const { return m_pDbFrame; }

    // Opens the safe selected in the login panel with the password typed there (the
    // panel has checked it). When another instance already shows this safe, that
    // instance's window comes to the front and this one ends.
    bool OpenSelectedSafe();
    // Closes the open safe (if any) and shows the login panel again.
    void CloseSafe();
    // Locks the open safe: closes it as CloseSafe does (its state is saved) and leaves it
    // selected in the login panel, ready for its password. While a modal dialog is open
    // the lock waits until the dialog closes. Nothing happens when no safe is open.
    // The menu command "mnu-Safe-lock", the idle watch and the desktop's session lock come
    // here.
    void Lock();
    // True while a lock waits for a modal dialog to close.
    bool IsLockPending() const;
    // The time without input after which an open safe locks, in milliseconds (0: never).
    // By default it is the option LockAfterMinutes (10; 0: never), read when a safe opens
    // and when the options are saved; nMilliseconds >= 0 overrides it, < 0 returns to it.
    // An open safe's watch restarts with the new time.
    void SetLockAfter(long nMilliseconds);
    long GetLockAfter() const;
    // Runs the safe-creation wizard (bImport: bringing a safe in) and lists a new safe.
    void RunWizard(bool bImport);
    // Refills the login panel's list of safes, selecting the safe of sDbguid (or the one
    // opened last when empty). Called after every command that changes the registry.
    void LoadSafes(const wxString& sDbguid);
    // Re-labels the menu titles and the items that follow a language switch at once.
    void RelabelMenus();
    // Switches the user-interface language to the one named (as the language menu does).
    void SwitchLanguage(const wxString& sLanguage);
    // Deletes the plain files of the temporary-files directory (sub-directories stay).
    static void DeleteTempFiles();

private:
    void BuildMenus();
    void GiveTheSafeViewRoom();
    wxMenu* BuildLanguageMenu();

    void OnUpdateClosed(wxUpdateUIEvent& event);
    void OnUpdateOpen(wxUpdateUIEvent& event);
    void OnLanguage(wxCommandEvent& event);
    void OnLanguageChanged(wxCommandEvent& event);
    void OnOptions(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnCloseSafe(wxCommandEvent& event);
    void OnLock(wxCommandEvent& event);
    void LockNow();
    void OnSafeOrder(wxCommandEvent& event);
    void OnOpenSafe(wxCommandEvent& event);
    void OnCreateSafe(wxCommandEvent& event);
    void OnPassToSafeView(wxCommandEvent& event);
    // Backups (VarnholtFrameBackup.cpp): failures are told in the program's message box.
    void OnMakeBackup(wxCommandEvent& event);
    // Closes the open safe, restores the chosen backup and selects its safe in the list.
    void OnRestoreBackup(wxCommandEvent& event);
    // Closes the open safe, restores a safe from a drive (VarnholtFrameUsb.cpp) and selects
    // it in the list.
    void OnRestoreUsb(wxCommandEvent& event);
    void OnRestoreWeb(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnMove(wxMoveEvent& event);
    void OnClose(wxCloseEvent& event);

    CvhLoginPanel* m_pLoginPanel = nullptr;
    CvhDbFrame* m_pDbFrame = nullptr;
    wxBoxSizer* m_pSizer = nullptr;
    std::unique_ptr<CvhAutoLock> m_pAutoLock;
    std::unique_ptr<CvhSessionLockWatch> m_pSessionLock;
    long m_nLockAfterOverride = -1;
    bool m_bWizardRunning = false;
    // True once the window has a size of its own: stored, or grown for the first safe.
    bool m_bStoredGeometry = false;
};
