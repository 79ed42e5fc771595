/*
 * Keeps the accounts a dialog offers again in the configuration store. The loader copies the tree
 * kept under a key into the caller's item. The remember step loads that list, looks for an entry
 * that matches, and sets its password or adds a new entry. It then writes the whole list back with
 * SetConf.
 */
#include "sync/vhSavedAccounts.h"

#include "store/vhRowStore.h"

using Strata::CTcpDataTreeItem;

void g_f_LoadSavedAccounts(const char* szKey, CTcpDataTreeItem& oOut)
{
    oOut.Clear();
    oOut.SetName(szKey);
    CTcpDataTreeItem oValue;
    if (!GetConf(szKey, &oValue))
        return;
    oOut.CopyFrom(&oValue);
    // The copy may carry the stored item's own name, so the name is set again after it and oOut is
    // always named szKey.
    oOut.SetName(szKey);
}

void g_f_RememberSavedAccount(const char* szKey, const std::string& sName,
                              const std::string& sPasswd,
                              const std::vector<std::pair<std::string, std::string>>& aMore)
{
    CTcpDataTreeItem oAccounts;
    g_f_LoadSavedAccounts(szKey, oAccounts);
    // An entry matches only when its name and every field of aMore agree. With aMore empty, the
    // first entry whose name equals sName is taken.
    auto same = [&](const CTcpDataTreeItem& o) {
        if (o.GetChildText("name") != sName)
            return false;
        for (const auto& [sField, sValue] : aMore)
            if (o.GetChildText(sField) != sValue)
                return false;
        return true;
    };
    CTcpDataTreeItem* pFound = nullptr;
    for (CTcpDataTreeItem* p = oAccounts.GetFirstChild(); p && !pFound; p = p->GetNext())
        if (same(*p))
            pFound = p;
    // The entry already holds this password, so it returns before SetConf and nothing is written.
    if (pFound && pFound->GetChildText("passwd") == sPasswd)
        return;
    if (!pFound) {
        // Named by the account: the suggestion combo finds its entries by name.
        pFound = oAccounts.AddChild(sName);
        pFound->SetChildText("name", sName);
        for (const auto& [sField, sValue] : aMore)
            pFound->SetChildText(sField, sValue);
    }
    pFound->SetChildText("passwd", sPasswd);
    SetConf(szKey, oAccounts);
}
