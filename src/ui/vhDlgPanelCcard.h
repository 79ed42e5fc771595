#pragma once
// The payment card editor: a header, the card type, the number, owner and validity in
// masked boxes, and the PIN and PUK masked with a show/hide toggle.
#include "ui/vhDlgPanelContent.h"

class CvhSecretBox;
class CwxExtMaskedField;

class CvhDlgPanelCcard : public CvhDlgPanelContent {
public:
    CvhDlgPanelCcard(wxWindow* pParent, Strata::CTcpDataTreeItem& oRecord);
    void Build() override;
    bool Validate() override;
    void Save(SvhRecordChanges& oChanges) override;

private:
    CwxExtMaskedField* AddMasked(wxPanel* pPage, wxFlexGridSizer* pGrid, const char* szField,
                                 const char* szMask);
    CvhSecretBox* AddSecret(wxPanel* pPage, wxFlexGridSizer* pGrid, const char* szField,
                            const char* szMask);

    wxTextCtrl* m_pHeader = nullptr;
    CzelComboAuto* m_pCardType = nullptr;
    CwxExtMaskedField* m_pCardNum = nullptr;
    CvhSecretBox* m_pPuk = nullptr;
    wxTextCtrl* m_pOwnerName = nullptr;
    CwxExtMaskedField* m_pValid = nullptr;
    CvhSecretBox* m_pPinCod = nullptr;
};
