#include "store/vhDiffItem.h"

#include <string>

#include "store/vhDiffHtml.h"
#include "store/vhRecordTypes.h"
#include "strata/Exceptions.h"
#include "strata/TextUtil.h"

namespace {

// Fields that are not the user's text: the picture, the category links and the keys the
// synchronisations keep in the record.
bool IsHiddenField(const std::string& sName)
{
    return sName == "photo" || sName == "categorys" || g_f_IsSyncLinkField(sName);
}

// The comparison works on UTF-8 itself. What is not a character (a stray byte, an overlong
// form) cannot be shown and is left out of the rendering; the record keeps it.
std::string ToComparable(const std::string& sText)
{
    if (Strata::IsValidUtf8(sText))
        return sText;
    std::string sOut;
    sOut.reserve(sText.size());
    size_t i = 0;
    while (i < sText.size()) {
        const unsigned char c = static_cast<unsigned char>(sText[i]);
        size_t n = 1;
        if (c >= 0xC0 && c <= 0xDF)
            n = 2;
        else if (c >= 0xE0 && c <= 0xEF)
            n = 3;
        else if (c >= 0xF0 && c <= 0xF4)
            n = 4;
        const std::string sChar = sText.substr(i, n);
        if (sChar.size() == n && Strata::IsValidUtf8(sChar)) {
            sOut += sChar;
            i += n;
        } else {
            ++i;
        }
    }
    return sOut;
}

}  // namespace

bool g_f_Sync_GetDiffItem(const Strata::CTcpDataTreeItem* pOld,
                          const Strata::CTcpDataTreeItem* pNew, Strata::CTcpDataTreeItem* pResult)
{
    const Strata::CTcpDataTreeItem* pTreeOld = pOld ? pOld->FindChild("row_data_tree") : nullptr;
    if (!pTreeOld)
        throw Strata::CException("!pItemTreeOld in g_f_Sync_GetDiffItem");
    const Strata::CTcpDataTreeItem* pTreeNew = pNew ? pNew->FindChild("row_data_tree") : nullptr;
    if (!pTreeNew)
        throw Strata::CException("!pItemTreeNew in g_f_Sync_GetDiffItem");

    bool bAny = false;
    for (const Strata::CTcpDataTreeItem* pField = pTreeOld->GetFirstChild(); pField;
         pField = pField->GetNext()) {
        if (!pField->GetName())
            continue;
        const std::string sName(pField->GetName(), pField->GetNameLen());
        if (IsHiddenField(sName))
            continue;
        const Strata::CTcpDataTreeItem* pFieldNew = pTreeNew->FindChild(sName);
        if (!pFieldNew || pField->GetDataLen() == 0 || pField->IsBinary())
            continue;

        const std::string sOld = ToComparable(pField->GetText());
        const std::string sNew = ToComparable(pFieldNew->GetText());
        if (sOld.empty() || sOld == sNew)
            continue;
        const std::string sHtml = g_f_DiffHtml(sOld, sNew);
        if (sHtml.empty())
            continue;

        Strata::CTcpDataTreeItem* pLabel = pResult->GetChild("lbl-" + sName);
        if (!Strata::IsValidUtf8(sHtml))
            throw Strata::CException("Not valid diff text");
        pLabel->SetChildText("HtmlText", sHtml);
        bAny = true;
    }
    return bAny;
}
