#pragma once
// The program options: a list of pages on the left, the selected page on the right.
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <vector>

#include "ui/vhDialog.h"

class CvhDlgProperty : public CvhDialog {
public:
    explicit CvhDlgProperty(wxWindow* pParent);

    // Writes the seven options into options.ini and flushes it ("lbl-Save").
    void SaveOptions();
    // Shows page n (0 "lbl-Main", 1 "lbl-Contact") and hides the others.
    void SelectPage(int n);

    wxListBox* m_pPages = nullptr;
    wxCheckBox* m_pCheckUpdates = nullptr;
    wxSpinCtrl* m_pAttachMaxSize = nullptr;
    wxSpinCtrl* m_pLockAfterMinutes = nullptr;       // 0: never
    wxSpinCtrl* m_pClipboardClearSeconds = nullptr;  // 0: never
    wxCheckBox* m_pShowMiddleName = nullptr;
    wxCheckBox* m_pBirthdayRemind = nullptr;
    wxTextCtrl* m_pWebServiceUrl = nullptr;  // empty: the default address

private:
    void OnPage(wxCommandEvent& event);
    bool Accept() override;

    std::vector<wxPanel*> m_pages;
    wxBoxSizer* m_pPageSizer = nullptr;
};
