#pragma once
// One address of a contact: street, city, state, postal code, country and post-office
// box, in the fields named with the panel's suffix ("AddressCityHome" ...). City, state
// and country suggest values typed before.
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <string>

#include "store/vhRecordEdit.h"

namespace Strata {
class CTcpDataTreeItem;
}
class CzelComboAuto;

class CvhPanelAddress : public wxPanel {
public:
    // oFields: the record's row_data_tree to fill from; sSuffix "Home" or "Work"; the
    // group is captioned with the text of szCaptionKey. Database errors pass on.
    CvhPanelAddress(wxWindow* pParent, const Strata::CTcpDataTreeItem& oFields,
                    const std::string& sSuffix, const char* szCaptionKey);

    // Writes the six fields into the changes and remembers the typed city, state and
    // country in their lists.
    void Save(SvhRecordChanges& oChanges);

private:
    std::string m_sSuffix;
    wxTextCtrl* m_pStreet = nullptr;
    CzelComboAuto* m_pCity = nullptr;
    CzelComboAuto* m_pState = nullptr;
    wxTextCtrl* m_pPostalCode = nullptr;
    CzelComboAuto* m_pCountry = nullptr;
    wxTextCtrl* m_pPostOfficeBox = nullptr;
};
