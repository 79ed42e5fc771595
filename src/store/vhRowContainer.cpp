#include "store/vhRowContainer.h"

#include <memory>

#include "dbipp/Ex.h"
#include "dbipp/Field.h"
#include "dbipp/Owned.h"
#include "dbipp/Row.h"
#include "dbipp/Sth.h"
#include "store/vhAttachments.h"
#include "store/vhCategories.h"
#include "store/vhDb.h"
#include "store/vhExStd.h"
#include "store/vhGlobals.h"
#include "store/vhHeldMessages.h"
#include "store/vhNotify.h"
#include "store/vhRecords.h"
#include "store/vhRowStore.h"
#include "store/vhSafeFieldRules.h"
#include "store/vhTransaction.h"
#include "strata/TcpDataTreeItem.h"

using Strata::CTcpDataTreeItem;

namespace {

DBIpp::CSthPtr PrepareWithGuid(const std::string& sSql, const std::string& sGuid)
{
    DBIpp::CSthPtr p(g_oDbh.Prepare(sSql));
    p->BindText(1, sGuid.data(), static_cast<int>(sGuid.size()));
    return p;
}

// The rows of a statement with one guid parameter, appended to pOut as FzelGetRowQ
// appends them, but raising on failure instead of telling the user.
void AppendRows(const std::string& sSql, const std::string& sGuid, CTcpDataTreeItem* pOut)
{
    try {
        DBIpp::CSthPtr p = PrepareWithGuid(sSql, sGuid);
        while (const DBIpp::CRow* pRow = p->Fetch()) {
            pRow->AppendTo(pOut);
        }
    } catch (const DBIpp::CEx& e) {
        throw vhExStd(e.what());
    }
}

// This safe's row number of the guid in vh_row or vh_attach; empty when it has none.
std::string LocalRowId(const char* szTable, const std::string& sGuid)
{
    DBIpp::CSthPtr p =
        PrepareWithGuid(std::string("select id from ") + szTable + " where guid=?;", sGuid);
    const DBIpp::CRow* pRow = p->Fetch();
    return pRow ? pRow->GetString("id") : std::string();
}

// Stores the attachment rows of a container, each under this safe's row of its guid.
// The caller holds the transaction.
void StoreAttachments(const CTcpDataTreeItem& oContainer)
{
    const CTcpDataTreeItem* pAttach = oContainer.FindChild("vh_attach");
    for (const CTcpDataTreeItem* p = pAttach ? pAttach->FindChild("Row") : nullptr; p;
         p = p->FindNext("Row")) {
        CTcpDataTreeItem oRecord;
        oRecord.SetName("Record");
        CTcpDataTreeItem* pRow = oRecord.AddChild("Row");
        pRow->CopyFrom(p);
        pRow->SetName("Row");
        pRow->SetAttr("table", "vh_attach");
        pRow->SetAttr("table_base", "vh_attach");
        pRow->SetChildText("id", LocalRowId("vh_attach", pRow->GetChildText("guid")));
        FzelGetSqlSave(oRecord, true, nullptr);
    }
}

bool IsRecordRow(const CTcpDataTreeItem& oRow)
{
    return oRow.FindChild("row_data_tree") && !oRow.GetChildText("guid").empty();
}

// StoreRecord inside the caller's transaction; its database error raises here instead of
// being shown, so that the caller can take the whole batch back.
void StoreOrRaise(CTcpDataTreeItem& oRecord)
{
    CvhHeldMessages oHeld;
    if (!StoreRecord(oRecord, false))
        throw vhExStd(oHeld.Text("record '" + oRecord.FindChild("Row")->GetChildText("guid") +
                                 "' was not stored"));
}

// Attachments come from outside as well as from the attachment page: the page's size
// limit holds for both, checked before anything is stored.
void RefuseLargeAttachments(const CTcpDataTreeItem& oContainer)
{
    const CTcpDataTreeItem* pAttach = oContainer.FindChild("vh_attach");
    for (const CTcpDataTreeItem* p = pAttach ? pAttach->FindChild("Row") : nullptr; p;
         p = p->FindNext("Row")) {
        const CTcpDataTreeItem* pData = p->FindChild("attach_data");
        g_f_CheckAttachSize(pData ? pData->GetDataLen() : 0);
    }
}

// The category a container's records are filed under as they come in: one of the user's,
// not the root; null for none. The built-in ones are the synchronisations' to file under.
const CTcpDataTreeItem* ImportCategory(const std::string& sKey)
{
    if (sKey.empty() || sKey == g_szCategoryRootKey)
        return nullptr;
    return FindCategoryIn(g_f_GetCategoryTree(), sKey);
}

}  // namespace

std::string g_f_OpenSafeDbguid()
{
    return g_pGlobals && g_pGlobals->m_pCurSafeInfo
               ? g_pGlobals->m_pCurSafeInfo->GetChildText("dbguid")
               : std::string();
}

void g_f_MakeRowContainer(const std::vector<std::string>& guids, CTcpDataTreeItem& oOut)
{
    oOut.Clear();
    oOut.SetName("RowsContainer");
    oOut.SetAttr("dbguid", g_f_OpenSafeDbguid());
    CTcpDataTreeItem* pRows = oOut.AddChild("vh_row");
    CTcpDataTreeItem* pAttach = oOut.AddChild("vh_attach");
    for (const std::string& sGuid : guids) {
        CTcpDataTreeItem oRecord;
        if (!g_f_LoadRecord(sGuid, oRecord))
            continue;
        pRows->AddChild("Row")->CopyFrom(oRecord.FindChild("Row"));
        AppendRows("select * from vh_attach where parent_guid=?;", sGuid, pAttach);
    }
}

std::vector<std::string> g_f_CategoryRecordGuids(const std::string& sKey, bool bSubCategories)
{
    std::vector<std::string> guids;
    const bool bAll = sKey == g_szCategoryRootKey;
    const std::string sMatch = bSubCategories ? GetSubCategoryKeys(sKey) : sKey;
    if (!bAll && sMatch.empty())
        return guids;
    try {
        // The category keys reach the search table only as a bound MATCH argument.
        DBIpp::CSthPtr p = bAll ? DBIpp::CSthPtr(g_oDbh.Prepare(
                                      "select guid from vh_row where is_deleted=0 order by id;"))
                                : PrepareWithGuid(
                                      "select vh_row.guid from vh_row, vh_row_keys "
                                      "where vh_row.guid=vh_row_keys.parent_guid "
                                      "and vh_row.is_deleted=0 and "
                                      "vh_row_keys.vh_categorys MATCH ? "
                                      "order by vh_row.id;",
                                      sMatch);
        while (const DBIpp::CRow* pRow = p->Fetch())
            guids.push_back(pRow->GetString("guid"));
    } catch (const DBIpp::CEx& e) {
        throw vhExStd(e.what());
    }
    return guids;
}

bool g_f_IsForeignContainer(const CTcpDataTreeItem& oContainer)
{
    return oContainer.GetAttr("dbguid") != g_f_OpenSafeDbguid();
}

void g_f_ContainerRecord(const CTcpDataTreeItem& oRow, CTcpDataTreeItem& oRecord)
{
    oRecord.Clear();
    oRecord.SetName("Record");
    CTcpDataTreeItem* pRow = oRecord.AddChild("Row");
    pRow->CopyFrom(&oRow);
    pRow->SetName("Row");
    pRow->SetAttr("table", "vh_row");
    pRow->SetAttr("table_base", "vh_row");
}

void g_f_TakeInRowContainer(CTcpDataTreeItem& oContainer)
{
    if (!g_f_IsForeignContainer(oContainer))
        return;
    RefuseLargeAttachments(oContainer);
    CvhTransaction oTx;
    StoreAttachments(oContainer);
    CTcpDataTreeItem* pRows = oContainer.FindChild("vh_row");
    for (CTcpDataTreeItem* p = pRows ? pRows->FindChild("Row") : nullptr; p; p = p->FindNext("Row"))
        p->SetChildText("id", LocalRowId("vh_row", p->GetChildText("guid")));
    oTx.Commit();
}

int g_f_FileRowContainer(const CTcpDataTreeItem& oContainer, const std::string& sKey,
                         const std::string& sTitle, bool bRemove)
{
    if (sKey.empty() || sKey == g_szCategoryRootKey || sKey == g_szCategoryTrashKey)
        throw vhExStd("records are not filed under the category '" + sKey + "'");
    const bool bForeign = g_f_IsForeignContainer(oContainer);
    if (bForeign)
        RefuseLargeAttachments(oContainer);
    const CTcpDataTreeItem* pRows = oContainer.FindChild("vh_row");
    int nStored = 0;
    CvhTransaction oTx;
    for (const CTcpDataTreeItem* p = pRows ? pRows->FindChild("Row") : nullptr; p;
         p = p->FindNext("Row")) {
        if (!IsRecordRow(*p))
            continue;
        const std::string sGuid = p->GetChildText("guid");
        CTcpDataTreeItem oRecord;
        if (bForeign) {
            g_f_ContainerRecord(*p, oRecord);
            oRecord.FindChild("Row")->SetChildText("id", LocalRowId("vh_row", sGuid));
        } else if (!g_f_LoadRecord(sGuid, oRecord)) {
            throw vhExStd("unknown record '" + sGuid + "'");
        } else {
            // Filing changes the record here and now: with its old time a synchronisation
            // would take the other copy's version for the newer one, or leave both as they
            // are, and the change would never travel.
            oRecord.FindChild("Row")->SetChildText("last_update", g_f_TimeStampUtc());
        }
        CTcpDataTreeItem* pCategories =
            oRecord.FindChild("Row")->GetChild("row_data_tree")->GetChild("categorys");
        if (!bRemove)
            pCategories->SetChildText(sKey, sTitle);
        else if (CTcpDataTreeItem* pFiled = pCategories->FindChild(sKey))
            pFiled->Remove();
        StoreOrRaise(oRecord);
        ++nStored;
    }
    if (bForeign)
        StoreAttachments(oContainer);
    oTx.Commit();
    return nStored;
}

int g_f_ImportRowContainer(const CTcpDataTreeItem& oContainer, const std::string& sKey,
                           bool bAttachments)
{
    if (bAttachments)
        RefuseLargeAttachments(oContainer);
    const CTcpDataTreeItem* pCategory = ImportCategory(sKey);
    const CTcpDataTreeItem* pRows = oContainer.FindChild("vh_row");
    int nStored = 0;
    CvhTransaction oTx;
    for (const CTcpDataTreeItem* p = pRows ? pRows->FindChild("Row") : nullptr; p;
         p = p->FindNext("Row")) {
        if (!IsRecordRow(*p))
            continue;
        CTcpDataTreeItem oRecord;
        g_f_ContainerRecord(*p, oRecord);
        CTcpDataTreeItem* pRow = oRecord.FindChild("Row");
        if (CTcpDataTreeItem* pPacked = pRow->FindChild("row_data"))
            pPacked->Remove();
        if (pCategory)
            pRow->GetChild("row_data_tree")
                ->GetChild("categorys")
                ->SetChildText(sKey, pCategory->GetText());
        CTcpDataTreeItem oStored;
        if (g_f_LoadRecord(pRow->GetChildText("guid"), oStored)) {
            const CTcpDataTreeItem* pStored = oStored.FindChild("Row");
            pRow->SetChildText("id", pStored->GetChildText("id"));
            pRow->PlusChilds(pStored);
        } else {
            pRow->SetChildText("id", "");
        }
        StoreOrRaise(oRecord);
        ++nStored;
    }
    if (bAttachments)
        StoreAttachments(oContainer);
    oTx.Commit();
    return nStored;
}
