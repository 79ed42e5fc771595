#pragma once
// Outlook's contacts as the Outlook sync reaches them: the application, its "MAPI"
// namespace, the default folders, their items and the items' properties, user
// properties and pictures. Only the operations the sync needs are here.
//
// Outlook lives on Windows only; elsewhere connecting fails (vhOutlookNone.cpp). Tests
// install a fake that keeps everything in memory (vhOutlookFake.h).
//
// Every operation raises CvhOutlookError when Outlook refuses it; the sync turns that into
// the log line of the step. Objects stay valid for one run on the thread that made them.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <wx/datetime.h>

class CvhOutlookError : public std::runtime_error {
public:
    explicit CvhOutlookError(const std::string& sText) : std::runtime_error(sText) {}
};

// Outlook's numbers of the two default folders the sync uses.
enum EvhOutlookFolder { kOutlookDeletedItems = 3, kOutlookContacts = 10 };
// The type number of a text user property.
enum { kOutlookTextProperty = 1 };

class IvhOutlookFolder;

// One contact item.
class IvhOutlookItem {
public:
    virtual ~IvhOutlookItem() = default;

    virtual std::string EntryId() = 0;
    // A text property by its Outlook name ("FullName", "Email1Address", "Body" ...).
    virtual std::string GetText(const std::string& sName) = 0;
    virtual void SetText(const std::string& sName, const std::string& sValue) = 0;
    // A date property ("LastModificationTime", "CreationTime", "Birthday") in local time.
    // Outlook's own mark for "no date" is a day in the year 4501.
    virtual wxDateTime GetDate(const std::string& sName) = 0;
    // An invalid date clears it (Outlook's "no date").
    virtual void SetDate(const std::string& sName, const wxDateTime& oDate) = 0;

    virtual bool HasPicture() = 0;
    // The attachments, counted from 1: their display names, and one saved into a file.
    virtual int AttachmentCount() = 0;
    virtual std::string AttachmentName(int n) = 0;
    virtual void SaveAttachment(int n, const std::string& sPath) = 0;
    // The contact picture from an image file, or none.
    virtual void AddPicture(const std::string& sPath) = 0;
    virtual void RemovePicture() = 0;

    // The item's text user property; false when it has none of that name.
    virtual bool FindUserProperty(const std::string& sName, std::string* pValue) = 0;
    // Sets the user property, adding it first (text type, shown in the folder) when the
    // item has none of that name.
    virtual void SetUserProperty(const std::string& sName, const std::string& sValue) = 0;

    virtual void Save() = 0;
    // Outlook moves a deleted contact into Deleted Items; one deleted there is gone.
    virtual void Delete() = 0;
    virtual void Move(IvhOutlookFolder& oFolder) = 0;
};

// A folder with its items and the user property definitions shown in it.
class IvhOutlookFolder {
public:
    virtual ~IvhOutlookFolder() = default;

    virtual std::string StoreId() = 0;
    virtual std::string Name() = 0;
    // The item count and the items, counted from 1.
    virtual int Count() = 0;
    virtual std::unique_ptr<IvhOutlookItem> Item(int n) = 0;
    // A new, unsaved contact in the folder.
    virtual std::unique_ptr<IvhOutlookItem> Add() = 0;

    // The folder's definition of a user property: its type number; false when none.
    virtual bool FindProperty(const std::string& sName, int* pType) = 0;
    // Outlook keeps one definition per name: adding a name that is defined fails.
    virtual void AddProperty(const std::string& sName, int nType) = 0;
    virtual void DeleteProperty(const std::string& sName) = 0;
};

// The "MAPI" namespace.
class IvhOutlookSession {
public:
    virtual ~IvhOutlookSession() = default;
    virtual std::unique_ptr<IvhOutlookFolder> DefaultFolder(EvhOutlookFolder eFolder) = 0;
    // The item of that entry id in the store, wherever its folder.
    virtual std::unique_ptr<IvhOutlookItem> ItemFromId(const std::string& sEntryId,
                                                       const std::string& sStoreId) = 0;
};

// The running Outlook ("Outlook.Application").
class IvhOutlook {
public:
    virtual ~IvhOutlook() = default;
    // GetNamespace: the sync asks for "MAPI".
    virtual std::unique_ptr<IvhOutlookSession> Namespace(const std::string& sName) = 0;

    // Attaches to the running Outlook or starts it. Raises CvhOutlookError when there is
    // none (always on systems other than Windows).
    static std::unique_ptr<IvhOutlook> Connect();
    // Makes Connect answer with the factory (tests install a fake); empty goes back to
    // the system's Outlook.
    static void Install(std::function<std::unique_ptr<IvhOutlook>()> fnConnect);
};
