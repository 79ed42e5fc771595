#include "store/vhRecordEdit.h"

#include "store/vhCategories.h"
#include "store/vhExStd.h"
#include "store/vhGlobals.h"
#include "store/vhRecordTypes.h"
#include "store/vhSafeFieldRules.h"
#include "strata/TcpDataTreeItem.h"
#include "strata/TextUtil.h"

using Strata::CTcpDataTreeItem;

namespace {
const SvhRowType& RequireType(const std::string& sTypeName)
{
    const SvhRowType* p = FindRowType(sTypeName);
    if (!p)
        throw vhExStd("Unknown Row Type ");
    return *p;
}

CTcpDataTreeItem* FieldsOf(CTcpDataTreeItem& oRecord)
{
    return oRecord.GetChild("Row")->GetChild("row_data_tree");
}

std::string RequiredCaptionKey(const SvhRowType& t)
{
    if (std::string(t.szRequired) == "row_header")
        return "lbl-header";
    for (size_t i = 0; i < t.nFields; ++i)
        if (std::string(t.pFields[i].szName) == t.szRequired && t.pFields[i].szLabelKey)
            return t.pFields[i].szLabelKey;
    return std::string("lbl-") + t.szRequired;
}
}  // namespace

std::string g_f_CheckRequiredField(const std::string& sTypeName, const CTcpDataTreeItem& oRecord,
                                   const std::string& sHeaderBox)
{
    const SvhRowType& t = RequireType(sTypeName);
    std::string sValue = sHeaderBox;
    if (std::string(t.szRequired) != "row_header") {
        const CTcpDataTreeItem* pRow = oRecord.FindChild("Row");
        const CTcpDataTreeItem* pFields = pRow ? pRow->FindChild("row_data_tree") : nullptr;
        sValue = pFields ? pFields->GetChildText(t.szRequired) : std::string();
    }
    Strata::Trim(sValue);
    if (!sValue.empty())
        return std::string();
    return g_f_TextWith("msg-Fill-field", g_f_TextUtf8(RequiredCaptionKey(t)));
}

void g_f_AddEditorFields(CTcpDataTreeItem& oRecord, const std::string& sTypeName)
{
    const SvhRowType& t = RequireType(sTypeName);
    CTcpDataTreeItem* pFields = FieldsOf(oRecord);
    // The editor writes every box of its type, so a field left empty is there, empty.
    // The header comes last: the save copies it into the fields after the boxes.
    if (!pFields->FindChild("note"))
        pFields->SetChildText("note", "");
    for (size_t i = 0; i < t.nFields; ++i) {
        const std::string sName = t.pFields[i].szName;
        if (sName != "row_header" && !pFields->FindChild(sName))
            pFields->SetChildText(sName, "");
    }
}

void g_f_PrepareEditedRecord(CTcpDataTreeItem& oRecord, const std::string& sTypeName,
                             const std::string& sHeaderBox)
{
    const SvhRowType& t = RequireType(sTypeName);
    oRecord.GetChild("Row")->SetChildText("row_type_name", t.szName);
    g_f_AddEditorFields(oRecord, sTypeName);
    CTcpDataTreeItem* pFields = FieldsOf(oRecord);
    std::string sNote = pFields->GetChildText("note");
    Strata::Trim(sNote);
    pFields->SetChildText("note", sNote);

    SetRowHeader(oRecord, MakeRowHeader(sTypeName, *pFields, sHeaderBox));

    // Keys that name no category are not listed by the editor and stay as they are.
    CTcpDataTreeItem* pCats = pFields->GetChild("categorys");
    for (CTcpDataTreeItem* p = pCats->GetFirstChild(); p; p = p->GetNext())
        if (!GetCategoryPath(p->GetName(), false).empty())
            p->SetAttr("unchecked", "0");
}
