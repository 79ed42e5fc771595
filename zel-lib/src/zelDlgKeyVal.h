#pragma once
// The entry editor of a key/value suggestion list (a protocol and its port, an account
// and its password): two boxes, the key and the value.
#include "zel-lib/src/zelDlgForComboAuto.h"

class CzelDlgKeyVal : public CzelDlgForComboAuto {
public:
    CzelDlgKeyVal(wxWindow* pParent, const Strata::CTcpDataTreeItem& oSettings,
                  IzelComboHost& oHost);
    void Init(Strata::CTcpDataTreeItem* pEntry) override;

protected:
    bool Check() override;
    void Store() override;

private:
    wxTextCtrl* m_pKey = nullptr;
    wxTextCtrl* m_pVal = nullptr;
    std::string m_sKey;
    std::string m_sVal;
};
