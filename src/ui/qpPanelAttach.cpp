/*
 * Every command on the page passes the same guard first: the page has a record guid and SafeIsOpen
 * confirms that the open safe is the one the page was made for. The Add button, the list's context
 * menu and a double-click all lead to handlers that read or change attachments through the store's
 * g_f_ functions and then call ReloadAndTell. ReloadAndTell refills the list from the store rather
 * than patching rows, and sends qpEVT_ATTACH_COUNT only when the number of rows changed. Store
 * failures arrive as std::exception and are shown or logged.
 */
#include "ui/qpPanelAttach.h"

#include <wx/button.h>
#include <wx/file.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include "store/vhAttachments.h"
#include "store/vhGlobals.h"
#include "store/vhRowContainer.h"
#include "strata/TcpDataTreeItem.h"
#include "ui/qpAttachProcess.h"
#include "ui/qpDlgAttach.h"
#include "ui/vhIds.h"
#include "ui/vhModal.h"
#include "ui/vhTip.h"

// Sent by ReloadAndTell with the panel's own id.
wxDEFINE_EVENT(qpEVT_ATTACH_COUNT, wxCommandEvent);

CqpPanelAttach::CqpPanelAttach(wxWindow* pParent, const std::string& sDbguid,
                               const std::string& sGuid)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "PanelAttach"),
      m_sDbguid(sDbguid)
{
    // The button and the context menu item share ID_qpADD_FILE, so both reach OnAdd through the
    // two binds below; Load finds the button again by this id to enable it.
    auto* pAdd = new wxButton(this, ID_qpADD_FILE, g_f_Text("lbl-add-file"), wxDefaultPosition,
                              wxDefaultSize, 0, wxDefaultValidator, "AttachAdd");
    m_pList = new CqpDataViewListAttachCtrl(this);
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(pAdd, 0, wxALL, 4);
    pSizer->Add(m_pList, 1, wxEXPAND);
    SetSizer(pSizer);

    Bind(wxEVT_BUTTON, &CqpPanelAttach::OnAdd, this, ID_qpADD_FILE);
    Bind(wxEVT_MENU, &CqpPanelAttach::OnAdd, this, ID_qpADD_FILE);
    Bind(wxEVT_MENU, &CqpPanelAttach::OnEdit, this, ID_qpEDIT_ROW);
    Bind(wxEVT_MENU, &CqpPanelAttach::OnDelete, this, ID_qpDEL_ROW);
    Bind(wxEVT_MENU, &CqpPanelAttach::OnOpenFile, this, ID_qpOPEN_FILE);
    Bind(wxEVT_MENU, &CqpPanelAttach::OnSaveAsFile, this, ID_qpSAVE_AS);
    // The event's string, when set, is a file path that OnReloadRequest deletes after reloading.
    Bind(qpEVT_ATTACH_RELOAD, &CqpPanelAttach::OnReloadRequest, this);
    m_pList->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, &CqpPanelAttach::OnActivated, this);
    m_pList->Bind(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, &CqpPanelAttach::OnContextMenu, this);
    // Runs last: it needs m_pList and the Add button by id.
    Load(sGuid);
}

bool CqpPanelAttach::SafeIsOpen() const
{
    const std::string sOpen = g_f_OpenSafeDbguid();
    // Example: page made for safe "A" while "B" is open gives false; a page with an empty
    // m_sDbguid accepts any open safe; with no safe open the result is always false.
    return !sOpen.empty() && (m_sDbguid.empty() || m_sDbguid == sOpen);
}

int CqpPanelAttach::Load(const std::string& sGuid)
{
    m_sGuid = sGuid;
    // A record that is not stored yet has nothing to attach files to.
    if (wxWindow* pAdd = FindWindow(ID_qpADD_FILE))
        pAdd->Enable(!sGuid.empty());
    std::vector<SvhAttachment> vRows;
    // Without a guid or a matching safe the list is emptied, not left showing the previous
    // record's files.
    if (!sGuid.empty() && SafeIsOpen()) {
        try {
            vRows = g_f_ListAttachments(sGuid);
        } catch (const std::exception& e) {
            vhShowError(e, this);
        }
    }
    m_pList->SetRows(vRows);
    return static_cast<int>(vRows.size());
}

void CqpPanelAttach::ReloadAndTell()
{
    // Counted before the reload, which replaces the rows: 3 rows, one deleted, gives nNew 2 and an
    // event with GetInt() 2; an edit that keeps 3 rows sends nothing.
    const int nOld = GetCount();
    const int nNew = Reload();
    if (nNew != nOld) {
        wxCommandEvent evt(qpEVT_ATTACH_COUNT, GetId());
        evt.SetEventObject(this);
        evt.SetInt(nNew);
        // ProcessWindowEvent lets the command event travel up to the record view or editor holding
        // the page.
        ProcessWindowEvent(evt);
    }
}

void CqpPanelAttach::OnAdd(wxCommandEvent&)
{
    if (m_sGuid.empty() || !SafeIsOpen())
        return;
    Strata::CTcpDataTreeItem oAttach;
    // The dialog works on oAttach; after OK the new row is picked out by the guid under its Row
    // child.
    g_f_NewAttachment(m_sGuid, oAttach);
    CqpDlgAttach oDlg(this, oAttach);
    if (oDlg.ShowModal() != wxID_OK)
        return;
    ReloadAndTell();
    m_pList->SelectGuid(oAttach.FindChild("Row")->GetChildText("guid"));
}

void CqpPanelAttach::OnEdit(wxCommandEvent&)
{
    const SvhAttachment* pSel = m_pList->GetSelected();
    if (!pSel || !SafeIsOpen())
        return;
    // Copied: ReloadAndTell refills the list, and the row is found again by this guid.
    const std::string sGuid = pSel->sGuid;
    Strata::CTcpDataTreeItem oAttach;
    try {
        if (!g_f_LoadAttachment(sGuid, oAttach)) {
            ReloadAndTell();  // another window deleted it
            return;
        }
    } catch (const std::exception& e) {
        vhShowError(e, this);
        return;
    }
    CqpDlgAttach oDlg(this, oAttach);
    if (oDlg.ShowModal() != wxID_OK)
        return;
    ReloadAndTell();
    m_pList->SelectGuid(sGuid);
}

void CqpPanelAttach::OnDelete(wxCommandEvent&)
{
    const SvhAttachment* pSel = m_pList->GetSelected();
    if (!pSel || !SafeIsOpen())
        return;
    const std::string sGuid = pSel->sGuid;
    // The confirmation names the attachment by its header.
    if (vhMessageBox(vhTextWith("msg-Check-del", wxString::FromUTF8(pSel->sHeader)),
                     g_f_Text("lbl-del"), wxYES_NO | wxICON_QUESTION, this) != wxYES)
        return;
    try {
        g_f_DeleteAttachment(sGuid);
    } catch (const std::exception& e) {
        vhShowError(e, this);
    }
    // Reloads even when the delete threw, so the list shows what the store holds.
    ReloadAndTell();
}

void CqpPanelAttach::OnOpenFile(wxCommandEvent&)
{
    const SvhAttachment* pSel = m_pList->GetSelected();
    if (!pSel || !SafeIsOpen())
        return;
    std::string sPath;
    try {
        sPath = g_f_WriteAttachTempFile(pSel->sGuid);
    } catch (const std::exception& e) {
        wxLogError("%s", wxString::FromUTF8(e.what()));
        return;
    }
    // Once Exec succeeds the object is not deleted here; it carries the current safe's guid along
    // with the file and attachment.
    auto* pProcess = new CqpAttachProcess(this, sPath, pSel->sGuid, g_f_OpenSafeDbguid());
    if (!pProcess->Exec())
        delete pProcess;
}

void CqpPanelAttach::OnSaveAsFile(wxCommandEvent&)
{
    const SvhAttachment* pSel = m_pList->GetSelected();
    if (!pSel || !SafeIsOpen())
        return;
    const std::string sGuid = pSel->sGuid;
    // Offered name is header, dot, extension: "Invoice" and "pdf" give "Invoice.pdf".
    const wxString sPath = vhFileSelector(
        "Save as", wxEmptyString, wxString::FromUTF8(pSel->sHeader + "." + pSel->sExt),
        "All files (*.*)|*.*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT, this);
    if (sPath.empty())
        return;
    std::string sData;
    try {
        sData = g_f_AttachmentData(sGuid);
    } catch (const std::exception& e) {
        vhShowError(e, this);
        return;
    }
    wxFile oFile;
    // Overwrites: the dialog has already asked.
    bool bOk = oFile.Create(sPath, true);
    // Empty data leaves an empty file with nothing written.
    if (bOk && !sData.empty())
        bOk = oFile.Write(sData.data(), sData.size()) == sData.size();
    // The result of Close counts too, so a failed close reports the error.
    if (oFile.IsOpened())
        bOk = oFile.Close() && bOk;
    if (!bOk)
        wxLogError("Can't open '%s'", sPath);
}

void CqpPanelAttach::OnActivated(wxDataViewEvent&)
{
    // A double-click on a row does what the Open menu item does.
    wxCommandEvent evt(wxEVT_MENU, ID_qpOPEN_FILE);
    OnOpenFile(evt);
}

void CqpPanelAttach::FillContextMenu(wxMenu& oMenu) const
{
    const bool bSel = m_pList->GetSelected() != nullptr;
    oMenu.Append(ID_qpADD_FILE, g_f_Text("lbl-add-file"));
    oMenu.Append(ID_qpEDIT_ROW, g_f_Text("mnu-edit-row"));
    oMenu.Append(ID_qpDEL_ROW, g_f_Text("mnu-del-row"));
    oMenu.Append(ID_qpOPEN_FILE, g_f_Text("lbl-open-file"));
    oMenu.Append(ID_qpSAVE_AS, g_f_Text("lbl-save-as"));
    for (int nId : {ID_qpEDIT_ROW, ID_qpDEL_ROW, ID_qpOPEN_FILE, ID_qpSAVE_AS})
        oMenu.Enable(nId, bSel);
    // Add needs only a record guid, no selection.
    oMenu.Enable(ID_qpADD_FILE, !m_sGuid.empty());
}

void CqpPanelAttach::OnContextMenu(wxDataViewEvent&)
{
    wxMenu oMenu;
    FillContextMenu(oMenu);
    PopupMenu(&oMenu);
}

void CqpPanelAttach::OnReloadRequest(wxCommandEvent& event)
{
    // Empty when nothing is selected; SelectGuid then gets an empty guid.
    const std::string sSelected = m_pList->GetSelected() ? m_pList->GetSelected()->sGuid : "";
    ReloadAndTell();
    m_pList->SelectGuid(sSelected);
    const wxString sPath = event.GetString();
    // Removed only after the reload, and only if it still exists.
    if (!sPath.empty() && wxFileExists(sPath))
        wxRemoveFile(sPath);
}
