#pragma once
// An Outlook for tests: the contacts and deleted-items folders with their items, entry
// ids, properties, user properties, pictures and modification times, all in memory.
// Any operation can be told to fail; every path handed to it for a picture is noted with
// the file's permissions at that moment.
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/vhOutlook.h"

class CvhOutlookFake {
public:
    struct Contact {
        std::string sEntryId;
        std::map<std::string, std::string> mText;
        std::map<std::string, wxDateTime> mDate;
        std::map<std::string, std::string> mUser;  // user properties
        // Attachments by display name and bytes; the picture is one named
        // "ContactPicture.jpg".
        std::vector<std::pair<std::string, std::string>> aAttachments;
        bool bSaved = false;

        bool HasPicture() const;
        std::string Picture() const;
        void SetPicture(const std::string& sBytes);
    };
    struct Folder {
        std::string sName;
        std::vector<std::shared_ptr<Contact>> aItems;
        std::map<std::string, int> mProperties;  // user property definitions: type by name
    };
    struct FileSeen {
        std::string sOperation;  // "SaveAsFile" or "AddPicture"
        std::filesystem::path oPath;
        std::filesystem::perms ePerms;
    };

    CvhOutlookFake();

    // Makes IvhOutlook::Connect hand out this fake until Uninstall (or the fake's end).
    void Install();
    static void Uninstall();
    ~CvhOutlookFake();

    // A saved contact in the folder, with a new entry id, created and modified an hour ago.
    Contact& Put(EvhOutlookFolder eFolder, const std::string& sFullName);
    Folder& GetFolder(EvhOutlookFolder eFolder);
    // The contact with the entry id and the folder holding it; null when there is none.
    Contact* Find(const std::string& sEntryId, EvhOutlookFolder* pFolder = nullptr);

    // Names of operations that raise: "Connect", "Namespace", "DefaultFolder", "StoreID",
    // "Name", "ItemsCount", "Item", "Add", "UserDefinedProperties" (finding a definition),
    // "UserDefinedProperties.Add", "UserDefinedProperties.Delete", "GetItemFromID",
    // "EntryID", "Get", "Set", "SaveAsFile", "AddPicture", "RemovePicture",
    // "UserProperties", "Save", "Delete", "Move".
    std::set<std::string> m_aFail;
    // Operations that raise the next time only.
    std::set<std::string> m_aFailOnce;
    // Operations in the order they were asked for (the names above).
    std::vector<std::string> m_aCalls;
    std::vector<FileSeen> m_aFiles;
    std::string m_sStoreId = "store-1";

    // Raises CvhOutlookError when sOperation is to fail; notes the call.
    void Hit(const std::string& sOperation);
    std::string NewEntryId();

private:
    Folder m_oContacts;
    Folder m_oDeleted;
    int m_nNextId = 1;
};
