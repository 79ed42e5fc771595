/*
 * Checks, completes and stores records edited in a form or through change sets. New records come
 * from MakeNewRecord and existing ones from g_f_LoadRecord inside a transaction. Both paths run
 * through SaveChanged, which applies the field, category and photo changes and enforces the type's
 * required field. It then calls g_f_PrepareEditedRecord to complete the boxes, trim the note,
 * rebuild the header and mark categories before StoreRecord writes the record. An unknown row type
 * name raises vhExStd.
 */
#include "store/vhRecordEdit.h"

#include <cstdlib>

#include "store/vhCategories.h"
#include "store/vhExStd.h"
#include "store/vhGlobals.h"
#include "store/vhHeldMessages.h"
#include "store/vhRecordTypes.h"
#include "store/vhRecords.h"
#include "store/vhRowStore.h"
#include "store/vhSafeFieldRules.h"
#include "store/vhTransaction.h"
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

// This is the label key named in the fill-field message: lbl-header for the header, otherwise the
// field's own label key when it has one, else lbl- followed by the field name.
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
    // For a type that requires the header, the header box text is checked because the header is
    // rebuilt from it. For other types the stored field is checked, and a missing Row or
    // row_data_tree counts as empty.
    std::string sValue = sHeaderBox;
    if (std::string(t.szRequired) != "row_header") {
        const CTcpDataTreeItem* pRow = oRecord.FindChild("Row");
        const CTcpDataTreeItem* pFields = pRow ? pRow->FindChild("row_data_tree") : nullptr;
        sValue = pFields ? pFields->GetChildText(t.szRequired) : std::string();
    }
    Strata::Trim(sValue);
    // A value made only of whitespace counts as missing. An empty result means the field is
    // filled.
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
    // Boxes already present keep their values and only absent ones are added empty, so the second
    // call made through g_f_PrepareEditedRecord changes nothing.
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

    // The header is built after the note is trimmed and every box exists, so MakeRowHeader sees
    // the final field values.
    SetRowHeader(oRecord, MakeRowHeader(sTypeName, *pFields, sHeaderBox));

    // Keys that name no category are not listed by the editor and stay as they are.
    CTcpDataTreeItem* pCats = pFields->GetChild("categorys");
    for (CTcpDataTreeItem* p = pCats->GetFirstChild(); p; p = p->GetNext())
        if (!GetCategoryPath(p->GetName(), false).empty())
            p->SetAttr("unchecked", "0");
}

namespace {
// Applies the changes to a loaded or new record and stores it; sStoredHeader is the header
// the record has (empty for a new one).
void SaveChanged(CTcpDataTreeItem& oRecord, const std::string& sTypeName,
                 const SvhRecordChanges& oChanges, const std::string& sStoredHeader)
{
    g_f_AddEditorFields(oRecord, sTypeName);
    CTcpDataTreeItem* pFields = FieldsOf(oRecord);
    // Field changes come after the empty boxes are added, so they overwrite them. A name that is
    // not a box of the type is added as a new child.
    for (const auto& v : oChanges.vFields)
        pFields->SetChildText(v.first, v.second);
    CTcpDataTreeItem* pCats = pFields->GetChild("categorys");
    for (const std::string& sKey : oChanges.vFileUnder) {
        const CTcpDataTreeItem* p = g_f_FilingCategory(sKey);
        if (!p)
            throw vhExStd("unknown category '" + sKey + "'");
        pCats->SetChildText(sKey, p->GetText());
    }
    // Unfiling runs after filing, so a key named in both lists ends up removed. A key that is
    // absent raises before anything is stored.
    for (const std::string& sKey : oChanges.vUnfile) {
        CTcpDataTreeItem* p = pCats->FindChild(sKey);
        if (!p)
            throw vhExStd("the record is not filed under category '" + sKey + "'");
        p->Remove();
    }
    // When bPhoto is set and pPhoto is null, every photo is removed. When pPhoto is given, all old
    // photos are replaced by one copy renamed to photo.
    if (oChanges.bPhoto) {
        while (CTcpDataTreeItem* p = pFields->FindChild("photo"))
            p->Remove();
        if (oChanges.pPhoto) {
            CTcpDataTreeItem* p = pFields->AddChild("photo");
            p->CopyFrom(oChanges.pPhoto);
            p->SetName("photo");
        }
    }
    // Without a header change the stored header stands, so an edit that leaves the header alone is
    // still checked against it.
    const std::string sHeaderBox = oChanges.bHeader ? oChanges.sHeader : sStoredHeader;
    const std::string sMissing = g_f_CheckRequiredField(sTypeName, oRecord, sHeaderBox);
    if (!sMissing.empty())
        throw vhExStd(sMissing);
    g_f_PrepareEditedRecord(oRecord, sTypeName, sHeaderBox);
    // StoreRecord tells the user about a database error itself; here it is raised.
    CvhHeldMessages oHeld;
    if (!StoreRecord(oRecord, true))
        throw vhExStd(oHeld.Text("the record was not stored"));
}
}  // namespace

const CTcpDataTreeItem* g_f_FilingCategory(const std::string& sKey)
{
    // The trash key and the added key are refused for filing and give null, just as an unknown key
    // does.
    if (sKey == g_szCategoryTrashKey || sKey == g_szCategoryAddedKey)
        return nullptr;
    return FindCategory(sKey);
}

std::string g_f_AddRecord(const std::string& sTypeName, const SvhRecordChanges& oChanges)
{
    const SvhRowType& t = RequireType(sTypeName);
    CTcpDataTreeItem oRecord;
    MakeNewRecord(oRecord, t.szName, "");
    SaveChanged(oRecord, t.szName, oChanges, std::string());
    return oRecord.FindChild("Row")->GetChildText("guid");
}

std::string g_f_AddRecordFrom(CTcpDataTreeItem& oRecord, const SvhRecordChanges& oChanges)
{
    CTcpDataTreeItem* pRow = oRecord.FindChild("Row");
    if (!pRow)
        throw vhExStd("Unknown Row Type ");
    const SvhRowType& t = RequireType(pRow->GetChildText("row_type_name"));
    SaveChanged(oRecord, t.szName, oChanges, pRow->GetChildText("row_header"));
    return pRow->GetChildText("guid");
}

void g_f_EditRecord(const std::string& sGuid, const vhRecordChangesFn& fnChanges)
{
    CvhTransaction oTx;
    CTcpDataTreeItem oRecord;
    // Commit is only reached at the end, so a throw anywhere below leaves the edit uncommitted.
    if (!g_f_LoadRecord(sGuid, oRecord))
        throw vhExStd("unknown record '" + sGuid + "'");
    const CTcpDataTreeItem* pRow = oRecord.FindChild("Row");
    // strtoll reads text that is not a number as 0, which counts as live. A mark of 2 or more is
    // reported as deleted from the trash, and any other nonzero mark as in the trash.
    const long long nMark = std::strtoll(pRow->GetChildText("is_deleted").c_str(), nullptr, 10);
    if (nMark >= 2)
        throw vhExStd("unknown record '" + sGuid + "' (it was deleted from the trash)");
    // Storing a record brings it back live; taking it out of the trash is a verb of its own.
    if (nMark != 0)
        throw vhExStd("record '" + sGuid + "' is in the trash; restore it first");
    const std::string sType = pRow->GetChildText("row_type_name");
    // fnChanges receives the stored type name only after the record's state has passed the checks,
    // so it can build changes for that type.
    const SvhRecordChanges oChanges = fnChanges(sType);
    SaveChanged(oRecord, sType, oChanges, pRow->GetChildText("row_header"));
    oTx.Commit();
}
