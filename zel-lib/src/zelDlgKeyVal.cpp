/*
 * Two-box editor: the entry's name is its key, and its value lives in the child named by the
 * setting "ValName".
 */
#include "zel-lib/src/zelDlgKeyVal.h"

using Strata::CTcpDataTreeItem;

CzelDlgKeyVal::CzelDlgKeyVal(wxWindow* pParent, const CTcpDataTreeItem& oSettings,
                             IzelComboHost& oHost)
    : CzelDlgForComboAuto(pParent, oSettings, oHost)
{
    m_pKey = AddBox(wxString::FromUTF8(oSettings.GetChildText("KeyNameLbl")), "EntryKey");
    m_pVal = AddBox(wxString::FromUTF8(oSettings.GetChildText("ValNameLbl")), "EntryValue");
    Finish();
}

void CzelDlgKeyVal::Init(CTcpDataTreeItem* pEntry)
{
    m_pEntry = pEntry;
    m_pKey->ChangeValue(wxString::FromUTF8(pEntry->GetName()));
    m_pVal->ChangeValue(
        wxString::FromUTF8(pEntry->GetChildText(m_oSettings.GetChildText("ValName"))));
}

bool CzelDlgKeyVal::Check()
{
    // Short-circuits: an empty key gets its tip and the value box is not checked, so only one tip
    // shows at a time.
    return CheckBox(m_pKey, m_oSettings.GetChildText("KeyName"), &m_sKey) &&
           CheckBox(m_pVal, m_oSettings.GetChildText("ValName"), &m_sVal);
}

void CzelDlgKeyVal::Store()
{
    // The key goes both into the name and into the child named by "KeyName", keeping the two
    // equal.
    m_pEntry->SetName(m_sKey);
    m_pEntry->SetChildText(m_oSettings.GetChildText("KeyName"), m_sKey);
    m_pEntry->SetChildText(m_oSettings.GetChildText("ValName"), m_sVal);
}
