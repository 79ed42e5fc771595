/*
 * Runs one CardDAV contacts exchange. LoadLinks reads the card links kept in the safe's contacts.
 * Run lists the server's cards and turns each into a row of m_oRows, from the link alone for an
 * unchanged card (AddUnchanged) or from the card text (AddCard, read by report or single GET). It
 * adds deletion rows for linked cards gone from the server, then hands m_oRows to the shared
 * engine g_f_Sync_Contacts. The engine calls Send back, which writes cards with PUT or DELETE and
 * stores each new link through StoreLink. Send decides between create, update and delete from
 * m_mOnServer, which only Run fills.
 */
#include "sync/vhSyncCardDav.h"

#include <algorithm>
#include <set>
#include <vector>

#include "dbipp/Dbh.h"
#include "dbipp/Owned.h"
#include "dbipp/Row.h"
#include "dbipp/Sth.h"
#include "store/vhCategories.h"
#include "store/vhDb.h"
#include "store/vhRecordTypes.h"
#include "store/vhRecords.h"
#include "store/vhRowStore.h"
#include "store/vhTransaction.h"
#include "strata/TextUtil.h"
#include "sync/vhSavedAccounts.h"
#include "sync/vhSyncCounters.h"
#include "sync/vhSyncMap.h"
#include "sync/vhSyncProgress.h"
#include "sync/vhSyncSql.h"
#include "sync/vhVCard.h"
#include "sync/vhVCardFile.h"

using Strata::CTcpDataTreeItem;

namespace {
const char kContact[] = "Contact";
const char kHref[] = "carddav-href";
const char kEtag[] = "carddav-etag";
const char kSynced[] = "carddav-synced";
const char kAccountsKey[] = "ac_carddav_account";

// A card's REV ("20261214T133900Z", "2026-12-14T13:39:00Z") as the safe stores times;
// now when it holds no full date and time.
std::string RevStamp(const std::string& sRev)
{
    // Only the digits are kept, so both REV spellings give the same digit string:
    // "2026-12-14T13:39:00Z" yields "20261214133900", which becomes "2026-12-14 13:39:00". Digits
    // after the fourteenth are dropped.
    std::string sDigits;
    for (char c : sRev)
        if (c >= '0' && c <= '9')
            sDigits += c;
    // A date without a time (8 digits) cannot fill the stamp, so the current UTC time is used
    // instead.
    if (sDigits.size() < 14)
        return g_f_TimeStampUtc();
    return sDigits.substr(0, 4) + "-" + sDigits.substr(4, 2) + "-" + sDigits.substr(6, 2) + " " +
           sDigits.substr(8, 2) + ":" + sDigits.substr(10, 2) + ":" + sDigits.substr(12, 2);
}
}  // namespace

const char* g_f_CardDav_AccountsKey()
{
    return kAccountsKey;
}

CvhSyncCardDav::CvhSyncCardDav(const std::string& sUrl, const std::string& sUser,
                               const std::string& sPassword)
    : m_oDav(sUrl, sUser, sPassword), m_sUrl(sUrl), m_sUser(sUser), m_sPassword(sPassword)
{
    m_oRows.SetName("CardDavRows");
}

std::string CvhSyncCardDav::OwnCategory() const
{
    return g_szCategoryCardDavKey;
}

void CvhSyncCardDav::LoadLinks()
{
    // Both link sets are rebuilt from scratch each run, so no link from an earlier run survives
    // here.
    m_mByHref.clear();
    m_oLinkedGuids.clear();
    CTcpDataTreeItem oRows;
    oRows.SetName("Local");
    // Trashed contacts are read too; their is_deleted value is kept so Run does not delete them a
    // second time.
    g_f_Sync_QueryRows(g_oDbh, "select * from vh_row where row_type_name='Contact';\n", &oRows);
    for (CTcpDataTreeItem* p = oRows.FindChild("Row"); p; p = p->FindNext("Row")) {
        // A row whose packed fields cannot be unpacked takes no part in the links.
        if (!p->UnpackChild("row_data", "row_data_tree"))
            continue;
        const CTcpDataTreeItem* pTree = p->FindChild("row_data_tree");
        // A guid that came from another program's UID may hold any character.
        const std::string sHref = pTree->GetChildText(kHref);
        // Only a contact that carries an href is linked to a card.
        if (sHref.empty())
            continue;
        m_oLinkedGuids.insert(p->GetChildText("guid"));
        // When two contacts hold the same href, the later row in query order wins in m_mByHref,
        // while both guids enter m_oLinkedGuids.
        m_mByHref[sHref] = SLink{p->GetChildText("guid"),       pTree->GetChildText(kEtag),
                                 pTree->GetChildText(kSynced),  p->GetChildText("sha1"),
                                 p->GetChildText("is_deleted"), p->GetChildText("last_update")};
    }
}

bool CvhSyncCardDav::AddUnchanged(const SvhCardRef& oCard)
{
    const auto it = m_mByHref.find(oCard.sHref);
    // A card counts as unchanged only when its href is linked and its listed ETag equals the
    // stored one.
    if (it == m_mByHref.end() || it->second.sEtag != oCard.sEtag)
        return false;
    // Unchanged on the server: the contact as it was at the last exchange. Its digest then
    // is unknown, so it is one no record has: a later change here goes up.
    CTcpDataTreeItem* pRow = m_oRows.AddChild("Row");
    pRow->SetChildText("guid", it->second.sGuid);
    pRow->SetChildText("sha1", "etag " + oCard.sEtag);
    // The row is stamped with the stored carddav-synced time, not with the contact's current
    // last_update.
    pRow->SetChildText("last_update", it->second.sSynced);
    pRow->SetChildText("is_deleted", "0");
    // Recording the card lets Send update it with If-Match on this ETag instead of creating a new
    // card.
    m_mOnServer[it->second.sGuid] = oCard;
    return true;
}

std::string CvhSyncCardDav::GuidFor(const std::string& sHref, const std::string& sUid)
{
    const auto it = m_mByHref.find(sHref);
    // A linked href keeps its contact's guid, whatever UID the card carries now.
    if (it != m_mByHref.end())
        return it->second.sGuid;
    // A new card names its contact by its UID (a card that went out from a safe comes back
    // to its record), unless that would join it to something else: a record that is no
    // contact, a contact linked to another card, or a card met before in this run.
    bool bFree = !sUid.empty() && !m_mOnServer.count(sUid) && !m_oLinkedGuids.count(sUid);
    if (bFree) {
        // Any row with that guid that is not a Contact makes bFree false. With no row, the UID
        // stays free and the card creates a record under it.
        DBIpp::CSthPtr pSth(g_oDbh.Prepare("select row_type_name from vh_row where guid=?1;"));
        pSth->BindText(1, sUid.data(), static_cast<int>(sUid.size()));
        while (DBIpp::CRow* pRow = pSth->Fetch())
            bFree = bFree && pRow->GetString("row_type_name") == kContact;
    }
    return bFree ? sUid : MakeGuid();
}

void CvhSyncCardDav::AddCard(const SvhCardRef& oCard, const std::string& sText,
                             const std::string& sEtag)
{
    CTcpDataTreeItem* pRow = m_oRows.AddChild("Row");
    const auto it = m_mByHref.find(oCard.sHref);
    CTcpDataTreeItem oCards;
    if (g_f_VCard_Read(sText, oCards) == 0) {
        g_f_Sync_Log("Card without vCard passed over: " + oCard.sHref);
        pRow->Remove();
        return;
    }
    CTcpDataTreeItem* pCard = oCards.FindChild("Card");
    // The guid is settled before this card enters m_mOnServer, so GuidFor's check sees only the
    // cards met earlier in the run.
    const std::string sGuid = GuidFor(oCard.sHref, pCard->GetChildText("uid"));
    std::string sTime = RevStamp(pCard->GetChildText("rev"));
    // The card changed since we last saw it, so its change is later than that exchange
    // whatever its REV says.
    if (it != m_mByHref.end() && sTime <= it->second.sSynced)
        sTime = g_f_TimeStampUtc();
    CTcpDataTreeItem* pFields = pCard->FindChild("row_data_tree");
    pFields->SetChildText(kHref, oCard.sHref);
    // An ETag that came with the text wins; the listed one is used when the report or GET gave
    // none.
    pFields->SetChildText(kEtag, sEtag.empty() ? oCard.sEtag : sEtag);
    pFields->SetChildText(kSynced, sTime);
    pFields->GetChild("categorys")->GetChild(g_szCategoryCardDavKey);
    pRow->SetChildText("guid", sGuid);
    pRow->SetChildText("row_type_name", kContact);
    pRow->SetChildText("last_update", sTime);
    pRow->SetChildText("row_created", sTime);
    pRow->SetChildText("is_deleted", "0");
    // The field tree is detached from the parsed card and appended to the row.
    pFields->Unlink();
    pRow->AppendChild(pFields);
    // The digest is taken after the link fields are set, so it covers the href, the ETag and the
    // synced time.
    pRow->SetChildText("sha1", pFields->GetDigest());
    {
        CTcpDataTreeItem oRecord;
        oRecord.SetName("Record");
        CTcpDataTreeItem* pCopy = oRecord.AddChild("Row");
        pCopy->PlusChilds(pRow);
        // SetRowHeader takes a Record, so a copy of the row is wrapped in one, and only the
        // resulting row_header text is taken back.
        SetRowHeader(oRecord, MakeRowHeader(kContact, *pCopy->FindChild("row_data_tree"), ""));
        pRow->SetChildText("row_header", pCopy->GetChildText("row_header"));
    }
    g_f_Sync_Log("Loading contact: " + pFields->GetChildText("FirstName"));
    // The same ETag as the one stored in the fields, so Send's If-Match agrees with the link.
    m_mOnServer[sGuid] = SvhCardRef{oCard.sHref, sEtag.empty() ? oCard.sEtag : sEtag};
}

bool CvhSyncCardDav::Run(const CvhContactSyncOptions& oOptions)
{
    g_f_Sync_Log("Start CardDAV Sync...");
    g_f_GetStaticCategories();
    // The links are read before the per-run state (m_oRows, m_mOnServer) is reset.
    LoadLinks();
    m_oRows.Clear();
    m_oRows.SetName("CardDavRows");
    m_mOnServer.clear();

    // Discovery must succeed before the account is remembered, so an account is saved only after
    // the address book was found.
    g_f_Sync_Log("Connecting to " + m_oDav.Discover());
    try {
        g_f_RememberSavedAccount(kAccountsKey, m_sUser, m_sPassword, {{"url", m_sUrl}});
    } catch (const std::exception& e) {
        g_f_Sync_Log(std::string(kAccountsKey) + ": " + e.what());
    }
    // oSeen holds every listed href; after the reading it tells which linked cards are gone from
    // the server.
    std::set<std::string> oSeen;
    std::vector<SvhCardRef> aChanged;
    for (const SvhCardRef& oCard : m_oDav.List()) {
        oSeen.insert(oCard.sHref);
        if (!AddUnchanged(oCard))
            aChanged.push_back(oCard);
    }
    // New and changed cards are read in groups with one report each, or one by one from a
    // server that does not answer the report.
    const size_t kGroup = 100;
    bool bReport = true;
    g_f_Sync_Range(static_cast<int>(aChanged.size()));
    for (size_t i = 0; i < aChanged.size(); i += kGroup) {
        g_f_Sync_Pos(static_cast<int>(i));
        if (g_f_Sync_IsCanceled())
            return false;
        const size_t nEnd = std::min(aChanged.size(), i + kGroup);
        std::vector<SvhCardText> aTexts;
        if (bReport) {
            std::vector<std::string> aHrefs;
            for (size_t j = i; j < nEnd; ++j)
                aHrefs.push_back(aChanged[j].sHref);
            // Once Multiget returns false, bReport stays false and every later group is read card
            // by card.
            bReport = m_oDav.Multiget(aHrefs, aTexts);
        }
        // What the report did not bring (a server may spell a path otherwise) is read alone.
        std::vector<const SvhCardRef*> aAlone;
        // The pointers point into aTexts, which lives for the whole group.
        std::map<std::string, const SvhCardText*> mByHref;
        for (const SvhCardText& o : aTexts)
            mByHref[o.sHref] = &o;
        for (size_t j = i; j < nEnd; ++j) {
            const auto it = mByHref.find(aChanged[j].sHref);
            if (it != mByHref.end())
                AddCard(aChanged[j], it->second->sText, it->second->sEtag);
            else
                aAlone.push_back(&aChanged[j]);
        }
        for (const SvhCardRef* pCard : aAlone) {
            if (g_f_Sync_IsCanceled())
                return false;
            std::string sEtag, sText;
            try {
                sText = m_oDav.Get(pCard->sHref, &sEtag);
            } catch (const std::runtime_error&) {
                // A 404 means the card vanished between listing and reading, so it is skipped; any
                // other failure leaves Run. A skipped card's href is in oSeen, so a linked one is
                // not deleted this run.
                if (m_oDav.LastStatus() != 404)
                    throw;
                g_f_Sync_Log("Card gone meanwhile passed over: " + pCard->sHref);
                continue;
            }
            AddCard(*pCard, sText, sEtag);
        }
    }
    // Linked here, gone on the server: deleted there.
    for (const auto& [sHref, oLink] : m_mByHref) {
        // Only links whose href was not listed, and whose contact is not trashed already, are
        // considered.
        if (oSeen.count(sHref) || oLink.sIsDeleted != "0")
            continue;
        if (oLink.sLastUpdate > oLink.sSynced) {
            g_f_Sync_Log("Deleted on the server, changed here since: kept " + oLink.sGuid);
            continue;
        }
        CTcpDataTreeItem* pRow = m_oRows.AddChild("Row");
        pRow->SetChildText("guid", oLink.sGuid);
        pRow->SetChildText("sha1", oLink.sSha1);
        pRow->SetChildText("last_update", g_f_TimeStampUtc());
        // The deletion row carries no field tree; ApplyOne only marks an existing contact deleted
        // and stores no fields for it.
        pRow->SetChildText("is_deleted", "1");
    }

    if (g_f_Sync_IsCanceled())
        return false;
    // The counters are reset right before the engine, so they count this run's writes only.
    g_oSyncCounters.Reset();
    if (!g_f_Sync_Contacts(*this, m_oRows, oOptions))
        return false;
    g_f_Sync_Log("End CardDAV Sync.");
    return true;
}

void CvhSyncCardDav::StoreLink(const std::string& sGuid, const std::string& sHref,
                               const std::string& sEtag)
{
    CTcpDataTreeItem oRecord;
    // A guid that no longer loads is passed over silently.
    if (!g_f_LoadRecord(sGuid, oRecord))
        return;
    CTcpDataTreeItem* pRow = oRecord.FindChild("Row");
    CTcpDataTreeItem* pFields = pRow->GetChild("row_data_tree");
    pFields->SetChildText(kHref, sHref);
    pFields->SetChildText(kEtag, sEtag);
    // The record's own last_update becomes the synced time, so only a later local change compares
    // newer.
    pFields->SetChildText(kSynced, pRow->GetChildText("last_update"));
    // The digest is recomputed because the link fields are part of the field tree.
    pRow->SetChildText("sha1", pFields->GetDigest());
    // The store runs in its own transaction; if it raises, Commit is not reached.
    CvhTransaction oTx;
    g_f_StoreSyncedRecord(oRecord, nullptr);
    oTx.Commit();
}

bool CvhSyncCardDav::Send(const CTcpDataTreeItem& oLocalRows, const CTcpDataTreeItem& oDiff)
{
    g_f_Sync_Log("Sync Local To CardDAV");
    const std::string sBookPath = g_f_ParseHttpsUrl(m_oDav.BookUrl()).sPath;
    return g_f_Sync_ForEachToSend(
        oLocalRows, oDiff, [&](const std::string& sGuid, CTcpDataTreeItem& oRow) {
            if (g_f_Sync_IsCanceled())
                return false;
            const CTcpDataTreeItem& oFields = *oRow.FindChild("row_data_tree");
            const std::string sHeader = oRow.GetChildText("row_header");
            const auto it = m_mOnServer.find(sGuid);
            if (oRow.GetChildText("is_deleted") != "0") {
                // A contact deleted here that has no card on the server needs nothing.
                if (it == m_mOnServer.end())
                    return true;
                // Delete returns false when the stored ETag no longer matches on the server; the
                // card is then left alone.
                if (m_oDav.Delete(it->second.sHref, it->second.sEtag)) {
                    g_f_Sync_Log("Deleted from CardDAV contact: " + sHeader);
                    g_oSyncCounters.m_oRows.Count(false, true);
                } else {
                    g_f_Sync_Log("Changed on the server meanwhile, left: " + sHeader);
                }
                return true;
            }
            const std::string sCard = g_f_VCard_Write(
                oFields, sGuid, g_f_VCardTime(oRow.GetChildText("last_update")), "3.0");
            const bool bNew = it == m_mOnServer.end();
            const std::string sHref =
                bNew ? sBookPath + Strata::PercentEncode(sGuid) + ".vcf" : it->second.sHref;
            // A new card gets an empty expected ETag. An empty result means the conditional write
            // was refused.
            const std::string sEtag = m_oDav.Put(sHref, sCard, bNew ? "" : it->second.sEtag);
            if (sEtag.empty()) {
                g_f_Sync_Log("Changed on the server meanwhile, left: " + sHeader);
                return true;
            }
            g_f_Sync_Log((bNew ? "Created in CardDAV contact: " : "Updated in CardDAV contact: ") +
                         sHeader);
            // The new ETag is stored, so the next run finds this card unchanged.
            StoreLink(sGuid, sHref, sEtag);
            g_oSyncCounters.m_oRows.Count(false, !bNew);
            return true;
        });
}
