/*
 * Builds the search text and the category-key text stored with a record. SplitSearchWords breaks
 * UTF-8 text into runs of letters and digits of any script, keeping only runs of at least three
 * characters, each preceded by a blank. MakeRowSearchKeys applies it to the header, to each field
 * of the field tree and to the category paths of the record's categories. MakeRowCategoryKeys
 * lists the category keys themselves. Category items without a name are skipped throughout, and
 * DropNamelessCategories removes them from a record.
 */
#include "store/vhRowKeys.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "store/vhCategories.h"
#include "strata/TcpDataTreeItem.h"

// Runs are counted in characters, not bytes. "ab, cde 12345" gives " cde 12345": "ab" is too
// short, and the five-byte "été" would count as three characters and be kept.
std::string SplitSearchWords(const std::string& sText)
{
    std::string sOut;
    const auto* p = reinterpret_cast<const uint8_t*>(sText.data());
    const int32_t nLen = static_cast<int32_t>(sText.size());
    int32_t nRunStart = 0, nRunChars = 0;
    // Copies the run's original bytes from nRunStart up to nEnd, then resets the count for the
    // next run.
    auto endRun = [&](int32_t nEnd) {
        if (nRunChars >= 3) {
            sOut += ' ';
            sOut.append(sText, static_cast<size_t>(nRunStart),
                        static_cast<size_t>(nEnd - nRunStart));
        }
        nRunChars = 0;
    };
    for (int32_t i = 0; i < nLen;) {
        const int32_t nStart = i;
        UChar32 c;
        // Moves i past one character; c comes out negative for an ill-formed byte sequence.
        U8_NEXT(p, i, nLen, c);
        // Letters and digits of every script; a broken byte sequence ends a word.
        if (c >= 0 && u_isalnum(c)) {
            if (nRunChars == 0)
                nRunStart = nStart;
            ++nRunChars;
        } else {
            endRun(nStart);
        }
    }
    // Flushes a run that reaches the end of the text.
    endRun(nLen);
    return sOut;
}

namespace {
Strata::CTcpDataTreeItem* CategoriesOf(const Strata::CTcpDataTreeItem& oRecord)
{
    const Strata::CTcpDataTreeItem* pRow = oRecord.FindChild("Row");
    const Strata::CTcpDataTreeItem* pTree = pRow ? pRow->FindChild("row_data_tree") : nullptr;
    return pTree ? pTree->FindChild("categorys") : nullptr;
}

// A category's key, empty for an item without a name.
std::string KeyOf(const Strata::CTcpDataTreeItem& oItem)
{
    // GetName may be null, and that case maps to an empty key.
    return oItem.GetName() ? std::string(oItem.GetName()) : std::string();
}
}  // namespace

void DropNamelessCategories(Strata::CTcpDataTreeItem& oRecord)
{
    if (Strata::CTcpDataTreeItem* pCats = CategoriesOf(oRecord))
        DropNamelessItems(*pCats);
}

std::string MakeRowSearchKeys(const Strata::CTcpDataTreeItem& oRecord)
{
    const Strata::CTcpDataTreeItem* pRow = oRecord.FindChild("Row");
    if (!pRow)
        return std::string();
    std::string s = SplitSearchWords(pRow->GetChildText("row_header"));
    const Strata::CTcpDataTreeItem* pTree = pRow->FindChild("row_data_tree");
    if (!pTree)
        return s;
    for (const Strata::CTcpDataTreeItem* p = pTree->GetFirstChild(); p; p = p->GetNext()) {
        s += ' ';
        s += SplitSearchWords(p->GetText());
    }
    // The titles of the record's categories, so that a search for a category's name
    // finds what is filed under it; a key that names no category adds only the blank.
    if (const Strata::CTcpDataTreeItem* pCats = pTree->FindChild("categorys")) {
        for (const Strata::CTcpDataTreeItem* p = pCats->GetFirstChild(); p; p = p->GetNext()) {
            const std::string sKey = KeyOf(*p);
            if (sKey.empty())
                continue;
            s += ' ';
            s += SplitSearchWords(GetCategoryPath(sKey, false));
        }
    }
    return s;
}

std::string MakeRowCategoryKeys(const Strata::CTcpDataTreeItem& oRecord)
{
    std::string s;
    const Strata::CTcpDataTreeItem* pCats = CategoriesOf(oRecord);
    if (!pCats)
        return s;
    // Each key is preceded by a blank, so keys "12" and "7" give " 12 7".
    for (const Strata::CTcpDataTreeItem* p = pCats->GetFirstChild(); p; p = p->GetNext()) {
        const std::string sKey = KeyOf(*p);
        if (sKey.empty())
            continue;
        s += ' ';
        s += sKey;
    }
    return s;
}
