/*
 * Builds one captioned address group and writes it back to a record's changes. The constructor
 * lays out six label-and-control pairs in a four-column grid, filled from the record's fields
 * whose names end in the panel's suffix. City, state and country are auto-complete combos, and the
 * others are plain text boxes. Save appends all six values under the same suffixed names, then has
 * the three combos remember what was typed.
 */
#include "ui/vhPanelAddress.h"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "store/vhGlobals.h"
#include "strata/TcpDataTreeItem.h"
#include "ui/vhDlgPanelContent.h"
#include "zel-lib/src/zelComboAuto.h"

CvhPanelAddress::CvhPanelAddress(wxWindow* pParent, const Strata::CTcpDataTreeItem& oFields,
                                 const std::string& sSuffix, const char* szCaptionKey)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
              "PanelAddress" + wxString::FromUTF8(sSuffix)),
      m_sSuffix(sSuffix)
{
    auto* pGroup = new wxStaticBoxSizer(wxVERTICAL, this, g_f_Text(szCaptionKey));
    wxWindow* pBox = pGroup->GetStaticBox();
    // Four columns hold two label-control pairs per grid row; only the control columns 1 and 3
    // grow.
    auto* pGrid = new wxFlexGridSizer(4, 6, 6);
    pGrid->AddGrowableCol(1, 1);
    pGrid->AddGrowableCol(3, 1);
    pGroup->Add(pGrid, 1, wxEXPAND | wxALL, 4);
    const auto value = [&](const char* szField) {
        // The field key is the base name plus the suffix, e.g. "AddressCity" and "Work" give
        // "AddressCityWork".
        return wxString::FromUTF8(oFields.GetChildText(szField + sSuffix));
    };
    const auto row = [&](const char* szCaptionKey2, wxWindow* pControl) {
        // The grid fills left to right, so Street and City share the first grid row, State and
        // PostalCode the second, Country and PostOfficeBox the third.
        pGrid->Add(new wxStaticText(pBox, wxID_ANY, g_f_Text(szCaptionKey2)), 0,
                   wxALIGN_CENTER_VERTICAL);
        pGrid->Add(pControl, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    };
    const auto box = [&](const char* szField) {
        // Controls are children of the group's static box. Each box is named with its suffixed
        // field and is at least 80 pixels wide.
        return new wxTextCtrl(pBox, wxID_ANY, value(szField), wxDefaultPosition, wxSize(80, -1), 0,
                              wxDefaultValidator, wxString::FromUTF8(szField + sSuffix));
    };
    const auto combo = [&](const char* szField, const char* szListKey, const char* szKey) {
        // The combo is made with the list key that chooses its suggestions and with the caption
        // text of szKey.
        CzelComboAuto* p = CvhDlgPanelContent::MakeCombo(pBox, szListKey, g_f_Text(szKey));
        p->SetValue(value(szField));
        return p;
    };
    m_pStreet = box("AddressStreet");
    row("lbl-Street", m_pStreet);
    m_pCity = combo("AddressCity", "ac_adress_city", "lbl-City");
    row("lbl-City", m_pCity);
    m_pState = combo("AddressState", "ac_adress_state", "lbl-State");
    row("lbl-State", m_pState);
    m_pPostalCode = box("AddressPostalCode");
    row("lbl-PostalCode", m_pPostalCode);
    m_pCountry = combo("AddressCountry", "ac_adress_country", "lbl-Country");
    row("lbl-Country", m_pCountry);
    m_pPostOfficeBox = box("AddressPostOfficeBox");
    row("lbl-PostOfficeBox", m_pPostOfficeBox);
    SetSizer(pGroup);
}

void CvhPanelAddress::Save(SvhRecordChanges& oChanges)
{
    const auto put = [&](const char* szField, const wxString& sValue) {
        // All six fields are written whether or not they changed, and an empty control writes an
        // empty value.
        oChanges.vFields.emplace_back(szField + m_sSuffix, sValue.ToStdString(wxConvUTF8));
    };
    put("AddressStreet", m_pStreet->GetValue());
    put("AddressCity", m_pCity->GetValue());
    put("AddressState", m_pState->GetValue());
    put("AddressPostalCode", m_pPostalCode->GetValue());
    put("AddressCountry", m_pCountry->GetValue());
    put("AddressPostOfficeBox", m_pPostOfficeBox->GetValue());
    // Remembered only after the values are taken, for the three combos alone.
    for (CzelComboAuto* p : {m_pCity, m_pState, m_pCountry})
        p->RememberValue();
}
