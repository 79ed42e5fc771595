/*
 * Runs one Outlook contact sync: COutlookRun connects to Outlook, reads the contacts folder and
 * Deleted Items into one row set, m_oOutlookRows, and hands itself to g_f_Sync_Contacts as the
 * transport whose Send writes the chosen local rows back to Outlook. Every Outlook call goes
 * through Step, which turns a CvhOutlookError into a CStepFailed carrying "Could not <step>";
 * g_f_Outlook_Sync catches that and logs it. The order in Run matters. LoadLocal must fill
 * m_mGuidOfId before ReadContacts and ReadDeletedItems look items up. ReadDeletedItems fills
 * m_oDeletedIds, which SendOne and WriteRecord consult. kMapping drives both the reading and the
 * writing of the plain fields.
 */
#include "sync/vhSyncOutlook.h"

#include <wx/datetime.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "dbipp/Dbh.h"
#include "platform/vhOutlook.h"
#include "store/vhDb.h"
#include "store/vhExStd.h"
#include "store/vhNotify.h"
#include "store/vhRecordTypes.h"
#include "store/vhTmpFile.h"
#include "strata/TcpDataTreeItem.h"
#include "sync/vhSyncContacts.h"
#include "sync/vhSyncCounters.h"
#include "sync/vhSyncMap.h"
#include "sync/vhSyncProgress.h"

using Strata::CTcpDataTreeItem;

// The same name serves three places: the folder-level definition CheckGuidProperty keeps as text,
// the lookup on each item read, and the value WriteRecord stores on each item.
const char* const g_szOutlookGuidProperty = "varnholt-guid";

namespace {
// Outlook property and record field, both ways. The full name, the birthday and the
// picture have rules of their own.
struct SMapped {
    const char* szOutlook;
    const char* szField;
};
// ReadContact reads this table and WriteRecord writes it, each in this order. Each entry costs one
// Step per item in each direction, so one refused property ends the whole run with "Could not
// <Outlook name>".
const SMapped kMapping[] = {
    {"Categories", "outlook-categories"},
    {"FirstName", "FirstName"},
    {"MiddleName", "MiddleName"},
    {"LastName", "LastName"},
    {"NickName", "NickName"},
    {"PrimaryTelephoneNumber", "Phone"},
    {"MobileTelephoneNumber", "PhoneMobil"},
    {"HomeTelephoneNumber", "PhoneHome"},
    {"BusinessTelephoneNumber", "PhoneWork"},
    {"HomeFaxNumber", "FaxHome"},
    {"BusinessFaxNumber", "FaxWork"},
    {"Email1Address", "Email"},
    {"Email2Address", "EmailHome"},
    {"Email3Address", "EmailWork"},
    {"HomeAddressStreet", "AddressStreetHome"},
    {"HomeAddressCity", "AddressCityHome"},
    {"HomeAddressState", "AddressStateHome"},
    {"HomeAddressPostalCode", "AddressPostalCodeHome"},
    {"HomeAddressCountry", "AddressCountryHome"},
    {"HomeAddressPostOfficeBox", "AddressPostOfficeBoxHome"},
    {"BusinessHomePage", "WWWPageHome"},
    {"BusinessAddressStreet", "AddressStreetWork"},
    {"BusinessAddressCity", "AddressCityWork"},
    {"BusinessAddressState", "AddressStateWork"},
    {"BusinessAddressPostalCode", "AddressPostalCodeWork"},
    {"BusinessAddressCountry", "AddressCountryWork"},
    {"BusinessAddressPostOfficeBox", "AddressPostOfficeBoxWork"},
    {"CompanyName", "CompanyName"},
    {"JobTitle", "JobTitle"},
    {"Department", "Department"},
    {"AssistantName", "AssistantName"},
    {"AssistantTelephoneNumber", "AssistantTelephoneNumber"},
    {"Body", "note"},
};

// A step Outlook refused; its text is the run's log line.
class CStepFailed : public std::runtime_error {
public:
    explicit CStepFailed(const std::string& sText) : std::runtime_error(sText) {}
};

// Runs one Outlook call; its refusal becomes the step's "Could not ..." line.
template <typename F>
auto Step(const std::string& sStep, F fn) -> decltype(fn())
{
    // Only CvhOutlookError is translated; vhExStd, database errors and all others pass through
    // untouched. The decltype return lets the one wrapper serve calls that return a value and
    // calls that return void.
    try {
        return fn();
    } catch (const CvhOutlookError&) {
        throw CStepFailed("Could not " + sStep);
    }
}

void Log(const std::string& s)
{
    g_f_Sync_Log(s);
}

// Database time stamps are UTC, whatever zone Outlook shows its times in. Without a time
// the stamp is empty: older than any other.
std::string Stamp(const wxDateTime& o)
{
    if (!o.IsValid())
        return std::string();
    // Formatting with wxDateTime::UTC converts from local time first, so 14:00 local in a zone two
    // hours ahead is stamped 12:00:00.
    return std::string(o.Format("%Y-%m-%d %H:%M:%S", wxDateTime::UTC).utf8_str());
}

bool IsPictureName(std::string s)
{
    // The parameter is a copy, so it can be uppercased in place to make the match ignore case:
    // "ContactPicture.jpg" becomes "CONTACTPICTURE.JPG" and matches.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s.find("CONTACTPICTURE") != std::string::npos ||
           s.find("CONTACTPHOTO") != std::string::npos;
}

// Owns the automation objects for one run. Connect creates m_pOutlook, m_pSession and m_pContacts
// in that order, and every later method dereferences them, so Connect must succeed before anything
// else.
class COutlookRun : public IvhContactTransport {
public:
    std::string Name() const override { return "Outlook"; }
    std::string OwnCategory() const override { return g_szCategoryOutlookKey; }

    // Returns false when the folder name cannot be read or the contact sync fails. A refused
    // Outlook step leaves as CStepFailed, and vhExStd leaves as is.
    bool Run(const CvhContactSyncOptions& oOptions, const std::string& sSafeName)
    {
        Log("Start Outlook Sync...");
        LoadLocal();
        Connect();
        if (!CheckName())
            return false;
        CheckGuidProperty();
        // The special categories live in the built-in tree, in the current language.
        g_f_GetStaticCategories();
        ReadContacts();
        ReadDeletedItems();

        // Reset just before the contact sync, so the summary counts only the rows of this run.
        g_oSyncCounters.Reset();
        if (!g_f_Sync_Contacts(*this, m_oOutlookRows, oOptions))
            return false;
        // Both closing lines pass false, so they are logged without the time of day in front.
        g_f_Sync_Log(g_f_Sync_Summary(g_oSyncCounters.m_oRows), false);
        g_f_Sync_Log(g_f_Sync_TotalLine(sSafeName), false);
        return true;
    }

    // Walks the local rows rather than the difference list, so Outlook gets the chosen rows in
    // local order, and a listed guid with no local row is not sent. The Outlook rows are indexed
    // by guid so that SendOne can tell an update from an add.
    bool Send(const CTcpDataTreeItem& oLocalRows, const CTcpDataTreeItem& oDiff) override
    {
        Log("Sync Local To Outlook");
        CvhRowIndex oOutlook;
        g_f_Sync_IndexByGuid(oOutlook, m_oOutlookRows);
        const std::vector<std::string> aGuids = g_f_Sync_Guids(oDiff);
        const std::unordered_set<std::string> oChosen(aGuids.begin(), aGuids.end());
        for (const CTcpDataTreeItem* p = oLocalRows.FindChild("Row"); p; p = p->FindNext("Row")) {
            const std::string sGuid = p->GetChildText("guid");
            if (oChosen.count(sGuid))
                SendOne(*p, oOutlook.Find(sGuid));
        }
        return true;
    }

private:
    // The local contacts' "outlook-id"s, to find the record of an item.
    void LoadLocal()
    {
        // Only records with a non-empty outlook-id enter the map. When two records share one entry
        // id, emplace keeps the guid of the first one met.
        g_f_Sync_ForEachLocalContact(
            [this](const CTcpDataTreeItem& oRow, const CTcpDataTreeItem& oTree) {
                const std::string sId = oTree.GetChildText("outlook-id");
                if (!sId.empty())
                    m_mGuidOfId.emplace(sId, oRow.GetChildText("guid"));
            });
    }

    void Connect()
    {
        try {
            // Wrapped by hand rather than through Step, because its message does not follow the
            // "Could not <step>" pattern.
            m_pOutlook = IvhOutlook::Connect();
        } catch (const CvhOutlookError&) {
            throw CStepFailed("Could not create Outlook object.");
        }
        m_pSession = Step("create MAPI", [&] { return m_pOutlook->Namespace("MAPI"); });
        m_pContacts =
            Step("GetDefaultFolder", [&] { return m_pSession->DefaultFolder(kOutlookContacts); });
        // Kept for SendOne, where ItemFromId needs the store id together with the entry id to open
        // an item.
        m_sStoreId = Step("StoreID", [&] { return m_pContacts->StoreId(); });
    }

    // The only refusal that is not turned into CStepFailed: it is logged and shown, and Run
    // returns false instead of throwing.
    bool CheckName()
    {
        std::string sName;
        try {
            sName = m_pContacts->Name();
        } catch (const CvhOutlookError&) {
            Log("Could not Name");
            g_f_ShowMessage("Could not Name");
            return false;
        }
        Log("Connect to Folder - '" + sName + "'");
        Log("Loading Contacts...");
        return true;
    }

    // Items keep their guid in a text user property. A folder definition of another type
    // is replaced; Outlook keeps one definition per name, so the old one goes first and is
    // put back when the new one cannot be made: the folder is never left without one.
    void CheckGuidProperty()
    {
        // The lambda returns early both when the folder has no definition of this name and when
        // the definition is already text. Only a definition of another type is replaced. A refused
        // find, delete or add all report as "Could not UserDefinedProperties".
        Step("UserDefinedProperties", [&] {
            int nType = 0;
            if (!m_pContacts->FindProperty(g_szOutlookGuidProperty, &nType) ||
                nType == kOutlookTextProperty)
                return;
            m_pContacts->DeleteProperty(g_szOutlookGuidProperty);
            try {
                m_pContacts->AddProperty(g_szOutlookGuidProperty, kOutlookTextProperty);
            } catch (const CvhOutlookError&) {
                // Puts the old type back, then rethrows so that Step reports the failure. If
                // putting it back is refused too, that error reaches Step instead.
                m_pContacts->AddProperty(g_szOutlookGuidProperty, nType);
                throw;
            }
        });
    }

    void ReadContacts()
    {
        m_oOutlookRows.SetName("OutlookItemRet");
        const int nCount = Step("ItemsCount", [&] { return m_pContacts->Count(); });
        g_f_Sync_Range(nCount);
        g_f_Sync_Pos(0);
        // One "now" for the whole read, so every item's time is checked against the same instant.
        const wxDateTime oNow = wxDateTime::Now();
        // The folder's items are taken at indexes 1 through nCount inclusive, matching the
        // progress positions reported after each one.
        for (int n = 1; n <= nCount; ++n) {
            std::unique_ptr<IvhOutlookItem> pItem =
                Step("Item", [&] { return m_pContacts->Item(n); });
            ReadContact(*pItem, oNow);
            g_f_Sync_Pos(n);
            g_f_Sync_Yield();
        }
    }

    void ReadContact(IvhOutlookItem& oItem, const wxDateTime& oNow)
    {
        const std::string sEntryId = Step("EntryID", [&] { return oItem.EntryId(); });
        const wxDateTime oModified =
            Step("LastModificationTime", [&] { return oItem.GetDate("LastModificationTime"); });
        // A modification later than the moment the read began is treated as a zone error. vhExStd
        // is not a CvhOutlookError, so it passes both Step and g_f_Outlook_Sync and reaches the
        // caller.
        if (oModified.IsValid() && oModified > oNow)
            throw vhExStd("Incorrect timezone in Outlook options");
        const wxDateTime oCreated =
            Step("CreationTime", [&] { return oItem.GetDate("CreationTime"); });

        CTcpDataTreeItem* pRow = m_oOutlookRows.AddChild("Row");
        CTcpDataTreeItem* pTree = pRow->AddChild("row_data_tree");
        std::string sHeader = Step("FullName", [&] { return oItem.GetText("FullName"); });
        if (sHeader.empty())
            sHeader = "No Name";
        pTree->SetChildText("row_header", sHeader);
        for (const SMapped& m : kMapping)
            pTree->SetChildText(m.szField,
                                Step(m.szOutlook, [&] { return oItem.GetText(m.szOutlook); }));
        // Outlook's "no date" lies far in the future.
        const wxDateTime oBirthday = Step("Birthday", [&] { return oItem.GetDate("Birthday"); });
        // Only a valid birthday before now is kept, as a date without a time. Invalid dates and
        // far-future ones give an empty field.
        pTree->SetChildText("birthday", oBirthday.IsValid() && oBirthday < oNow
                                            ? std::string(oBirthday.Format("%Y-%m-%d").utf8_str())
                                            : std::string());
        ReadPicture(oItem, pTree);
        // Stored in the row's tree, which is the field LoadLocal reads from local records to map
        // an entry id to its guid.
        pTree->SetChildText("outlook-id", sEntryId);
        // Every contact read here is given both the sync category key and the Outlook category
        // key.
        CTcpDataTreeItem* pCats = pTree->AddChild("categorys");
        pCats->AddChild(g_szCategorySyncKey);
        pCats->AddChild(g_szCategoryOutlookKey);

        // The record that holds the entry id; else the one the item names (a contact this
        // safe sent, whose record has not heard of its entry id yet); else a new one.
        std::string sGuid = GuidOfId(sEntryId);
        if (sGuid.empty()) {
            std::string sValue;
            if (Step("UserProperties",
                     [&] { return oItem.FindUserProperty(g_szOutlookGuidProperty, &sValue); }))
                sGuid = sValue;
        }
        if (sGuid.empty())
            sGuid = MakeGuid();
        pRow->SetChildText("guid", sGuid);
        pRow->SetChildText("row_type_name", "Contact");
        pRow->SetChildText("row_header", sHeader);
        pRow->SetChildText("last_update", Stamp(oModified));
        // When the creation time is invalid, the modification stamp serves as row_created as well.
        pRow->SetChildText("row_created", oCreated.IsValid() ? Stamp(oCreated) : Stamp(oModified));
        pRow->SetChildText("is_deleted", "0");
        pRow->SetChildText("sha1", "1");
    }

    void ReadPicture(IvhOutlookItem& oItem, CTcpDataTreeItem* pTree)
    {
        if (!Step("HasPicture", [&] { return oItem.HasPicture(); }))
            return;
        const int nCount = Step("Attachments", [&] { return oItem.AttachmentCount(); });
        // Only the first attachment whose display name passes IsPictureName is saved as "photo";
        // the method then returns without looking at the rest.
        for (int n = 1; n <= nCount; ++n) {
            if (!IsPictureName(Step("DisplayName", [&] { return oItem.AttachmentName(n); })))
                continue;
            // Scoped to this one match, so the file goes away whether the method returns or a Step
            // throws.
            CvhTmpFile oFile("out-", ".jpg");
            Step("SaveAsFile", [&] { oItem.SaveAttachment(n, oFile.Path()); });
            const std::string sBytes = oFile.Read();
            pTree->SetChildBinary("photo", static_cast<int>(sBytes.size()), sBytes.data());
            return;
        }
    }

    // Contacts in Deleted Items that belong to records arrive deleted. Anything else
    // there (mail, say, or contacts this safe never had) is passed over.
    void ReadDeletedItems()
    {
        std::unique_ptr<IvhOutlookFolder> pDeleted = Step(
            "GetDefaultFolder", [&] { return m_pSession->DefaultFolder(kOutlookDeletedItems); });
        const int nCount = Step("ItemsCount", [&] { return pDeleted->Count(); });
        for (int n = 1; n <= nCount; ++n) {
            std::unique_ptr<IvhOutlookItem> pItem = Step("Item", [&] { return pDeleted->Item(n); });
            const std::string sEntryId = Step("EntryID", [&] { return pItem->EntryId(); });
            // Every entry id found in Deleted Items is remembered, whether or not it matches a
            // record, so that later writes can tell an item is already there.
            m_oDeletedIds.insert(sEntryId);
            std::string sGuid;
            // Here the item's own guid property is tried first and the entry-id map second, the
            // reverse of ReadContact's order.
            if (!Step("UserProperties",
                      [&] { return pItem->FindUserProperty(g_szOutlookGuidProperty, &sGuid); }))
                sGuid = GuidOfId(sEntryId);
            // Items with neither a guid property nor a known entry id are logged and left out of
            // the row set.
            if (sGuid.empty()) {
                Log("not foun from local outlook-id '" + sEntryId + "'");
                continue;
            }
            // A deleted row carries only guid, sha1, stamp, header, the deletion flag and its
            // entry id inside row_data_tree; it has no mapped fields and no row_created.
            CTcpDataTreeItem* pRow = m_oOutlookRows.AddChild("Row");
            pRow->SetChildText("guid", sGuid);
            pRow->SetChildText("sha1", "1");
            pRow->SetChildText("last_update", Stamp(Step("LastModificationTime", [&] {
                                   return pItem->GetDate("LastModificationTime");
                               })));
            pRow->SetChildText("row_header",
                               Step("FullName", [&] { return pItem->GetText("FullName"); }));
            pRow->SetChildText("is_deleted", "1");
            pRow->AddChild("row_data_tree")->SetChildText("outlook-id", sEntryId);
        }
    }

    std::string GuidOfId(const std::string& sEntryId) const
    {
        auto it = m_mGuidOfId.find(sEntryId);
        return it == m_mGuidOfId.end() ? std::string() : it->second;
    }

    // pOutlook is the Outlook row of the same guid from Send's index, or null. With one, the item
    // is opened by the entry id that row recorded and counted as an update. Without one, a live
    // record gets a new contact counted as an add, and a deleted record is not sent.
    void SendOne(const CTcpDataTreeItem& oLocal, const CTcpDataTreeItem* pOutlook)
    {
        // A record whose fields cannot be read would empty its contact: it stays out.
        CTcpDataTreeItem oRow;
        // The row is copied because UnpackChild changes the row it works on, and oLocal is const.
        oRow.CopyFrom(&oLocal);
        if (!oRow.UnpackChild("row_data", "row_data_tree")) {
            Log("Cannot read record '" + oLocal.GetChildText("guid") + "'");
            return;
        }
        const bool bDeleted = oLocal.GetChildText("is_deleted") != "0";
        std::unique_ptr<IvhOutlookItem> pItem;
        if (pOutlook) {
            const std::string sId =
                pOutlook->FindChild("row_data_tree")
                    ? pOutlook->FindChild("row_data_tree")->GetChildText("outlook-id")
                    : std::string();
            pItem = Step("GetItemFromID", [&] { return m_pSession->ItemFromId(sId, m_sStoreId); });
            // The same arguments SaveOne uses: false for a write outside the open safe, then
            // whether the row already existed there.
            g_oSyncCounters.m_oRows.Count(false, true);
        } else if (!bDeleted) {
            Log("Add item - '" + oLocal.GetChildText("row_header") + "'");
            pItem = Step("Add", [&] { return m_pContacts->Add(); });
            g_oSyncCounters.m_oRows.Count(false, false);
        }
        // Reached for a deleted record that Outlook never had: there is nothing to open or delete.
        if (!pItem)
            return;
        const std::string sFullName = Step("FullName", [&] { return pItem->GetText("FullName"); });
        if (bDeleted) {
            Log("Del item - '" + sFullName + "'");
            // One that is in Deleted Items already stays there.
            if (!m_oDeletedIds.count(Step("EntryID", [&] { return pItem->EntryId(); })))
                Step("Delete", [&] { pItem->Delete(); });
            return;
        }
        Log("Save item - '" + sFullName + "'");
        WriteRecord(oRow, *pItem);
    }

    // oRow: the record's row with its fields unpacked.
    void WriteRecord(const CTcpDataTreeItem& oRow, IvhOutlookItem& oItem)
    {
        const CTcpDataTreeItem* pTree = oRow.FindChild("row_data_tree");
        auto field = [pTree](const char* sz) { return pTree->GetChildText(sz); };

        // The record's row_header becomes FullName, the reverse of ReadContact.
        Step("FullName", [&] { oItem.SetText("FullName", field("row_header")); });
        for (const SMapped& m : kMapping)
            Step(m.szOutlook, [&] { oItem.SetText(m.szOutlook, field(m.szField)); });
        wxDateTime oBirthday;
        // An empty or unparsable birthday is reset and written as an invalid date.
        if (!oBirthday.ParseISODate(wxString::FromUTF8(field("birthday"))))
            oBirthday = wxDateTime();
        Step("Birthday", [&] { oItem.SetDate("Birthday", oBirthday); });

        const CTcpDataTreeItem* pPhoto = pTree->FindChild("photo");
        const bool bPhoto = pPhoto && pPhoto->GetDataLen() > 0;
        // Any current picture is removed first. A record without a photo therefore clears
        // Outlook's picture, and one with a photo replaces it rather than adding a second one.
        if (Step("HasPicture", [&] { return oItem.HasPicture(); }))
            Step("RemovePicture", [&] { oItem.RemovePicture(); });
        if (bPhoto) {
            CvhTmpFile oFile("pic-", ".jpeg");
            oFile.Write(std::string(pPhoto->GetData(), static_cast<size_t>(pPhoto->GetDataLen())));
            Step("AddPicture", [&] { oItem.AddPicture(oFile.Path()); });
        }
        // The guid goes onto the item, so that the next ReadContact can find the record even
        // before the record stores this item's entry id.
        Step("UserProperties",
             [&] { oItem.SetUserProperty(g_szOutlookGuidProperty, oRow.GetChildText("guid")); });
        Step("Save", [&] { oItem.Save(); });
        // The entry id is read after Save. An item found in Deleted Items is moved back into the
        // contacts folder, because its record is alive again.
        if (m_oDeletedIds.count(Step("EntryID", [&] { return oItem.EntryId(); })))
            Step("Move", [&] { oItem.Move(*m_pContacts); });
    }

    std::unique_ptr<IvhOutlook> m_pOutlook;
    std::unique_ptr<IvhOutlookSession> m_pSession;
    std::unique_ptr<IvhOutlookFolder> m_pContacts;
    std::string m_sStoreId;
    CTcpDataTreeItem m_oOutlookRows;
    // The entry ids of everything in Deleted Items, filled by ReadDeletedItems.
    std::unordered_set<std::string> m_oDeletedIds;
    // Maps an entry id to its record's guid; filled by LoadLocal.
    std::unordered_map<std::string, std::string> m_mGuidOfId;
};
}  // namespace

bool g_f_Outlook_Sync(const CvhContactSyncOptions& oOptions, const std::string& sSafeName)
{
    // The automation objects go with the run, before its verdict is logged.
    auto pRun = std::make_unique<COutlookRun>();
    try {
        return pRun->Run(oOptions, sSafeName);
    } catch (const CStepFailed& e) {
        Log(e.what());
        return false;
    }
}
