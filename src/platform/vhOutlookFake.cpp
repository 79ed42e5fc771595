/*
 * Keeps an in-memory Outlook with two folders, Contacts and Deleted Items, whose contacts are
 * shared records, so item views, folder lists and the session all edit the same data. FakeOutlook,
 * FakeSession, FakeFolder and FakeItem hold only a reference to the CvhOutlookFake and reach its
 * state through GetFolder and Find. Each operation first calls Hit, which logs the operation's
 * name in m_aCalls and raises CvhOutlookError when the test listed that name in m_aFail or
 * m_aFailOnce. Install routes IvhOutlook::Connect to this fake, which must outlive every view it
 * hands out.
 */
#include "platform/vhOutlookFake.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {
// Attachment name that marks the contact picture; HasPicture, Picture, SetPicture and
// RemovePicture all key on it.
const char* const kPictureName = "ContactPicture.jpg";

// The fake currently installed, so that a destructor uninstalls only itself and never a later
// installation.
CvhOutlookFake* s_pInstalled = nullptr;

// Reads the whole file as raw bytes; a file that cannot be opened raises just as an Outlook
// refusal would.
std::string ReadFile(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    if (!in)
        throw CvhOutlookError("cannot read " + sPath);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A view of one contact record; the shared pointer lets several views and a folder's list edit one
// contact.
class FakeItem : public IvhOutlookItem {
public:
    FakeItem(CvhOutlookFake& oFake, std::shared_ptr<CvhOutlookFake::Contact> pContact)
        : m_oFake(oFake), m_pContact(std::move(pContact))
    {
    }

    std::string EntryId() override
    {
        m_oFake.Hit("EntryID");
        return m_pContact->sEntryId;
    }
    std::string GetText(const std::string& sName) override
    {
        m_oFake.Hit("Get");
        // A missing text property reads as an empty string, not as an error.
        auto it = m_pContact->mText.find(sName);
        return it == m_pContact->mText.end() ? std::string() : it->second;
    }
    void SetText(const std::string& sName, const std::string& sValue) override
    {
        m_oFake.Hit("Set");
        m_pContact->mText[sName] = sValue;
    }
    wxDateTime GetDate(const std::string& sName) override
    {
        m_oFake.Hit("Get");
        auto it = m_pContact->mDate.find(sName);
        // Outlook answers "no date" with its own far-off day.
        return it == m_pContact->mDate.end() ? wxDateTime(1, wxDateTime::Jan, 4501) : it->second;
    }
    void SetDate(const std::string& sName, const wxDateTime& oDate) override
    {
        m_oFake.Hit("Set");
        // An invalid date removes the entry, so a later GetDate answers the 4501 mark again.
        if (oDate.IsValid())
            m_pContact->mDate[sName] = oDate;
        else
            m_pContact->mDate.erase(sName);
    }
    bool HasPicture() override
    {
        m_oFake.Hit("Get");
        return m_pContact->HasPicture();
    }
    int AttachmentCount() override
    {
        m_oFake.Hit("Get");
        return static_cast<int>(m_pContact->aAttachments.size());
    }
    std::string AttachmentName(int n) override
    {
        m_oFake.Hit("Get");
        return At(n).first;
    }
    void SaveAttachment(int n, const std::string& sPath) override
    {
        m_oFake.Hit("SaveAsFile");
        // The path and its permissions are recorded before the write, so a test sees the mode of
        // the file as it was handed over.
        Seen("SaveAsFile", sPath);
        // An existing file is truncated; a failed write shows up at flush and raises.
        std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
        out << At(n).second;
        if (!out.flush())
            throw CvhOutlookError("cannot write " + sPath);
    }
    void AddPicture(const std::string& sPath) override
    {
        m_oFake.Hit("AddPicture");
        Seen("AddPicture", sPath);
        // The bytes replace an existing picture attachment, or are appended as a new one.
        m_pContact->SetPicture(ReadFile(sPath));
    }
    void RemovePicture() override
    {
        m_oFake.Hit("RemovePicture");
        auto& a = m_pContact->aAttachments;
        // Removes every attachment carrying the picture name; with none, nothing changes and
        // nothing raises.
        a.erase(std::remove_if(a.begin(), a.end(),
                               [](const auto& p) { return p.first == kPictureName; }),
                a.end());
    }
    bool FindUserProperty(const std::string& sName, std::string* pValue) override
    {
        m_oFake.Hit("UserProperties");
        auto it = m_pContact->mUser.find(sName);
        if (it == m_pContact->mUser.end())
            return false;
        *pValue = it->second;
        return true;
    }
    void SetUserProperty(const std::string& sName, const std::string& sValue) override
    {
        m_oFake.Hit("UserProperties");
        // Adding the property to an item defines it in the folder too.
        std::map<std::string, int>& mDefs = m_oFake.GetFolder(kOutlookContacts).mProperties;
        auto it = mDefs.find(sName);
        if (it == mDefs.end())
            mDefs[sName] = kOutlookTextProperty;
        else if (it->second != kOutlookTextProperty && !m_pContact->mUser.count(sName))
            throw CvhOutlookError("the folder defines " + sName + " with another type");
        m_pContact->mUser[sName] = sValue;
    }
    void Save() override
    {
        m_oFake.Hit("Save");
        CvhOutlookFake::Contact& c = *m_pContact;
        // An empty entry id marks a contact from Add that was never saved. Its first Save gives it
        // an id and a creation time and files it in Contacts; later saves only move the
        // modification time.
        if (c.sEntryId.empty()) {
            c.sEntryId = m_oFake.NewEntryId();
            c.mDate["CreationTime"] = wxDateTime::Now();
            m_oFake.GetFolder(kOutlookContacts).aItems.push_back(m_pContact);
        }
        c.mDate["LastModificationTime"] = wxDateTime::Now();
        c.bSaved = true;
    }
    void Delete() override
    {
        m_oFake.Hit("Delete");
        EvhOutlookFolder eFrom;
        // Only a record found in one of the two folders can be deleted; one from Add that was
        // never saved raises.
        if (m_pContact->sEntryId.empty() || !m_oFake.Find(m_pContact->sEntryId, &eFrom))
            throw CvhOutlookError("no such item");
        // Deleting from Contacts moves the record to Deleted Items. Deleting there drops it from
        // both lists, so it lives on only while some view still holds its pointer.
        Take(eFrom);
        if (eFrom == kOutlookContacts)
            m_oFake.GetFolder(kOutlookDeletedItems).aItems.push_back(m_pContact);
    }
    void Move(IvhOutlookFolder& oFolder) override
    {
        m_oFake.Hit("Move");
        EvhOutlookFolder eFrom;
        if (m_pContact->sEntryId.empty() || !m_oFake.Find(m_pContact->sEntryId, &eFrom))
            throw CvhOutlookError("no such item");
        // The target is told by name: a folder named like Contacts means Contacts, and any other
        // name means Deleted Items.
        const EvhOutlookFolder eTo = oFolder.Name() == m_oFake.GetFolder(kOutlookContacts).sName
                                         ? kOutlookContacts
                                         : kOutlookDeletedItems;
        // Moving into the folder that already holds the item changes nothing, but the Move is
        // still logged.
        if (eTo == eFrom)
            return;
        Take(eFrom);
        m_oFake.GetFolder(eTo).aItems.push_back(m_pContact);
    }

private:
    // Turns Outlook's count from 1 into a vector position: n = 1 gives aAttachments[0], while 0 or
    // anything above the count raises.
    const std::pair<std::string, std::string>& At(int n)
    {
        if (n < 1 || n > static_cast<int>(m_pContact->aAttachments.size()))
            throw CvhOutlookError("no attachment " + std::to_string(n));
        return m_pContact->aAttachments[static_cast<size_t>(n - 1)];
    }
    void Seen(const char* szOperation, const std::string& sPath)
    {
        std::error_code ec;
        // A failed status lookup is ignored through ec; the permissions recorded are whatever that
        // lookup returned.
        m_oFake.m_aFiles.push_back(
            {szOperation, sPath, std::filesystem::status(sPath, ec).permissions()});
    }
    // Removes this record from the list by pointer identity, so another contact with equal fields
    // stays.
    void Take(EvhOutlookFolder eFrom)
    {
        auto& a = m_oFake.GetFolder(eFrom).aItems;
        a.erase(std::remove(a.begin(), a.end(), m_pContact), a.end());
    }

    CvhOutlookFake& m_oFake;
    std::shared_ptr<CvhOutlookFake::Contact> m_pContact;
};

// A view of one of the two folders, chosen by number; it holds no items and re-reads the fake's
// folder on every call.
class FakeFolder : public IvhOutlookFolder {
public:
    FakeFolder(CvhOutlookFake& oFake, EvhOutlookFolder eFolder) : m_oFake(oFake), m_eFolder(eFolder)
    {
    }
    std::string StoreId() override
    {
        m_oFake.Hit("StoreID");
        // Both folders answer with the one store id kept by the whole fake.
        return m_oFake.m_sStoreId;
    }
    std::string Name() override
    {
        m_oFake.Hit("Name");
        return Mine().sName;
    }
    int Count() override
    {
        m_oFake.Hit("ItemsCount");
        return static_cast<int>(Mine().aItems.size());
    }
    std::unique_ptr<IvhOutlookItem> Item(int n) override
    {
        m_oFake.Hit("Item");
        if (n < 1 || n > static_cast<int>(Mine().aItems.size()))
            throw CvhOutlookError("no item " + std::to_string(n));
        // The view shares the stored record, so edits through it show in the folder's list at
        // once.
        return std::make_unique<FakeItem>(m_oFake, Mine().aItems[static_cast<size_t>(n - 1)]);
    }
    std::unique_ptr<IvhOutlookItem> Add() override
    {
        m_oFake.Hit("Add");
        // The new contact belongs to no folder yet; its first Save puts it into Contacts, even
        // when Add was called on Deleted Items.
        return std::make_unique<FakeItem>(m_oFake, std::make_shared<CvhOutlookFake::Contact>());
    }
    bool FindProperty(const std::string& sName, int* pType) override
    {
        m_oFake.Hit("UserDefinedProperties");
        auto it = Mine().mProperties.find(sName);
        if (it == Mine().mProperties.end())
            return false;
        *pType = it->second;
        return true;
    }
    void AddProperty(const std::string& sName, int nType) override
    {
        m_oFake.Hit("UserDefinedProperties.Add");
        // emplace keeps an existing definition untouched and reports false, which becomes the
        // refusal for a name already defined.
        if (!Mine().mProperties.emplace(sName, nType).second)
            throw CvhOutlookError(sName + " is defined already");
    }
    void DeleteProperty(const std::string& sName) override
    {
        m_oFake.Hit("UserDefinedProperties.Delete");
        // Deleting an unknown name changes nothing and does not raise; items keep their user
        // property values.
        Mine().mProperties.erase(sName);
    }

private:
    CvhOutlookFake::Folder& Mine() { return m_oFake.GetFolder(m_eFolder); }

    CvhOutlookFake& m_oFake;
    EvhOutlookFolder m_eFolder;
};

class FakeSession : public IvhOutlookSession {
public:
    explicit FakeSession(CvhOutlookFake& oFake) : m_oFake(oFake) {}
    std::unique_ptr<IvhOutlookFolder> DefaultFolder(EvhOutlookFolder eFolder) override
    {
        m_oFake.Hit("DefaultFolder");
        // The folder view is made on every call, and any number other than kOutlookContacts lands
        // on Deleted Items.
        return std::make_unique<FakeFolder>(m_oFake, eFolder);
    }
    std::unique_ptr<IvhOutlookItem> ItemFromId(const std::string& sEntryId,
                                               const std::string& sStoreId) override
    {
        m_oFake.Hit("GetItemFromID");
        EvhOutlookFolder eFolder;
        // A wrong store id or an unknown entry id raises; Find searches both folders.
        if (sStoreId != m_oFake.m_sStoreId || !m_oFake.Find(sEntryId, &eFolder))
            throw CvhOutlookError("no item " + sEntryId);
        // Find has named the folder; this loop fetches the shared pointer so the view edits the
        // stored record.
        for (const auto& p : m_oFake.GetFolder(eFolder).aItems)
            if (p->sEntryId == sEntryId)
                return std::make_unique<FakeItem>(m_oFake, p);
        throw CvhOutlookError("no item " + sEntryId);
    }

private:
    CvhOutlookFake& m_oFake;
};

class FakeOutlook : public IvhOutlook {
public:
    explicit FakeOutlook(CvhOutlookFake& oFake) : m_oFake(oFake) {}
    std::unique_ptr<IvhOutlookSession> Namespace(const std::string& sName) override
    {
        m_oFake.Hit("Namespace");
        // Only the "MAPI" namespace exists; any other name raises.
        if (sName != "MAPI")
            throw CvhOutlookError("no namespace " + sName);
        return std::make_unique<FakeSession>(m_oFake);
    }

private:
    CvhOutlookFake& m_oFake;
};
}  // namespace

bool CvhOutlookFake::Contact::HasPicture() const
{
    // A picture is present when any attachment carries the picture name.
    return std::any_of(aAttachments.begin(), aAttachments.end(),
                       [](const auto& p) { return p.first == kPictureName; });
}

std::string CvhOutlookFake::Contact::Picture() const
{
    // Returns the bytes of the first picture attachment, or an empty string when there is none.
    for (const auto& p : aAttachments)
        if (p.first == kPictureName)
            return p.second;
    return std::string();
}

void CvhOutlookFake::Contact::SetPicture(const std::string& sBytes)
{
    // Overwrites the first picture attachment in place, keeping its position, and appends one only
    // when none exists.
    for (auto& p : aAttachments)
        if (p.first == kPictureName) {
            p.second = sBytes;
            return;
        }
    aAttachments.emplace_back(kPictureName, sBytes);
}

CvhOutlookFake::CvhOutlookFake()
{
    // Move tells the folders apart by these names, so they must differ.
    m_oContacts.sName = "Contacts";
    m_oDeleted.sName = "Deleted Items";
}

CvhOutlookFake::~CvhOutlookFake()
{
    // Uninstalls only when this fake is the installed one, so destroying an older fake leaves a
    // newer installation in place.
    if (s_pInstalled == this)
        Uninstall();
}

void CvhOutlookFake::Install()
{
    s_pInstalled = this;
    // The factory captures this fake, so the fake must stay alive or be uninstalled before Connect
    // runs again. Each Connect is logged as "Connect" and can be made to fail like any other
    // operation.
    IvhOutlook::Install([this]() -> std::unique_ptr<IvhOutlook> {
        Hit("Connect");
        return std::make_unique<FakeOutlook>(*this);
    });
}

void CvhOutlookFake::Uninstall()
{
    s_pInstalled = nullptr;
    // An empty factory sends Connect back to the system's Outlook.
    IvhOutlook::Install(nullptr);
}

// Seeds a saved contact straight into a folder without logging a call. Its times lie an hour back,
// so a later Save visibly moves LastModificationTime forward.
CvhOutlookFake::Contact& CvhOutlookFake::Put(EvhOutlookFolder eFolder, const std::string& sFullName)
{
    auto p = std::make_shared<Contact>();
    p->sEntryId = NewEntryId();
    p->mText["FullName"] = sFullName;
    const wxDateTime oHourAgo = wxDateTime::Now() - wxTimeSpan::Hour();
    p->mDate["CreationTime"] = oHourAgo;
    p->mDate["LastModificationTime"] = oHourAgo;
    p->bSaved = true;
    GetFolder(eFolder).aItems.push_back(p);
    return *p;
}

CvhOutlookFake::Folder& CvhOutlookFake::GetFolder(EvhOutlookFolder eFolder)
{
    // Any value other than kOutlookContacts selects Deleted Items.
    return eFolder == kOutlookContacts ? m_oContacts : m_oDeleted;
}

CvhOutlookFake::Contact* CvhOutlookFake::Find(const std::string& sEntryId,
                                              EvhOutlookFolder* pFolder)
{
    // Searches Contacts first, then Deleted Items; the first record with the id wins, and pFolder
    // may be null.
    for (EvhOutlookFolder e : {kOutlookContacts, kOutlookDeletedItems})
        for (const auto& p : GetFolder(e).aItems)
            if (p->sEntryId == sEntryId) {
                if (pFolder)
                    *pFolder = e;
                return p.get();
            }
    return nullptr;
}

void CvhOutlookFake::Hit(const std::string& sOperation)
{
    m_aCalls.push_back(sOperation);
    // A name in m_aFail fails every time, while one in m_aFailOnce is erased on its first hit, so
    // only that call fails. The call is logged before the check, so failed calls appear in
    // m_aCalls too.
    if (m_aFail.count(sOperation) || m_aFailOnce.erase(sOperation))
        throw CvhOutlookError(sOperation + " failed");
}

std::string CvhOutlookFake::NewEntryId()
{
    // Builds the id from "00000000EID" and the counter, which then moves on; with m_nNextId at 7
    // the id is "00000000EID7" and the next one ends in 8.
    return "00000000EID" + std::to_string(m_nNextId++);
}
