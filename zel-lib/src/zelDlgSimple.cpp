/*
 * One-box editor whose key is read from the entry's name and written back both to the name and to
 * the child named by the setting "KeyName".
 */
#include "zel-lib/src/zelDlgSimple.h"

using Strata::CTcpDataTreeItem;

CzelDlgSimple::CzelDlgSimple(wxWindow* pParent, const CTcpDataTreeItem& oSettings,
                             IzelComboHost& oHost)
    : CzelDlgForComboAuto(pParent, oSettings, oHost)
{
    m_pKey = AddBox(wxString::FromUTF8(oSettings.GetChildText("KeyNameLbl")), "EntryKey");
    Finish();
}

void CzelDlgSimple::Init(CTcpDataTreeItem* pEntry)
{
    m_pEntry = pEntry;
    m_pKey->ChangeValue(wxString::FromUTF8(pEntry->GetName()));
}

bool CzelDlgSimple::Check()
{
    // Fills m_sKey, which Store then writes.
    return CheckBox(m_pKey, m_oSettings.GetChildText("KeyName"), &m_sKey);
}

void CzelDlgSimple::Store()
{
    m_pEntry->SetName(m_sKey);
    m_pEntry->SetChildText(m_oSettings.GetChildText("KeyName"), m_sKey);
}
