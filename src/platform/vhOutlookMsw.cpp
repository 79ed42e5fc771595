// The system's Outlook on Windows: late-bound automation calls by name through the
// toolkit's automation object. Each call that Outlook refuses raises CvhOutlookError with
// the name of the call; nothing else is decided here.
#ifdef _WIN32
#include <wx/msw/ole/automtn.h>

#include "platform/vhOutlook.h"

namespace {
using Auto = std::unique_ptr<wxAutomationObject>;

// Outlook takes and returns wide strings while the rest of the program passes UTF-8, so every name
// and value crosses through this pair.
wxString Wide(const std::string& s)
{
    return wxString::FromUTF8(s);
}

std::string Utf8(const wxString& s)
{
    // The length comes from the buffer rather than a terminator, so the whole converted text is
    // kept.
    const wxScopedCharBuffer b = s.utf8_str();
    return std::string(b.data(), b.length());
}

// Invokes a method by name, handing nArgs and pArgs over as they are. A refusal raises
// CvhOutlookError carrying the method's name, which is how callers learn which step failed.
wxVariant Call(wxAutomationObject& o, const wxString& sName, int nArgs = 0,
               const wxVariant* pArgs = nullptr)
{
    wxVariant v;
    if (!o.Invoke(sName, DISPATCH_METHOD, v, nArgs, pArgs))
        throw CvhOutlookError(Utf8(sName));
    return v;
}

// A property that comes back as a null variant is treated as refused, the same as a failed call,
// so a read never yields an empty variant.
wxVariant Get(wxAutomationObject& o, const wxString& sName)
{
    wxVariant v = o.GetProperty(sName);
    if (v.IsNull())
        throw CvhOutlookError(Utf8(sName));
    return v;
}

void Put(wxAutomationObject& o, const wxString& sName, const wxVariant& v)
{
    if (!o.PutProperty(sName, v))
        throw CvhOutlookError(Utf8(sName));
}

// An object property or the object a method returns.
Auto Object(wxAutomationObject& o, const wxString& sName, int nArgs = 0,
            const wxVariant* pArgs = nullptr, bool bMethod = false)
{
    // Both branches also require a non-null dispatch pointer: a call can succeed yet hand back no
    // object, and that is raised here. With bMethod the arguments go along; without it they are
    // ignored and sName is read as a plain property.
    auto p = std::make_unique<wxAutomationObject>();
    const bool bOk = bMethod ? o.GetObject(*p, sName, nArgs, pArgs) && p->GetDispatchPtr()
                             : o.GetObject(*p, sName) && p->GetDispatchPtr();
    if (!bOk)
        throw CvhOutlookError(Utf8(sName));
    return p;
}

class MswFolder;

// Wraps one Outlook item by its automation object. Each member asks Outlook afresh, so nothing is
// cached between calls and every refusal surfaces as CvhOutlookError.
class MswItem : public IvhOutlookItem {
public:
    explicit MswItem(Auto p) : m_p(std::move(p)) {}
    wxAutomationObject& Dispatch() { return *m_p; }

    std::string EntryId() override { return Utf8(Get(*m_p, "EntryID").GetString()); }
    std::string GetText(const std::string& sName) override
    {
        return Utf8(Get(*m_p, Wide(sName)).GetString());
    }
    void SetText(const std::string& sName, const std::string& sValue) override
    {
        Put(*m_p, Wide(sName), wxVariant(Wide(sValue)));
    }
    wxDateTime GetDate(const std::string& sName) override
    {
        return Get(*m_p, Wide(sName)).GetDateTime();
    }
    void SetDate(const std::string& sName, const wxDateTime& oDate) override
    {
        // Outlook's "no date".
        Put(*m_p, Wide(sName),
            wxVariant(oDate.IsValid() ? oDate : wxDateTime(1, wxDateTime::Jan, 4501)));
    }
    bool HasPicture() override { return Get(*m_p, "HasPicture").GetBool(); }
    // The Attachments collection is fetched anew on each call, and its Count is narrowed from long
    // to int.
    int AttachmentCount() override
    {
        Auto a = Object(*m_p, "Attachments");
        return static_cast<int>(Get(*a, "Count").GetLong());
    }
    std::string AttachmentName(int n) override
    {
        Auto a = Attachment(n);
        return Utf8(Get(*a, "DisplayName").GetString());
    }
    void SaveAttachment(int n, const std::string& sPath) override
    {
        Auto a = Attachment(n);
        const wxVariant arg(Wide(sPath));
        Call(*a, "SaveAsFile", 1, &arg);
    }
    void AddPicture(const std::string& sPath) override
    {
        const wxVariant arg(Wide(sPath));
        Call(*m_p, "AddPicture", 1, &arg);
    }
    void RemovePicture() override { Call(*m_p, "RemovePicture"); }
    // A name Outlook cannot find yields no object and the answer false, with *pValue left as it
    // was. Only a found property's Value is read, as text.
    bool FindUserProperty(const std::string& sName, std::string* pValue) override
    {
        Auto props = Object(*m_p, "UserProperties");
        const wxVariant arg(Wide(sName));
        wxAutomationObject prop;
        if (!props->GetObject(prop, "Find", 1, &arg) || !prop.GetDispatchPtr())
            return false;
        *pValue = Utf8(Get(prop, "Value").GetString());
        return true;
    }
    void SetUserProperty(const std::string& sName, const std::string& sValue) override
    {
        Auto props = Object(*m_p, "UserProperties");
        const wxVariant find(Wide(sName));
        wxAutomationObject prop;
        // Find-or-add: when the item has no such property yet, one is created before its value is
        // set.
        if (!props->GetObject(prop, "Find", 1, &find) || !prop.GetDispatchPtr()) {
            // Text type, and shown in the folder.
            const wxVariant args[] = {wxVariant(Wide(sName)), wxVariant(long(kOutlookTextProperty)),
                                      wxVariant(true)};
            // Named "UserProperties.Add" so that a failure here can be told apart from the
            // folder's "Add".
            if (!props->GetObject(prop, "Add", 3, args) || !prop.GetDispatchPtr())
                throw CvhOutlookError("UserProperties.Add");
        }
        // The value is set on this item object only; Save is a separate call.
        Put(prop, "Value", wxVariant(Wide(sValue)));
    }
    void Save() override { Call(*m_p, "Save"); }
    void Delete() override { Call(*m_p, "Delete"); }
    void Move(IvhOutlookFolder& oFolder) override;

private:
    // n is passed to the collection's Item unchanged, so it follows Outlook's own numbering of
    // attachments.
    Auto Attachment(int n)
    {
        Auto a = Object(*m_p, "Attachments");
        const wxVariant arg(long(n));
        return Object(*a, "Item", 1, &arg, true);
    }
    Auto m_p;
};

class MswFolder : public IvhOutlookFolder {
public:
    explicit MswFolder(Auto p) : m_p(std::move(p)) {}
    wxAutomationObject& Dispatch() { return *m_p; }

    std::string StoreId() override { return Utf8(Get(*m_p, "StoreID").GetString()); }
    std::string Name() override { return Utf8(Get(*m_p, "Name").GetString()); }
    int Count() override
    {
        Auto items = Object(*m_p, "Items");
        return static_cast<int>(Get(*items, "Count").GetLong());
    }
    // As with the attachments, Items is fetched on every call and n is passed through unchanged.
    std::unique_ptr<IvhOutlookItem> Item(int n) override
    {
        Auto items = Object(*m_p, "Items");
        const wxVariant arg(long(n));
        return std::make_unique<MswItem>(Object(*items, "Item", 1, &arg, true));
    }
    std::unique_ptr<IvhOutlookItem> Add() override
    {
        Auto items = Object(*m_p, "Items");
        return std::make_unique<MswItem>(Object(*items, "Add", 0, nullptr, true));
    }
    // Returns false, leaving *pType untouched, when the folder has no definition by that name.
    bool FindProperty(const std::string& sName, int* pType) override
    {
        Auto defs = Object(*m_p, "UserDefinedProperties");
        const wxVariant arg(Wide(sName));
        wxAutomationObject def;
        if (!defs->GetObject(def, "Find", 1, &arg) || !def.GetDispatchPtr())
            return false;
        *pType = static_cast<int>(Get(def, "Type").GetLong());
        return true;
    }
    void AddProperty(const std::string& sName, int nType) override
    {
        Auto defs = Object(*m_p, "UserDefinedProperties");
        const wxVariant args[] = {wxVariant(Wide(sName)), wxVariant(long(nType))};
        Call(*defs, "Add", 2, args);
    }
    // Unlike FindProperty, a missing definition is not an answer here: Object raises
    // CvhOutlookError named "Find".
    void DeleteProperty(const std::string& sName) override
    {
        Auto defs = Object(*m_p, "UserDefinedProperties");
        const wxVariant arg(Wide(sName));
        Auto def = Object(*defs, "Find", 1, &arg, true);
        Call(*def, "Delete");
    }

private:
    Auto m_p;
};

// oFolder must be an MswFolder, since the static_cast does not check. Its raw dispatch pointer is
// passed to Outlook's Move as a void* variant.
void MswItem::Move(IvhOutlookFolder& oFolder)
{
    const wxVariant arg(
        static_cast<void*>(static_cast<MswFolder&>(oFolder).Dispatch().GetDispatchPtr()), "void*");
    Call(*m_p, "Move", 1, &arg);
}

class MswSession : public IvhOutlookSession {
public:
    explicit MswSession(Auto p) : m_p(std::move(p)) {}
    // The enum value is passed to Outlook as its folder number, as a long.
    std::unique_ptr<IvhOutlookFolder> DefaultFolder(EvhOutlookFolder eFolder) override
    {
        const wxVariant arg(long(eFolder));
        return std::make_unique<MswFolder>(Object(*m_p, "GetDefaultFolder", 1, &arg, true));
    }
    std::unique_ptr<IvhOutlookItem> ItemFromId(const std::string& sEntryId,
                                               const std::string& sStoreId) override
    {
        // Outlook is asked for the item by its entry id together with the id of the store holding
        // it. A refusal raises CvhOutlookError named "GetItemFromID".
        const wxVariant args[] = {wxVariant(Wide(sEntryId)), wxVariant(Wide(sStoreId))};
        return std::make_unique<MswItem>(Object(*m_p, "GetItemFromID", 2, args, true));
    }

private:
    Auto m_p;
};

class MswOutlook : public IvhOutlook {
public:
    explicit MswOutlook(Auto p) : m_p(std::move(p)) {}
    std::unique_ptr<IvhOutlookSession> Namespace(const std::string& sName) override
    {
        const wxVariant arg(Wide(sName));
        return std::make_unique<MswSession>(Object(*m_p, "GetNamespace", 1, &arg, true));
    }

private:
    Auto m_p;
};
}  // namespace

// Attaches to an Outlook that is already running and starts one only when none is. When both fail,
// it raises CvhOutlookError naming the application.
std::unique_ptr<IvhOutlook> g_f_OutlookSystemConnect()
{
    auto p = std::make_unique<wxAutomationObject>();
    if (!p->GetInstance("Outlook.Application") && !p->CreateInstance("Outlook.Application"))
        throw CvhOutlookError("Outlook.Application");
    return std::make_unique<MswOutlook>(std::move(p));
}
#endif
