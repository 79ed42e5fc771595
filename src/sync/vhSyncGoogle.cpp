/*
 * Drives a Google contacts run for the contact sync engine. Run maps the local contacts that carry
 * a google-id by that id, fetches the groups feed, then reads contact pages into m_oGoogleRows,
 * giving each row a guid from the map or a new one and fetching changed photos. Then the counters
 * are zeroed and g_f_Sync_Contacts runs with this object as its transport. It calls back Send,
 * which posts one batch feed of inserts, updates and deletes. AfterSent then writes each answered
 * entry's id and time into the local record and pushes its photo.
 */
#include "sync/vhSyncGoogle.h"

#include <wx/datetime.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "store/vhCategories.h"
#include "store/vhDb.h"
#include "store/vhGlobals.h"
#include "store/vhRecordTypes.h"
#include "store/vhRecords.h"
#include "store/vhRowStore.h"
#include "store/vhTransaction.h"
#include "strata/TextUtil.h"
#include "sync/vhGoogleFeed.h"
#include "sync/vhSyncContacts.h"
#include "sync/vhSyncCounters.h"
#include "sync/vhSyncMap.h"
#include "sync/vhSyncProgress.h"

using Strata::CTcpDataTreeItem;

namespace {
// Status strings are matched by substring, so any status text that contains "200" counts as
// success.
bool Has(const std::string& s, const char* szPart)
{
    return s.find(szPart) != std::string::npos;
}

// A feed's total, read as a count: anything else is none.
int TotalOf(const CTcpDataTreeItem& oFeed)
{
    const std::string s = oFeed.GetChildText("openSearch:totalResults");
    // Only one to nine digits are parsed, which keeps std::stoi inside int range and free of
    // exceptions; "", "-1" or "1e3" give 0, and a total of 0 ends Run's reading after the first
    // page.
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoi(s);
}

const CTcpDataTreeItem& FeedOf(const CTcpDataTreeItem& oRet)
{
    // Raises instead of returning an empty feed, so an answer without a feed element aborts
    // LoadPage or Send.
    const CTcpDataTreeItem* p = oRet.FindChild("feed");
    if (!p)
        throw std::runtime_error("The answer is no Atom feed");
    return *p;
}

std::string Format(const char* szFormat, int a, int b)
{
    char sz[128];
    std::snprintf(sz, sizeof sz, szFormat, a, b);
    return sz;
}
}  // namespace

CvhSyncGoogle::CvhSyncGoogle(const std::string& sAccount, const std::string& sPasswd,
                             const std::string& sUpdatedMin)
    : m_oClient(sAccount, sPasswd), m_sAccount(sAccount), m_sUpdatedMin(sUpdatedMin)
{
    // Run names the Google rows again after each Clear, so both trees keep these root names.
    m_oGoogleRows.SetName("GoogleItemRet");
    m_oGroups.SetName("Google Groups");
}

std::string CvhSyncGoogle::LowerDate()
{
    return "2013-02-08T" + wxDateTime::Now().Format("%H:%M:%S").ToStdString();
}

std::string CvhSyncGoogle::OwnCategory() const
{
    return g_szCategoryGoogleKey;
}

bool CvhSyncGoogle::OnContactsHost(const std::string& sHref) const
{
    const std::string sHost = g_f_Google_ContactsUrl() + "/";
    // The prefix includes the trailing slash, so a host that merely begins with the same text as
    // the contacts URL does not match.
    return sHref.compare(0, sHost.size(), sHost) == 0;
}

void CvhSyncGoogle::LoadLocal()
{
    // Only contacts with a google-id enter the map; it supplies LoadPage with known guids and
    // TakePhoto with the local update time and photo etag.
    m_mByGoogleId.clear();
    g_f_Sync_ForEachLocalContact(
        [this](const CTcpDataTreeItem& oRow, const CTcpDataTreeItem& oTree) {
            const std::string sGoogleId = oTree.GetChildText("google-id");
            if (sGoogleId.empty())
                return;
            SLocal& o = m_mByGoogleId[sGoogleId];
            o.sGuid = oRow.GetChildText("guid");
            o.sLastUpdate = oRow.GetChildText("last_update");
            if (const CTcpDataTreeItem* pPhoto = oTree.FindChild("photo"))
                o.sPhotoEtag = pPhoto->GetAttr("google-etag");
        });
}

void CvhSyncGoogle::TakePhoto(const CTcpDataTreeItem& oEntry, CTcpDataTreeItem& oRow)
{
    const CTcpDataTreeItem* pLink = g_f_Google_PhotoLink(oEntry);
    // A photo link without a gd:etag is treated as no picture at Google, so nothing is fetched.
    if (!pLink || !pLink->FindAttr("gd:etag"))
        return;
    const std::string sEtag = pLink->GetAttr("gd:etag");
    CTcpDataTreeItem* pTree = oRow.FindChild("row_data_tree");
    const auto it = m_mByGoogleId.find(pTree->GetChildText("google-id"));
    // A local contact with a recorded update time keeps its picture when the etag already matches,
    // or when the Google row's last_update sorts before the local one (plain string comparison).
    if (it != m_mByGoogleId.end() && !it->second.sLastUpdate.empty()) {
        const SLocal& o = it->second;
        if (o.sPhotoEtag == sEtag || oRow.GetChildText("last_update") < o.sLastUpdate)
            return;
    }
    const std::string sHref = pLink->GetAttr("href");
    // The client's token is only sent to the contacts host; any other link is logged and skipped.
    if (!OnContactsHost(sHref)) {
        g_f_Sync_Log("Photo link outside the contacts host passed over: " + sHref);
        return;
    }
    if (!Has(m_oClient.GetPhoto(sHref), "200"))
        return;
    const std::string sBytes = m_oClient.BodyBytes();
    g_f_Sync_Log("Loading photo " + std::to_string(sBytes.size()) + " byte");
    // The etag stored beside the bytes lets the next run skip an unchanged picture.
    CTcpDataTreeItem* pPhoto =
        pTree->SetChildBinary("photo", static_cast<int>(sBytes.size()), sBytes.data());
    pPhoto->SetAttr("google-etag", sEtag);
}

int CvhSyncGoogle::LoadPage(int nStart, int* pnEntries)
{
    // Any status without "200" is raised with the status text as the message.
    const std::string sStatus = m_oClient.GetContacts(nStart, m_sUpdatedMin);
    if (!Has(sStatus, "200"))
        throw std::runtime_error(sStatus);
    CTcpDataTreeItem oRet;
    g_f_Google_ReadFeed(m_oClient.Body(), oRet);
    const CTcpDataTreeItem& oFeed = FeedOf(oRet);
    *pnEntries = 0;
    for (const CTcpDataTreeItem* p = oFeed.FindChild("entry"); p; p = p->FindNext("entry")) {
        ++*pnEntries;
        CTcpDataTreeItem* pRow = m_oGoogleRows.AddChild("Row");
        g_f_Google_EntryToRow(*p, *pRow);
        CTcpDataTreeItem* pTree = pRow->FindChild("row_data_tree");
        const std::string sGoogleId = pTree->GetChildText("google-id");
        // A contact met again (on a later page) keeps the guid it was given first.
        SLocal& o = m_mByGoogleId[sGoogleId];
        if (o.sGuid.empty())
            o.sGuid = MakeGuid();
        pRow->SetChildText("guid", o.sGuid);
        // Only rows whose is_deleted is "0" log a name and get a photo.
        if (pRow->GetChildText("is_deleted") == "0") {
            g_f_Sync_Log("Loading contact: " + pTree->GetChildText("FirstName"));
            TakePhoto(*p, *pRow);
        }
    }
    return TotalOf(oFeed);
}

bool CvhSyncGoogle::Run(const CvhContactSyncOptions& oOptions)
{
    g_f_Sync_Log("Start Google Sync...");
    g_f_GetStaticCategories();
    LoadLocal();

    g_f_Sync_Log("Connecting to Google...");
    g_f_Sync_Log("Loading Google Groups...");
    std::string sStatus;
    // At most two tries: m_oClient.Token(true) runs before each groups request, and a second
    // "Token invalid" ends the run with false.
    for (int nTry = 0;; ++nTry) {
        m_oClient.Token(true);
        sStatus = m_oClient.GetGroups();
        if (!Has(sStatus, "Token invalid"))
            break;
        g_f_Sync_Log("Token invalid...");
        if (nTry == 1)
            return false;
    }
    if (!Has(sStatus, "200")) {
        g_f_Sync_Log(sStatus);
        g_f_Sync_Log(m_oClient.Body());
        return false;
    }
    g_f_Google_ReadFeed(m_oClient.Body(), m_oGroups);

    if (g_f_Sync_IsCanceled())
        return false;
    g_f_Sync_Log("Loading Google Contacts...");
    m_oGoogleRows.Clear();
    m_oGoogleRows.SetName("GoogleItemRet");
    int nEntries = 0;
    // With total T and page size P, pages start at 1, 1+P, 1+2P and so on while the start is at
    // most T.
    const int nTotal = LoadPage(1, &nEntries);
    // A page without entries ends the reading: a total that is never reached cannot keep
    // the run asking.
    for (int nNext = 1 + vhGoogle::kPageSize; nTotal >= nNext && nEntries > 0;) {
        if (g_f_Sync_IsCanceled())
            return false;
        LoadPage(nNext, &nEntries);
        nNext += vhGoogle::kPageSize;
        // nNext-1 is the last position asked for so far, capped at the total for the last page.
        g_f_Sync_Log(Format("Loaded %d contacts of %d", std::min(nTotal, nNext - 1), nTotal));
    }

    if (g_f_Sync_IsCanceled())
        return false;
    // Zeroed only after loading, so the summary covers the contact sync and its batch.
    g_oSyncCounters.Reset();
    if (!g_f_Sync_Contacts(*this, m_oGoogleRows, oOptions))
        return false;

    std::string sSummary = g_f_Sync_Summary(g_oSyncCounters.m_oRows);
    std::vector<std::string> aLines;
    // The summary's lines end in "\r\n"; splitting on '\n' and trimming '\r' logs each as a line
    // of its own.
    Strata::Split(sSummary, '\n', aLines);
    for (std::string& s : aLines) {
        Strata::Trim(s, "\r");
        g_f_Sync_Log(s, false);
    }
    std::string sName;
    // Without globals or a current safe the total line carries an empty name.
    if (g_pGlobals && g_pGlobals->m_pCurSafeInfo)
        sName = g_pGlobals->m_pCurSafeInfo->GetChildText("name");
    g_f_Sync_Log(g_f_Sync_TotalLine(sName), false);
    g_f_Sync_Log("End Google Sync.");
    return true;
}

bool CvhSyncGoogle::Send(const CTcpDataTreeItem& oLocalRows, const CTcpDataTreeItem& oDiff)
{
    g_f_Sync_Log("Sync Local To Google");
    CvhRowIndex oGoogle;
    // Indexes the Google rows by guid so that each local row to send finds its Google counterpart.
    g_f_Sync_IndexByGuid(oGoogle, m_oGoogleRows);

    const std::string sContactsUrl = g_f_Google_ContactsUrl();
    std::string sFeed = g_f_Google_BatchHead();
    int nEntries = 0;
    g_f_Sync_ForEachToSend(
        oLocalRows, oDiff, [&](const std::string& sGuid, CTcpDataTreeItem& oRow) {
            const CTcpDataTreeItem& oFields = *oRow.FindChild("row_data_tree");
            // Any is_deleted other than "0" counts as deleted.
            const bool bLocalDeleted = oRow.GetChildText("is_deleted") != "0";
            std::string sOperation = "insert";
            std::string sId;
            // No Google counterpart means insert, or skip when deleted here; deleted on both sides
            // is skipped; deleted only here means delete; no google-id means insert; deleted only
            // at Google means a fresh insert; otherwise update.
            if (const CTcpDataTreeItem* pGoogle = oGoogle.Find(sGuid)) {
                sId = oFields.GetChildText("google-id");
                // Every "full" in the stored id becomes "base" before the id goes into the batch
                // entry.
                Strata::ReplaceAll(sId, "full", "base");
                const bool bGoogleDeleted = pGoogle->GetChildText("is_deleted") != "0";
                if (bLocalDeleted) {
                    if (bGoogleDeleted)
                        return true;
                    sOperation = "delete";
                } else if (sId.empty()) {
                    sOperation = "insert";
                } else if (bGoogleDeleted) {
                    // Deleted at Google, changed here later: it goes back as a new contact.
                    sOperation = "insert";
                    sId.clear();
                } else {
                    sOperation = "update";
                }
            } else if (bLocalDeleted) {
                return true;
            }
            sFeed +=
                g_f_Google_BatchEntry(sOperation, sId, oFields, sGuid, m_sAccount, sContactsUrl);
            ++nEntries;
            return true;
        });
    // With nothing to send no request is made and the step counts as done.
    if (nEntries == 0)
        return true;
    sFeed += g_f_Google_BatchTail();

    const std::string sStatus = m_oClient.PostBatch(sFeed);
    // Only a refused batch as a whole fails Send; each entry's own status is judged in AfterSent.
    if (!Has(sStatus, "200")) {
        g_f_Sync_Log(sStatus);
        return false;
    }
    CTcpDataTreeItem oRet;
    g_f_Google_ReadFeed(m_oClient.Body(), oRet);
    oRet.SetName("GoogleBatchRet");
    const CTcpDataTreeItem& oAnswer = FeedOf(oRet);
    for (const CTcpDataTreeItem* p = oAnswer.FindChild("entry"); p; p = p->FindNext("entry"))
        AfterSent(*p);
    return true;
}

void CvhSyncGoogle::AfterSent(const CTcpDataTreeItem& oEntry)
{
    const CTcpDataTreeItem* pStatus = oEntry.FindChild("batch:status");
    if (!pStatus)
        return;
    // An entry titled "Error" has its reason logged; its code then decides what follows.
    if (oEntry.GetChildText("title") == "Error")
        g_f_Sync_Log(pStatus->GetAttr("reason"));
    const std::string sCode = pStatus->GetAttr("code");
    const CTcpDataTreeItem* pOperation = oEntry.FindChild("batch:operation");
    const std::string sOperation = pOperation ? pOperation->GetAttr("type") : std::string();
    std::string sName;
    if (const CTcpDataTreeItem* pName = oEntry.FindChild("gd:name"))
        sName = pName->GetChildText("gd:fullName");

    bool bUpdated = false;
    // 201 counts as sent new; a 200 update or any other 200 counts as sent updated; a 200 delete
    // counts as sent updated and leaves the local record alone; any other code ends here.
    if (sCode == "201") {
        g_f_Sync_Log("Created in Google contact: " + sName + " ");
    } else if (sCode == "200" && sOperation == "update") {
        g_f_Sync_Log("Updated in Google contact: " + sName + " ");
        bUpdated = true;
    } else if (sCode == "200" && sOperation == "delete") {
        g_f_Sync_Log("Deleted from Google contact: " + sName + " ");
        g_oSyncCounters.m_oRows.Count(false, true);
        return;
    } else if (sCode == "200") {
        bUpdated = true;
    } else {
        return;
    }

    const CTcpDataTreeItem* pGuid = nullptr;
    // The last extendedProperty named kGuidProperty wins; its value leads back to the local
    // record.
    for (const CTcpDataTreeItem* p = oEntry.FindChild("gd:extendedProperty"); p;
         p = p->FindNext("gd:extendedProperty"))
        if (p->GetAttr("name") == vhGoogle::kGuidProperty)
            pGuid = p;
    if (!pGuid)
        throw std::runtime_error("Not found varnholt-guid in local guid");
    const std::string sGuid = pGuid->GetAttr("value");
    CTcpDataTreeItem oRecord;
    // A missing guid, record or id raises, which also ends the handling of the remaining answers.
    if (!g_f_LoadRecord(sGuid, oRecord))
        throw std::runtime_error("Not _GetLocalItem in local guid '" + sGuid + "'");
    const std::string sId = oEntry.GetChildText("id");
    if (sId.empty())
        throw std::runtime_error("Not found sGoogleId(id) in Batch");

    CTcpDataTreeItem* pRow = oRecord.FindChild("Row");
    CTcpDataTreeItem* pFields = pRow->GetChild("row_data_tree");
    pFields->SetChildText("google-id", sId);
    const std::string sUpdated = g_f_Google_Time(oEntry.GetChildText("updated"));
    if (!sUpdated.empty())
        pRow->SetChildText("last_update", sUpdated);
    // The digest is taken after google-id is set, so sha1 matches the fields that are stored.
    pRow->SetChildText("sha1", pFields->GetDigest());
    {
        // The record is stored in a transaction that is committed only when g_f_StoreSyncedRecord
        // returns.
        CvhTransaction oTx;
        g_f_StoreSyncedRecord(oRecord, nullptr);
        oTx.Commit();
    }
    g_oSyncCounters.m_oRows.Count(false, bUpdated);
    // Runs after the record is stored, comparing the local picture with the link in Google's
    // answer.
    SendPhoto(oEntry, *pFields);
}

void CvhSyncGoogle::SendPhoto(const CTcpDataTreeItem& oEntry, CTcpDataTreeItem& oFields)
{
    const CTcpDataTreeItem* pLink = g_f_Google_PhotoLink(oEntry);
    if (!pLink)
        return;
    const std::string sHref = pLink->GetAttr("href");
    const bool bGoogleHas = pLink->FindAttr("gd:etag") != nullptr;
    const std::string sEtag = pLink->GetAttr("gd:etag");
    const CTcpDataTreeItem* pPhoto = oFields.FindChild("photo");
    // A photo child with zero bytes counts as no picture here.
    const bool bHere = pPhoto && pPhoto->GetDataLen() > 0;
    // The same version on both sides, or no picture on either: nothing to do. (A picture
    // new here has no version yet, so it never matches a contact without one.)
    if ((bGoogleHas && bHere && sEtag == pPhoto->GetAttr("google-etag")) || (!bGoogleHas && !bHere))
        return;
    if (!OnContactsHost(sHref)) {
        g_f_Sync_Log("Photo link outside the contacts host passed over: " + sHref);
        return;
    }
    const std::string sHeader = oFields.GetChildText("row_header");
    // Past the check, a picture missing here while Google has one is deleted at Google; otherwise
    // the local bytes are put.
    if (!bHere) {
        g_f_Sync_Log("Deleting photo from google contact: " + sHeader);
        m_oClient.DeletePhoto(sHref);
    } else {
        g_f_Sync_Log("Sending photo to google contact: " + sHeader);
        m_oClient.PutPhoto(
            sHref, std::string(pPhoto->GetData(), static_cast<size_t>(pPhoto->GetDataLen())));
    }
}
