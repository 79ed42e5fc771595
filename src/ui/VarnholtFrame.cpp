#include "ui/VarnholtFrame.h"

#include <wx/app.h>
#include <wx/dir.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include <algorithm>

#include "platform/vhInstanceFinder.h"
#include "platform/vhOsProcess.h"
#include "platform/vhSessionLock.h"
#include "store/vhCategories.h"
#include "store/vhGlobals.h"
#include "store/vhSafe.h"
#include "store/vhSafeInfo.h"
#include "strata/TcpDataTreeItem.h"
#include "ui/vhAutoLock.h"
#include "ui/vhDbFrame.h"
#include "ui/vhDlgAbout.h"
#include "ui/vhDlgCheckVersion.h"
#include "ui/vhDlgOrderDb.h"
#include "ui/vhDlgProperty.h"
#include "ui/vhEvents.h"
#include "ui/vhIds.h"
#include "ui/vhLoginPanel.h"
#include "ui/vhSecretClipboard.h"
#include "ui/vhWizardMakeSafe.h"
#include "wxExt/src/wxExtResources.h"
#include "zel-lib/src/zelPersistentFrame.h"

namespace {
// Appends an item whose label and status-line help are both the key's text.
wxMenuItem* AppendItem(wxMenu* pMenu, int nId, const char* szKey, const char* szIcon = nullptr)
{
    auto* pItem = new wxMenuItem(pMenu, nId, g_f_Text(szKey), g_f_Text(szKey));
    if (szIcon) {
        wxBitmap bmp = g_wxExt_GetBitmap(szIcon);
        if (bmp.IsOk())
            pItem->SetBitmap(bmp);
    }
    return pMenu->Append(pItem);
}

// Ids whose items are enabled only while no safe is open, or only while one is.
const int s_closedIds[] = {ID_vhSAFE_CREATE, ID_vhSAFE_IMPORT};
const int s_openIds[] = {ID_vhSAFE_BACKUP,  ID_vhSAFE_LOCK,       ID_vhSAFE_CLOSE,
                         ID_vhSYNC_USB,     ID_vhSYNC_WEB,        ID_vhSYNC_GOOGLE,
                         ID_vhSYNC_OUTLOOK, ID_vhSYNC_CARDDAV,    ID_vhOPTIONS_PROFILE,
                         ID_vhCHANGE_PASSWD, ID_vhSHOW_BIRTHDAY};
// The lock's key is the same in every language.
const char* const s_szLockKey = "\tCtrl+L";
// Commands the safe view carries out.
const int s_passedIds[] = {ID_vhSYNC_USB,     ID_vhSYNC_WEB,        ID_vhSYNC_GOOGLE,
                           ID_vhSYNC_OUTLOOK, ID_vhSYNC_CARDDAV,    ID_vhOPTIONS_PROFILE,
                           ID_vhCHANGE_PASSWD, ID_vhSHOW_BIRTHDAY};
}  // namespace

VarnholtFrame::VarnholtFrame()
    : wxFrame(nullptr, wxID_ANY, "Varnholt", wxDefaultPosition, wxSize(500, 400),
              wxDEFAULT_FRAME_STYLE, "VarnholtFrame")
{
    SetIcon(g_wxExt_GetIcon("01VARNHOLT"));
    m_pAutoLock = std::make_unique<CvhAutoLock>([this] { LockNow(); });
    // When the desktop locks its screen, the open safe locks too.
    m_pSessionLock = CvhSessionLockWatch::Start([this] { Lock(); });
    // A first start has no stored place: the middle of the screen is a better one than a corner.
    m_bStoredGeometry = zelPersistentFrame::RegisterAndRestore(this);
    if (!m_bStoredGeometry)
        Centre();

    BuildMenus();

    m_pSizer = new wxBoxSizer(wxVERTICAL);
    m_pLoginPanel = new CvhLoginPanel(this);
    m_pSizer->Add(m_pLoginPanel, 1, wxEXPAND);
    SetSizer(m_pSizer);
    CreateStatusBar(1, wxSTB_DEFAULT_STYLE, wxID_ANY, "status_line");

    for (int id : s_closedIds)
        Bind(wxEVT_UPDATE_UI, &VarnholtFrame::OnUpdateClosed, this, id);
    for (int id : s_openIds)
        Bind(wxEVT_UPDATE_UI, &VarnholtFrame::OnUpdateOpen, this, id);
    for (int id : s_passedIds)
        Bind(wxEVT_MENU, &VarnholtFrame::OnPassToSafeView, this, id);
    Bind(wxEVT_MENU, &VarnholtFrame::OnLanguage, this, ID_vhLANGUAGE_FIRST, ID_vhLANGUAGE_LAST);
    Bind(wxEVT_MENU, &VarnholtFrame::OnOptions, this, ID_vhOPTIONS_CONF);
    Bind(wxEVT_MENU, &VarnholtFrame::OnAbout, this, wxID_ABOUT);
    Bind(wxEVT_MENU, &VarnholtFrame::OnCloseSafe, this, ID_vhSAFE_CLOSE);
    Bind(wxEVT_MENU, &VarnholtFrame::OnLock, this, ID_vhSAFE_LOCK);
    Bind(wxEVT_MENU, &VarnholtFrame::OnSafeOrder, this, ID_vhSAFE_ORDER);
    Bind(wxEVT_BUTTON, &VarnholtFrame::OnCloseSafe, this, ID_vhCLOSE_SAFE_BTN);
    Bind(wxEVT_BUTTON, &VarnholtFrame::OnOpenSafe, this, ID_vhOPEN_SAFE);
    Bind(wxEVT_MENU, &VarnholtFrame::OnCreateSafe, this, ID_vhSAFE_CREATE);
    Bind(wxEVT_MENU, &VarnholtFrame::OnCreateSafe, this, ID_vhSAFE_IMPORT);
    Bind(wxEVT_MENU, &VarnholtFrame::OnMakeBackup, this, ID_vhSAFE_BACKUP);
    Bind(wxEVT_MENU, &VarnholtFrame::OnRestoreBackup, this, ID_vhSAFE_RESTORE_BACKUP);
    Bind(wxEVT_MENU, &VarnholtFrame::OnRestoreUsb, this, ID_vhSAFE_RESTORE_USB);
    Bind(wxEVT_MENU, &VarnholtFrame::OnRestoreWeb, this, ID_vhSAFE_RESTORE_WEB);
    Bind(vhEVT_LANGUAGE_CHANGED, &VarnholtFrame::OnLanguageChanged, this);
    Bind(vhEVT_SAFES_CHANGED, [this](wxCommandEvent& event) { LoadSafes(event.GetString()); });
    Bind(wxEVT_CHAR_HOOK, &VarnholtFrame::OnCharHook, this);
    Bind(wxEVT_MOVE, &VarnholtFrame::OnMove, this);
    Bind(wxEVT_CLOSE_WINDOW, &VarnholtFrame::OnClose, this);
    // The version dialog, from the menu or from the background check. Once the updater
    // runs the program closes as usual, so the updater can put the new one in its place.
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent& WXUNUSED(event)) {
            if (CvhDlgCheckVersion::IsOpen())
                return;
            CvhDlgCheckVersion dlg(this);
            if (dlg.ShowModal() == wxID_OK)
                Close();
        },
        ID_vhCHECK_VERSION);
}

VarnholtFrame::~VarnholtFrame() = default;

void VarnholtFrame::BuildMenus()
{
    auto* pSafe = new wxMenu;
    AppendItem(pSafe, ID_vhSAFE_CREATE, "mnu-Safe-create");
    AppendItem(pSafe, ID_vhSAFE_IMPORT, "mnu-Safe-import");
    pSafe->AppendSeparator();
    AppendItem(pSafe, ID_vhSAFE_BACKUP, "mnu-Safe-backup");
    pSafe->AppendSeparator();
    AppendItem(pSafe, ID_vhSAFE_RESTORE_BACKUP, "mnu-Safe-restore-backup");
    AppendItem(pSafe, ID_vhSAFE_RESTORE_USB, "mnu-Safe-restore-usb");
    AppendItem(pSafe, ID_vhSAFE_RESTORE_WEB, "mnu-Safe-restore-web");
    pSafe->AppendSeparator();
    AppendItem(pSafe, ID_vhSAFE_ORDER, "mnu-Safe-order");
    pSafe->AppendSeparator();
    AppendItem(pSafe, ID_vhSAFE_LOCK, "mnu-Safe-lock")
        ->SetItemLabel(g_f_Text("mnu-Safe-lock") + s_szLockKey);
    AppendItem(pSafe, ID_vhSAFE_CLOSE, "mnu-Safe-close", "CLOSE");

    auto* pSync = new wxMenu;
    AppendItem(pSync, ID_vhSYNC_USB, "mnu-Sync-usb", "USB24");
    AppendItem(pSync, ID_vhSYNC_WEB, "mnu-Sync-web", "SYNC24");
    AppendItem(pSync, ID_vhSYNC_GOOGLE, "mnu-Sync-google", "GOOGLE");
    AppendItem(pSync, ID_vhSYNC_OUTLOOK, "mnu-Sync-outlook", "OUTLOOK");
    AppendItem(pSync, ID_vhSYNC_CARDDAV, "mnu-Sync-carddav", "SYNC24");

    auto* pOptions = new wxMenu;
    AppendItem(pOptions, ID_vhOPTIONS_CONF, "mnu-Options-conf");
    AppendItem(pOptions, ID_vhOPTIONS_PROFILE, "mnu-Options-profile");
    pOptions->AppendSeparator();
    AppendItem(pOptions, ID_vhCHANGE_PASSWD, "lbl-change-passwd");
    AppendItem(pOptions, ID_vhSHOW_BIRTHDAY, "lbl-show-birthday");

    auto* pHelp = new wxMenu;
    AppendItem(pHelp, ID_vhCHECK_VERSION, "lbl-check-version");
    pHelp->AppendSeparator();
    AppendItem(pHelp, wxID_ABOUT, "lbl-about");

    auto* pBar = new wxMenuBar;
    pBar->Append(pSafe, g_f_Text("mnu-Safe"));
    pBar->Append(pSync, g_f_Text("mnu-Sync"));
    pBar->Append(pOptions, g_f_Text("mnu-Options"));
    // This title is the same in every language, so a user can always find the way back.
    pBar->Append(BuildLanguageMenu(), "&Language");
    pBar->Append(pHelp, g_f_Text("mnu-Help"));
    SetMenuBar(pBar);
}

wxMenu* VarnholtFrame::BuildLanguageMenu()
{
    auto* pMenu = new wxMenu;
    wxDir oDir(g_pGlobals->m_sLangDir);
    if (!oDir.IsOpened())
        return pMenu;
    // Listed by name: the order of a directory listing differs between file systems.
    wxArrayString entries;
    wxString sEntry;
    for (bool bMore = oDir.GetFirst(&sEntry, wxEmptyString, wxDIR_FILES); bMore;
         bMore = oDir.GetNext(&sEntry))
        entries.push_back(sEntry);
    entries.Sort();
    int nPos = 0;
    for (const wxString& sFile : entries) {
        const int nId = ID_vhLANGUAGE_FIRST + nPos++;
        if (nId > ID_vhLANGUAGE_LAST)
            break;
        const wxString sLabel = wxFileName(sFile).GetName();
        wxMenuItem* pItem = pMenu->AppendRadioItem(nId, sLabel);
        if (sLabel == g_pGlobals->m_sLang)
            pItem->Check(true);
    }
    return pMenu;
}

void VarnholtFrame::RelabelMenus()
{
    wxMenuBar* pBar = GetMenuBar();
    if (!pBar)
        return;
    pBar->SetMenuLabel(0, g_f_Text("mnu-Safe"));
    pBar->SetMenuLabel(1, g_f_Text("mnu-Sync"));
    pBar->SetMenuLabel(2, g_f_Text("mnu-Options"));
    pBar->SetMenuLabel(4, g_f_Text("mnu-Help"));
    const struct {
        int nId;
        const char* szKey;
    } items[] = {{ID_vhSAFE_CREATE, "mnu-Safe-create"},  {ID_vhSAFE_IMPORT, "mnu-Safe-import"},
                 {ID_vhSAFE_ORDER, "mnu-Safe-order"},    {ID_vhSAFE_CLOSE, "mnu-Safe-close"},
                 {ID_vhSYNC_USB, "mnu-Sync-usb"},        {ID_vhSYNC_WEB, "mnu-Sync-web"},
                 {ID_vhOPTIONS_CONF, "mnu-Options-conf"}};
    for (const auto& it : items) {
        pBar->SetLabel(it.nId, g_f_Text(it.szKey));
        pBar->SetHelpString(it.nId, g_f_Text(it.szKey));
    }
    pBar->SetLabel(ID_vhSAFE_LOCK, g_f_Text("mnu-Safe-lock") + s_szLockKey);
    pBar->SetHelpString(ID_vhSAFE_LOCK, g_f_Text("mnu-Safe-lock"));
}

void VarnholtFrame::SwitchLanguage(const wxString& sLanguage)
{
    g_pGlobals->m_sLang = sLanguage;
    g_pGlobals->SetOption("lang", sLanguage);
    g_pGlobals->FlushOptions();
    // The built-in categories carry texts of the language.
    MakeStaticCategories();

    // Each child re-labels itself; the event then travels up to this frame.
    wxWindowList children = GetChildren();
    for (wxWindow* pChild : children) {
        wxCommandEvent evt(vhEVT_LANGUAGE_CHANGED);
        evt.SetEventObject(pChild);
        pChild->GetEventHandler()->ProcessEvent(evt);
    }
    // A frame without children still gets its menus re-labelled.
    if (children.empty())
        RelabelMenus();
}

void VarnholtFrame::OnLanguage(wxCommandEvent& event)
{
    wxMenuBar* pBar = GetMenuBar();
    wxMenuItem* pItem = pBar ? pBar->FindItem(event.GetId()) : nullptr;
    if (!pItem)
        return;
    SwitchLanguage(pItem->GetItemLabelText());
}

void VarnholtFrame::OnLanguageChanged(wxCommandEvent& WXUNUSED(event))
{
    RelabelMenus();
}

void VarnholtFrame::OnUpdateClosed(wxUpdateUIEvent& event)
{
    event.Enable(!IsSafeOpen());
}

void VarnholtFrame::OnUpdateOpen(wxUpdateUIEvent& event)
{
    event.Enable(IsSafeOpen());
}

void VarnholtFrame::OnOptions(wxCommandEvent& WXUNUSED(event))
{
    {
        CvhDlgProperty dlg(this);
        if (dlg.ShowModal() != wxID_OK)
            return;
    }
    // A new idle time applies to the open safe at once.
    if (IsSafeOpen())
        m_pAutoLock->Start(GetLockAfter());
}

void VarnholtFrame::OnAbout(wxCommandEvent& WXUNUSED(event))
{
    CvhDlgAbout dlg(this);
    dlg.CentreOnParent(wxBOTH);
    dlg.ShowModal();
}

void VarnholtFrame::OnCloseSafe(wxCommandEvent& WXUNUSED(event))
{
    CloseSafe();
}

void VarnholtFrame::OnLock(wxCommandEvent& WXUNUSED(event))
{
    Lock();
}

void VarnholtFrame::Lock()
{
    if (IsSafeOpen())
        m_pAutoLock->Request();
}

bool VarnholtFrame::IsLockPending() const
{
    return m_pAutoLock->IsPending();
}

void VarnholtFrame::LockNow()
{
    if (!IsSafeOpen())
        return;
    const wxString sDbguid = g_pGlobals->GetConfText("safe_guid", wxEmptyString);
    CloseSafe();
    // The safe that was open is the one whose password is asked for.
    LoadSafes(sDbguid);
    m_pLoginPanel->m_pPassword->SetFocus();
}

void VarnholtFrame::SetLockAfter(long nMilliseconds)
{
    m_nLockAfterOverride = nMilliseconds < 0 ? -1 : nMilliseconds;
    if (IsSafeOpen())
        m_pAutoLock->Start(GetLockAfter());
}

long VarnholtFrame::GetLockAfter() const
{
    if (m_nLockAfterOverride >= 0)
        return m_nLockAfterOverride;
    const long nMinutes = g_pGlobals->GetOptionInt("LockAfterMinutes", 10);
    // More than a day is as good as never, and keeps the milliseconds in range.
    return nMinutes <= 0 ? 0 : std::min(nMinutes, 24L * 60) * 60 * 1000;
}

void VarnholtFrame::OnSafeOrder(wxCommandEvent& WXUNUSED(event))
{
    // The manage dialog may rename or delete the open safe's files.
    CloseSafe();
    {
        CvhDlgOrderDb dlg(this);
        dlg.ShowModal();
    }
    LoadSafes(wxEmptyString);
}

void VarnholtFrame::LoadSafes(const wxString& sDbguid)
{
    m_pLoginPanel->LoadSafes(sDbguid.ToStdString(wxConvUTF8));
}

void VarnholtFrame::OnCreateSafe(wxCommandEvent& event)
{
    // The login panel asks for the wizard through the queue; a safe may be open by then,
    // and a wizard may already be up.
    if (IsSafeOpen() || m_bWizardRunning)
        return;
    RunWizard(event.GetId() == ID_vhSAFE_IMPORT);
}

void VarnholtFrame::RunWizard(bool bImport)
{
    m_bWizardRunning = true;
    std::string sDbguid;
    int nBringIn = 0;
    {
        CvhWizardMakeSafe oWizard(this, bImport);
        if (oWizard.Run()) {
            sDbguid = oWizard.GetDbguid();
            nBringIn = oWizard.GetBringInCommand();
        }
    }
    m_bWizardRunning = false;
    // The chosen restore runs from the queue, with the wizard gone.
    if (nBringIn)
        wxQueueEvent(this, new wxCommandEvent(wxEVT_MENU, nBringIn));
    if (!sDbguid.empty())
        LoadSafes(wxString::FromUTF8(sDbguid));
    m_pLoginPanel->Layout();
}

void VarnholtFrame::OnOpenSafe(wxCommandEvent& WXUNUSED(event))
{
    OpenSelectedSafe();
}

bool VarnholtFrame::OpenSelectedSafe()
{
    Strata::CTcpDataTreeItem* pInfo = m_pLoginPanel->GetSelectedSafe();
    if (!pInfo)
        return false;
    wxString sTyped = m_pLoginPanel->GetPassword();
    std::string sPassword = sTyped.ToStdString(wxConvUTF8);
    g_f_OsWipe(sTyped);
    CvhWipeOnExit oWipe(sPassword);
    m_pLoginPanel->ClearPassword();
    const std::string sDbguid = pInfo->GetChildText("dbguid");
    const std::string sTitle = g_f_SafeTitle(*pInfo);
    if (!OpenSafe(pInfo, sDbguid + ".base", sPassword, pInfo->GetChildText("k"), pInfo->GetName(),
                  sTitle))
        return false;

    const wxString sWindowTitle =
        "Varnholt - " + wxString::FromUTF8(sTitle) + " - [" + g_pGlobals->m_sCurSafeInfoPath + "]";
    if (CvhInstanceFinder::Get().FindAndRaise(sWindowTitle.ToStdString(wxConvUTF8))) {
        // One safe is open in one instance only: the one that shows it stays.
        CloseSafe();
        wxTheApp->ExitMainLoop();
        return false;
    }
    SetTitle(sWindowTitle);
    g_pGlobals->SetConfText("safe_guid", wxString::FromUTF8(sDbguid));

    m_pDbFrame = new CvhDbFrame(this);
    m_pSizer->Add(m_pDbFrame, 1, wxEXPAND);
    m_pLoginPanel->Hide();
    m_pDbFrame->Hide();
    GiveTheSafeViewRoom();
    m_pDbFrame->ShowWithEffect(wxSHOW_EFFECT_EXPAND);
    Layout();
    m_pDbFrame->Refresh();
    m_pDbFrame->GetFocusControl()->SetFocus();
    m_pAutoLock->Start(GetLockAfter());
    return true;
}

void VarnholtFrame::OnPassToSafeView(wxCommandEvent& event)
{
    // With no safe open the command has nothing to act on.
    if (m_pDbFrame)
        m_pDbFrame->GetEventHandler()->ProcessEvent(event);
}

void VarnholtFrame::CloseSafe()
{
    m_pAutoLock->Stop();
    // A value copied from the safe does not outlast it on the clipboard (copied records
    // may be on their way to another safe: their time takes them).
    vhClearCopiedSecret(true);
    if (m_pDbFrame) {
        // Its state is stored now; the window itself goes once the event that closes it
        // (a click on its own button, a key in one of its controls) is over.
        m_pDbFrame->SaveState();
        m_pDbFrame->Hide();
        m_pSizer->Detach(m_pDbFrame);
        wxWeakRef<wxWindow> pGone(m_pDbFrame);
        CallAfter([pGone] {
            if (pGone)
                pGone->Destroy();
        });
        m_pDbFrame = nullptr;
        m_pLoginPanel->Show();
        Layout();
        m_pLoginPanel->DiscardPainting();
    }
    g_f_CloseSafe();
    SetTitle("Varnholt");
}

void VarnholtFrame::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE) {
        if (IsSafeOpen())
            CloseSafe();
        else
            Close();
    }
    event.Skip();
}

void VarnholtFrame::OnMove(wxMoveEvent& event)
{
    if (m_pLoginPanel && m_pLoginPanel->IsShown())
        m_pLoginPanel->DiscardPainting();
    event.Skip();
}

void VarnholtFrame::DeleteTempFiles()
{
    if (!g_pGlobals)
        return;
    wxDir oDir(g_pGlobals->m_sTmpDir);
    if (!oDir.IsOpened())
        return;
    wxArrayString files;
    wxString sEntry;
    for (bool bMore = oDir.GetFirst(&sEntry, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN); bMore;
         bMore = oDir.GetNext(&sEntry))
        files.push_back(g_pGlobals->m_sTmpDir + "/" + sEntry);
    for (const wxString& sFile : files)
        wxRemoveFile(sFile);
}

void VarnholtFrame::OnClose(wxCloseEvent& WXUNUSED(event))
{
    vhClearCopiedSecret();
    DeleteTempFiles();
    Destroy();
}

void VarnholtFrame::GiveTheSafeViewRoom()
{
    // The login card fits the small first window, but the tree, the list and the record
    // pages do not. Without a stored geometry (the first safe ever opened) the window grows
    // once to a working size within the screen; a size the user chose is never touched.
    if (m_bStoredGeometry || IsMaximized())
        return;
    m_bStoredGeometry = true;
    const wxRect oArea =
        wxDisplay(static_cast<unsigned>(std::max(0, wxDisplay::GetFromWindow(this))))
            .GetClientArea();
    const wxSize oWanted(std::min(1024, oArea.width), std::min(720, oArea.height));
    if (GetSize().x >= oWanted.x && GetSize().y >= oWanted.y)
        return;
    SetSize(wxSize(std::max(GetSize().x, oWanted.x), std::max(GetSize().y, oWanted.y)));
    Centre();
}
