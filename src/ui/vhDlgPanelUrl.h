#pragma once
// The access record editor: a header, the protocol with its port, the host, the login and
// the password (masked, with a show/hide toggle, a generator and a strength hint).
#include <wx/stattext.h>

#include "ui/vhDlgPanelContent.h"

class CvhSecretBox;

class CvhDlgPanelUrl : public CvhDlgPanelContent {
public:
    CvhDlgPanelUrl(wxWindow* pParent, Strata::CTcpDataTreeItem& oRecord);
    void Build() override;
    bool Validate() override;
    void Save(SvhRecordChanges& oChanges) override;

    // Asks for the generator's rules and puts a new password into the box (the generator
    // button). The rules are remembered in the safe.
    void GeneratePassword();

private:
    void OnProtocolChosen(wxCommandEvent& event);
    void UpdateStrength();

    wxTextCtrl* m_pHeader = nullptr;
    CzelComboAuto* m_pProtocol = nullptr;
    wxTextCtrl* m_pPort = nullptr;
    wxTextCtrl* m_pHost = nullptr;
    wxTextCtrl* m_pLogin = nullptr;
    CvhSecretBox* m_pPasswd = nullptr;
    wxStaticText* m_pStrength = nullptr;
};
