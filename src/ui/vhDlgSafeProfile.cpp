/*
 * Edits the open safe's profile held in g_pGlobals->m_pCurSafeInfo; the dialog opens filled from
 * its children "dbguid", "name", "owner", "email" and "email2", with the id read-only. OK goes
 * through Accept to Save, which refuses blank starred fields, writes an edited copy of the item
 * through g_f_SaveSafeInfoItem, and only after that copies the four edited children into the live
 * item and rebuilds the cached title. The change-password button opens CvhDlgChangePass over this
 * dialog without closing it.
 */
#include "ui/vhDlgSafeProfile.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "store/vhGlobals.h"
#include "store/vhSafeInfo.h"
#include "strata/TcpDataTreeItem.h"
#include "strata/TextUtil.h"
#include "ui/vhDlgChangePass.h"
#include "ui/vhModal.h"
#include "ui/vhTip.h"

namespace {
// Reads one child of the open safe's info item as UTF-8; with no safe open every field starts
// empty.
wxString Field(const char* szName)
{
    const Strata::CTcpDataTreeItem* pInfo = g_pGlobals->m_pCurSafeInfo;
    return pInfo ? wxString::FromUTF8(pInfo->GetChildText(szName)) : wxString();
}

std::string Trimmed(const wxTextCtrl* pCtrl)
{
    // Save uses this both for the required check and for what it stores, so a field is judged and
    // written in the same form.
    std::string s = pCtrl->GetValue().ToStdString(wxConvUTF8);
    Strata::Trim(s);
    return s;
}
}  // namespace

CvhDlgSafeProfile::CvhDlgSafeProfile(wxWindow* pParent)
    : CvhDialog(pParent, g_f_Text("mnu-safe-profile"), "CvhDlgSafeProfile")
{
    // Three columns: the red required mark, the label, and the text field, the only one that
    // grows.
    auto* pGrid = new wxFlexGridSizer(3, 5, 5);
    pGrid->AddGrowableCol(2);

    auto addRow = [&](const wxString& sLabel, bool bRequired, wxTextCtrl* pCtrl,
                      const char* szHelp) {
        auto* pMark = new wxStaticText(this, wxID_ANY, bRequired ? "*" : "");
        pMark->SetForegroundColour(*wxRED);
        pGrid->Add(pMark, 0, wxALIGN_CENTER_VERTICAL);
        pGrid->Add(new wxStaticText(this, wxID_ANY, sLabel), 0, wxALIGN_CENTER_VERTICAL);
        pGrid->Add(pCtrl, 1, wxEXPAND);
        if (szHelp)
            pCtrl->SetToolTip(g_f_Text(szHelp));
    };
    // The safe id is shown read-only, and Save never writes it back.
    m_pSafeId = new wxTextCtrl(this, wxID_ANY, Field("dbguid"), wxDefaultPosition, wxSize(320, -1),
                               wxTE_READONLY);
    m_pName = new wxTextCtrl(this, wxID_ANY, Field("name"));
    m_pOwner = new wxTextCtrl(this, wxID_ANY, Field("owner"));
    m_pEmail = new wxTextCtrl(this, wxID_ANY, Field("email"));
    m_pEmail2 = new wxTextCtrl(this, wxID_ANY, Field("email2"));
    addRow(g_f_Text("lbl-Safe-ID"), false, m_pSafeId, "help-safe-id");
    addRow(g_f_Text("lbl-safe-name"), true, m_pName, nullptr);
    addRow(g_f_Text("lbl-safe-owner"), true, m_pOwner, nullptr);
    addRow(g_f_Text("Email 1"), true, m_pEmail, "help-safe-Email");
    addRow(g_f_Text("Email 2"), false, m_pEmail2, "help-safe-Email2");
    GetContentSizer()->Add(pGrid, 1, wxEXPAND | wxALL, 10);

    auto* pRequired = new wxBoxSizer(wxHORIZONTAL);
    auto* pStar = new wxStaticText(this, wxID_ANY, "*");
    pStar->SetForegroundColour(*wxRED);
    pRequired->Add(pStar, 0, wxRIGHT, 4);
    pRequired->Add(new wxStaticText(this, wxID_ANY, g_f_Text("lbl-required-fields")));
    GetContentSizer()->Add(pRequired, 0, wxLEFT | wxRIGHT, 10);

    m_pChangePass = AddButton(wxID_ANY, "lbl-change-passwd", true);
    AddButton(wxID_OK, "lbl-Save");
    AddButton(wxID_CANCEL, "lbl-Close");
    FinishLayout();

    // Bound after FinishLayout; the password dialog opens as a child of this one and leaves the
    // profile fields untouched.
    m_pChangePass->Bind(wxEVT_BUTTON, &CvhDlgSafeProfile::OnChangePass, this);
}

bool CvhDlgSafeProfile::Run(wxWindow* pParent)
{
    CvhDlgSafeProfile dlg(pParent);
    return dlg.ShowModal() == wxID_OK;
}

bool CvhDlgSafeProfile::Save()
{
    Strata::CTcpDataTreeItem* pInfo = g_pGlobals->m_pCurSafeInfo;
    // With no open safe, Save returns false with no message, and the dialog stays open.
    if (!pInfo)
        return false;
    const struct {
        wxTextCtrl* pCtrl;
        wxString sLabel;
    } required[] = {{m_pName, g_f_Text("lbl-safe-name")},
                    {m_pOwner, g_f_Text("lbl-safe-owner")},
                    {m_pEmail, g_f_Text("Email 1")}};
    // The first blank field in the order name, owner, Email 1 gets the tip and stops the save;
    // Email 2 may stay empty.
    for (const auto& r : required) {
        if (Trimmed(r.pCtrl).empty()) {
            vhShowTip(r.pCtrl, g_f_Text("msg-attention"), vhTextWith("msg-Fill-field", r.sLabel));
            return false;
        }
    }
    // The item changes only once its file is written.
    Strata::CTcpDataTreeItem oNew;
    oNew.CopyFrom(pInfo);
    oNew.SetChildText("name", Trimmed(m_pName));
    oNew.SetChildText("owner", Trimmed(m_pOwner));
    oNew.SetChildText("email", Trimmed(m_pEmail));
    oNew.SetChildText("email2", Trimmed(m_pEmail2));
    try {
        // A failure is shown to the user and leaves pInfo and the dialog as they were, so the user
        // can retry or close.
        g_f_SaveSafeInfoItem(oNew);
    } catch (const std::exception& e) {
        vhShowError(e, this);
        return false;
    }
    // Only the four edited children are copied back, taken from oNew, so pInfo holds exactly the
    // values that were written.
    for (const char* szChild : {"name", "owner", "email", "email2"})
        pInfo->SetChildText(szChild, oNew.GetChildText(szChild));
    g_pGlobals->m_sCurSafeTitle = wxString::FromUTF8(g_f_SafeTitle(*pInfo));
    return true;
}

bool CvhDlgSafeProfile::Accept()
{
    // OK closes the dialog only when Save succeeds.
    return Save();
}

void CvhDlgSafeProfile::OnChangePass(wxCommandEvent& WXUNUSED(event))
{
    CvhDlgChangePass::Run(this);
}
