/*
 * Builds the entry editors of a suggestion list and runs their shared OK path. Create picks a
 * subclass by exact class name; the constructor sets up a two-column grid, each subclass adds its
 * boxes with AddBox and then calls Finish once to put the buttons under them. OK runs the
 * subclass's Check, then its Store, and ends the dialog with kIdSave only when both got through.
 */
#include "zel-lib/src/zelDlgForComboAuto.h"

#include <wx/button.h>
#include <wx/stattext.h>

#include "zel-lib/src/zelComboHost.h"
#include "zel-lib/src/zelDlgKeyVal.h"
#include "zel-lib/src/zelDlgSimple.h"

using Strata::CTcpDataTreeItem;

CzelDlgForComboAuto* CzelDlgForComboAuto::Create(const std::string& sClass, wxWindow* pParent,
                                                 const CTcpDataTreeItem& oSettings,
                                                 IzelComboHost& oHost)
{
    if (sClass == "CzelDlgSimple")
        return new CzelDlgSimple(pParent, oSettings, oHost);
    if (sClass == "CzelDlgKeyVal")
        return new CzelDlgKeyVal(pParent, oSettings, oHost);
    return nullptr;
}

CzelDlgForComboAuto::CzelDlgForComboAuto(wxWindow* pParent, const CTcpDataTreeItem& oSettings,
                                         IzelComboHost& oHost)
    : wxDialog(pParent, wxID_ANY, wxString::FromUTF8(oSettings.GetChildText("Title")),
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
               "DlgForComboAuto"),
      m_oSettings(oSettings),
      m_oHost(oHost)
{
    auto* pTop = new wxBoxSizer(wxVERTICAL);
    // Two columns, caption then box, with 6 pixels between rows and 8 between columns; column 1
    // grows, so the boxes widen with the dialog.
    m_pGrid = new wxFlexGridSizer(2, 6, 8);
    m_pGrid->AddGrowableCol(1, 1);
    pTop->Add(m_pGrid, 1, wxEXPAND | wxALL, 10);
    SetSizer(pTop);
    Bind(wxEVT_BUTTON, &CzelDlgForComboAuto::OnOk, this, kIdSave);
}

wxTextCtrl* CzelDlgForComboAuto::AddBox(const wxString& sCaption, const wxString& sName)
{
    m_pGrid->Add(new wxStaticText(this, wxID_ANY, sCaption), 0, wxALIGN_CENTER_VERTICAL);
    auto* pBox = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(220, -1),
                                0, wxDefaultValidator, sName);
    m_pGrid->Add(pBox, 1, wxEXPAND);
    return pBox;
}

void CzelDlgForComboAuto::Finish()
{
    auto* pButtons = new wxBoxSizer(wxHORIZONTAL);
    pButtons->AddStretchSpacer();
    auto* pOk = new wxButton(this, kIdSave, m_oHost.Text("btn-ok"));
    pOk->SetDefault();
    pButtons->Add(pOk, 0, wxLEFT, 8);
    pButtons->Add(new wxButton(this, wxID_CANCEL, m_oHost.Text("btn-cancel")), 0, wxLEFT, 8);
    GetSizer()->Add(pButtons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    // Sets the minimum size to what the boxes and buttons need, so the dialog cannot be shrunk
    // over them.
    GetSizer()->SetSizeHints(this);
    CentreOnScreen();
}

bool CzelDlgForComboAuto::CheckBox(wxTextCtrl* pBox, const std::string& sField, std::string* psOut)
{
    std::string s = pBox->GetValue().ToStdString(wxConvUTF8);
    // Cuts trailing white space only: "ab \n" becomes "ab" while "  ab" keeps its leading blanks;
    // a box of white space alone gives npos + 1 = 0 and so an empty string.
    s.erase(s.find_last_not_of(" \t\r\n") + 1);
    if (!s.empty()) {
        *psOut = s;
        return true;
    }
    m_oHost.ShowTip(pBox, m_oHost.Text("msg-attention"),
                    m_oHost.TextWith("msg-Fill-field", wxString::FromUTF8(sField)));
    return false;
}

void CzelDlgForComboAuto::OnOk(wxCommandEvent& WXUNUSED(event))
{
    try {
        // Store runs only after Check passed, since it writes the texts that Check put aside.
        if (!Check())
            return;
        Store();
    } catch (const std::exception& e) {
        m_oHost.ShowError(e, this);
        return;
    }
    EndModal(kIdSave);
}
