/*
 * Lists the safes found in the safes directory and lets the user rename or delete the selected
 * one. LoadSafes fills m_oSafes with one child per safe and hangs each child on its list entry as
 * client data. Selected reads that pointer back, so each command works on the live item and then
 * reloads the list. A rename reloads with the safe's dbguid to keep it selected; a delete reloads
 * with an empty one.
 */
#include "ui/vhDlgOrderDb.h"

#include <wx/busyinfo.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <vector>

#include "store/vhGlobals.h"
#include "store/vhSafeInfo.h"
#include "ui/vhDlgSafeRename.h"
#include "ui/vhModal.h"
#include "ui/vhTip.h"

CvhDlgOrderDb::CvhDlgOrderDb(wxWindow* pParent)
    : CvhDialog(pParent, g_f_Text("mnu-Safe-order"), "DlgOrderDb")
{
    m_oSafes.SetName("Safes");
    auto* pBody = new wxBoxSizer(wxHORIZONTAL);
    m_pList = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(400, 200), 0, nullptr,
                            wxLB_SINGLE | wxLB_NEEDED_SB);
    pBody->Add(m_pList, 1, wxEXPAND | wxRIGHT, 10);
    auto* pButtons = new wxBoxSizer(wxVERTICAL);
    m_pRename = new wxButton(this, wxID_ANY, g_f_Text("btn-rename"));
    m_pDelete = new wxButton(this, wxID_ANY, g_f_Text("btn-del"));
    pButtons->Add(m_pRename, 0, wxEXPAND | wxBOTTOM, 5);
    pButtons->Add(m_pDelete, 0, wxEXPAND);
    pBody->Add(pButtons, 0);
    GetContentSizer()->Add(pBody, 1, wxEXPAND | wxALL, 10);

    auto* pInfo = new wxStaticText(this, wxID_ANY, g_f_Text("lbl-del-safe-info"), wxDefaultPosition,
                                   wxSize(600, 60));
    pInfo->Wrap(600);
    GetContentSizer()->Add(pInfo, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    AddButton(wxID_CANCEL, "lbl-Close");
    FinishLayout();

    m_pRename->Bind(wxEVT_BUTTON, &CvhDlgOrderDb::OnRename, this);
    m_pDelete->Bind(wxEVT_BUTTON, &CvhDlgOrderDb::OnDelete, this);
    // With an empty dbguid nothing is matched, so the selection is whatever the loader leaves in
    // nSelect, which starts at 0.
    LoadSafes(std::string());
}

void CvhDlgOrderDb::LoadSafes(const std::string& sDbguid)
{
    try {
        int nSelect = 0;
        std::vector<std::string> skipped;
        // The list's entries point into m_oSafes: they go before it is refilled.
        if (!wxDirExists(g_pGlobals->m_sSafesDir))
            return;
        m_pList->Clear();
        g_f_LoadSafeList(&m_oSafes, sDbguid, &nSelect, &skipped);
        // Each entry's client data is the child item itself; Selected casts it back.
        for (Strata::CTcpDataTreeItem* p = m_oSafes.GetFirstChild(); p; p = p->GetNext())
            m_pList->Append(wxString::FromUTF8(g_f_SafeTitle(*p)), p);
        // Files that are not info files are passed over: every safe stays manageable
        // whatever else lies in the folder.
        for (const std::string& s : skipped)
            wxLogDebug("CvhDlgOrderDb::LoadSafes: %s", wxString::FromUTF8(s));
        // An empty list has no index to select; otherwise nSelect is used just as the loader set
        // it.
        if (!m_pList->IsEmpty())
            m_pList->SetSelection(nSelect);
    } catch (const std::exception& e) {
        vhShowError(e, this);
    }
}

Strata::CTcpDataTreeItem* CvhDlgOrderDb::Selected() const
{
    const int n = m_pList->GetSelection();
    if (n == wxNOT_FOUND)
        return nullptr;
    // The pointer only stays valid until the next LoadSafes refills m_oSafes.
    return static_cast<Strata::CTcpDataTreeItem*>(m_pList->GetClientData(static_cast<unsigned>(n)));
}

void CvhDlgOrderDb::RenameSelected()
{
    Strata::CTcpDataTreeItem* pInfo = Selected();
    if (!pInfo)
        return;
    // The rename dialog is built from a reference to the live info item.
    CvhDlgSafeRename dlg(this, *pInfo);
    if (dlg.ShowModal() != wxID_OK)
        return;
    try {
        g_f_RenameSafe(pInfo, dlg.GetSafeName(), dlg.GetOwner());
        // Reloading with the renamed safe's dbguid keeps that safe selected.
        LoadSafes(pInfo->GetChildText("dbguid"));
    } catch (const std::exception& e) {
        vhShowError(e, this);
    }
}

void CvhDlgOrderDb::DeleteSelected()
{
    Strata::CTcpDataTreeItem* pInfo = Selected();
    if (!pInfo)
        return;
    // The entry text is read before the delete, for use in the confirmation question.
    const wxString sEntry = m_pList->GetStringSelection();
    if (vhMessageBox(vhTextWith("msg-Check-Delete-safe", sEntry), g_f_Text("lbl-Delete-safe"),
                     wxYES_NO | wxICON_QUESTION, this) != wxYES)
        return;
    try {
        // The busy notice lasts until oBusy leaves this block, so it covers only the delete.
        wxBusyInfo oBusy(g_f_Text("msg-Please-wait"), this);
        g_f_DeleteSafe(pInfo->GetName(), *pInfo);
    } catch (const std::exception& e) {
        vhShowError(e, this);
        // On failure the list is not reloaded and still shows the safe.
        return;
    }
    // The deleted safe's entry and item disappear, and the selection falls back to the loader's
    // nSelect.
    LoadSafes(std::string());
}

void CvhDlgOrderDb::OnRename(wxCommandEvent& WXUNUSED(event))
{
    RenameSelected();
}

void CvhDlgOrderDb::OnDelete(wxCommandEvent& WXUNUSED(event))
{
    DeleteSelected();
}
