#pragma once
// The entry editor of a plain suggestion list: one box, the entry's key.
#include "zel-lib/src/zelDlgForComboAuto.h"

class CzelDlgSimple : public CzelDlgForComboAuto {
public:
    CzelDlgSimple(wxWindow* pParent, const Strata::CTcpDataTreeItem& oSettings,
                  IzelComboHost& oHost);
    void Init(Strata::CTcpDataTreeItem* pEntry) override;

protected:
    bool Check() override;
    void Store() override;

private:
    wxTextCtrl* m_pKey = nullptr;
    std::string m_sKey;
};
