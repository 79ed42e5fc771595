/*
 * Moves contacts between the open safe and vCard text. Export loads the wanted records (or those
 * g_f_CategoryRecordGuids gives for "0" when no guids are passed) into one row container, indexes
 * its rows by guid, and writes one card per contact through g_f_VCard_Write, with the guid as UID
 * and last_update, reshaped by g_f_VCardTime, as REV. Import reads all cards with g_f_VCard_Read,
 * builds one Contact row per card in a new RowsContainer tied to the open safe's dbguid, and hands
 * the whole container to g_f_ImportRowContainer.
 */
#include "sync/vhVCardFile.h"

#include <set>
#include <unordered_map>

#include "store/vhExStd.h"
#include "store/vhRecordTypes.h"
#include "store/vhRecords.h"
#include "store/vhRowContainer.h"
#include "strata/TcpDataTreeItem.h"
#include "sync/vhVCard.h"

using Strata::CTcpDataTreeItem;

namespace {
const char* const kContact = "Contact";
}  // namespace

// Only the length and the separator positions are checked, not the digits, so "2024-5-17 10:20:30"
// (18 characters) comes back unchanged.
std::string g_f_VCardTime(const std::string& sStamp)
{
    if (sStamp.size() != 19 || sStamp[4] != '-' || sStamp[7] != '-' || sStamp[10] != ' ' ||
        sStamp[13] != ':' || sStamp[16] != ':')
        return sStamp;
    return sStamp.substr(0, 4) + sStamp.substr(5, 2) + sStamp.substr(8, 2) + "T" +
           sStamp.substr(11, 2) + sStamp.substr(14, 2) + sStamp.substr(17, 2) + "Z";
}

std::string g_f_ContactsToVCard(const std::vector<std::string>& guids, const std::string& sVersion,
                                bool bSkipOthers, int* pCount)
{
    int nCards = 0;
    const bool bAll = guids.empty();
    CTcpDataTreeItem oContainer;
    // One container serves both paths: the loop over every row when no guids are passed, and the
    // guid index below for an explicit list.
    g_f_MakeRowContainer(bAll ? g_f_CategoryRecordGuids("0", true) : guids, oContainer);
    std::unordered_map<std::string, const CTcpDataTreeItem*> oRows;
    // The index lets the explicit list be written in the caller's order; a guid listed twice is
    // found twice and so written twice.
    for (const CTcpDataTreeItem* p = oContainer.FindChild("vh_row")->FindChild("Row"); p;
         p = p->FindNext("Row"))
        oRows.emplace(p->GetChildText("guid"), p);

    std::string sText;
    auto write = [&](const CTcpDataTreeItem& oRow) {
        const CTcpDataTreeItem* pFields = oRow.FindChild("row_data_tree");
        // A row without row_data_tree still gives a card, from an empty field tree, so its UID and
        // REV are kept.
        CTcpDataTreeItem oEmpty;
        sText += g_f_VCard_Write(pFields ? *pFields : oEmpty, oRow.GetChildText("guid"),
                                 g_f_VCardTime(oRow.GetChildText("last_update")), sVersion);
        ++nCards;
    };
    // Here rows of other types are skipped silently, whatever bSkipOthers says.
    if (bAll) {
        for (const CTcpDataTreeItem* p = oContainer.FindChild("vh_row")->FindChild("Row"); p;
             p = p->FindNext("Row"))
            if (p->GetChildText("row_type_name") == kContact)
                write(*p);
    } else {
        for (const std::string& sGuid : guids) {
            const auto it = oRows.find(sGuid);
            // Throwing discards the cards already built in sText, so no partial text is returned.
            if (it == oRows.end())
                throw vhExStd("unknown record '" + sGuid + "'");
            if (it->second->GetChildText("row_type_name") != kContact) {
                if (bSkipOthers)
                    continue;
                throw vhExStd("record '" + sGuid + "' is no contact");
            }
            write(*it->second);
        }
    }
    // Reached only when nothing threw, so *pCount is never set on failure.
    if (pCount)
        *pCount = nCards;
    return sText;
}

int g_f_ContactsFromVCard(const std::string& sText, const std::string& sKey)
{
    CTcpDataTreeItem oCards;
    // With no cards the store is not touched at all.
    if (g_f_VCard_Read(sText, oCards) == 0)
        return 0;
    CTcpDataTreeItem oContainer;
    oContainer.SetName("RowsContainer");
    oContainer.SetAttr("dbguid", g_f_OpenSafeDbguid());
    CTcpDataTreeItem* pRows = oContainer.AddChild("vh_row");
    std::set<std::string> oUsed;
    for (CTcpDataTreeItem* pCard = oCards.FindChild("Card"); pCard;
         pCard = pCard->FindNext("Card")) {
        // The UID names the contact the card came from (a card exported from a safe comes
        // back to its record), never a record of another type or a contact an earlier card
        // of the file took.
        std::string sGuid = pCard->GetChildText("uid");
        CTcpDataTreeItem oStored;
        // Example: two cards with UID "A" in one file: the first keeps "A", the second's insert
        // into oUsed fails and it gets a new guid. A UID that g_f_LoadRecord does not find is
        // kept, so the card becomes a new contact under that guid.
        if (sGuid.empty() || !oUsed.insert(sGuid).second ||
            (g_f_LoadRecord(sGuid, oStored) &&
             oStored.FindChild("Row")->GetChildText("row_type_name") != kContact))
            sGuid = MakeGuid();
        CTcpDataTreeItem oRecord;
        oRecord.SetName("Record");
        CTcpDataTreeItem* pRow = oRecord.AddChild("Row");
        pRow->SetChildText("guid", sGuid);
        pRow->SetChildText("row_type_name", kContact);
        CTcpDataTreeItem* pFields = pCard->FindChild("row_data_tree");
        // The field tree is moved out of the card, not copied, and the header is made while the
        // row still sits in oRecord, because SetRowHeader works on the record; only then is the
        // row moved into vh_row.
        pFields->Unlink();
        pRow->AppendChild(pFields);
        SetRowHeader(oRecord, MakeRowHeader(kContact, *pFields, ""));
        pRow->Unlink();
        pRows->AppendChild(pRow);
    }
    return g_f_ImportRowContainer(oContainer, sKey, false);
}
