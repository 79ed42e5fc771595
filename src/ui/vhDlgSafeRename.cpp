/*
 * A small modal form with a safe's name and owner, both editable and filled from an info item. The
 * caller reads them back through GetSafeName and GetOwner after ShowModal, and nothing here writes
 * the item.
 */
#include "ui/vhDlgSafeRename.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "store/vhGlobals.h"
#include "strata/TcpDataTreeItem.h"

CvhDlgSafeRename::CvhDlgSafeRename(wxWindow* pParent, const Strata::CTcpDataTreeItem& oInfo)
    : CvhDialog(pParent, g_f_Text("btn-rename"), "DlgSafeRename")
{
    auto* pGrid = new wxFlexGridSizer(2, 5, 5);
    pGrid->AddGrowableCol(1);
    m_pName = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(oInfo.GetChildText("name")),
                             wxDefaultPosition, wxSize(300, -1));
    m_pOwner = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(oInfo.GetChildText("owner")));
    pGrid->Add(new wxStaticText(this, wxID_ANY, g_f_Text("lbl-safe-name")), 0,
               wxALIGN_CENTER_VERTICAL);
    pGrid->Add(m_pName, 1, wxEXPAND);
    pGrid->Add(new wxStaticText(this, wxID_ANY, g_f_Text("lbl-safe-owner")), 0,
               wxALIGN_CENTER_VERTICAL);
    pGrid->Add(m_pOwner, 1, wxEXPAND);
    GetContentSizer()->Add(pGrid, 1, wxEXPAND | wxALL, 10);
    AddButton(wxID_OK);
    AddButton(wxID_CANCEL);
    FinishLayout();
    m_pName->SetFocus();
}

std::string CvhDlgSafeRename::GetSafeName() const
{
    // Returned as typed, untrimmed and possibly empty; any checking is left to the caller.
    return m_pName->GetValue().ToStdString(wxConvUTF8);
}

std::string CvhDlgSafeRename::GetOwner() const
{
    return m_pOwner->GetValue().ToStdString(wxConvUTF8);
}
