#include "ui/vhTreeDataObject.h"

#include <vector>

#include "dbipp/Quote.h"
#include "store/vhDb.h"
#include "store/vhGlobals.h"
#include "store/vhRowStore.h"

using Strata::CTcpDataTreeItem;

CvhTreeDataObject::CvhTreeDataObject() : wxCustomDataObject(Format()) {}

CvhTreeDataObject::CvhTreeDataObject(const CTcpDataTreeItem& oTree) : wxCustomDataObject(Format())
{
    SetTree(oTree);
}

wxDataFormat CvhTreeDataObject::Format()
{
    return wxDataFormat("Strata::CTcpDataTreeItem");
}

void CvhTreeDataObject::SetTree(const CTcpDataTreeItem& oTree)
{
    std::vector<unsigned char> bytes(oTree.GetFormSize());
    oTree.SaveBytes(bytes.data(), nullptr);
    SetData(bytes.size(), bytes.data());
}

bool CvhTreeDataObject::GetTree(CTcpDataTreeItem& oTree) const
{
    oTree.Clear();
    if (GetSize() == 0 || !GetData())
        return false;
    // The bytes come from another program as often as from this one.
    try {
        oTree.LoadBytes(static_cast<const unsigned char*>(GetData()), GetSize());
    } catch (...) {
        oTree.Clear();
        return false;
    }
    return oTree.GetName() != nullptr;
}

std::string CvhTreeDataObject::CurrentDbguid()
{
    return g_pGlobals && g_pGlobals->m_pCurSafeInfo
               ? g_pGlobals->m_pCurSafeInfo->GetChildText("dbguid")
               : std::string();
}

std::string CvhTreeDataObject::LocalRowId(const std::string& sTable, const std::string& sGuid)
{
    CTcpDataTreeItem oRows;
    oRows.SetName("Rows");
    g_f_ClearSqlBuf();
    g_oSqlBuf << "select  id  from " << sTable << " where guid=" << DBIpp::Quote(sGuid) << " ;\n";
    FzelGetRowQ(nullptr, &oRows);
    const CTcpDataTreeItem* pRow = oRows.FindChild("Row");
    return pRow ? pRow->GetChildText("id") : std::string();
}

void CvhTreeDataObject::MakeRecordContainer(const std::vector<std::string>& guids,
                                            CTcpDataTreeItem& oOut)
{
    oOut.Clear();
    oOut.SetName("RowsContainer");
    oOut.SetAttr("dbguid", CurrentDbguid());
    CTcpDataTreeItem* pRows = oOut.AddChild("vh_row");
    CTcpDataTreeItem* pAttach = oOut.AddChild("vh_attach");
    for (const std::string& sGuid : guids) {
        CTcpDataTreeItem oQuery;
        oQuery.SetName("Record");
        CTcpDataTreeItem* pKey = oQuery.AddChild("Row");
        pKey->SetAttr("table", "vh_row");
        pKey->SetAttr("guid", sGuid);
        CTcpDataTreeItem oFound;
        oFound.SetName("Result");
        if (!FzelLoadRowByGuid(oQuery, &oFound, nullptr) || !oFound.FindChild("Row"))
            continue;
        CTcpDataTreeItem* pRow = pRows->AddChild("Row");
        pRow->CopyFrom(oFound.FindChild("Row"));
        pRow->SetAttr("table", "vh_row");
        pRow->SetAttr("table_base", "vh_row");
        pRow->UnpackChild("row_data", "row_data_tree");
        if (CTcpDataTreeItem* pPacked = pRow->FindChild("row_data"))
            pPacked->Remove();

        g_f_ClearSqlBuf();
        g_oSqlBuf << "select * from vh_attach where parent_guid=" << DBIpp::Quote(sGuid) << ";\n";
        FzelGetRowQ(nullptr, pAttach);
    }
}
