#include "ui/vhSecretClipboard.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/timer.h>

#include <algorithm>
#include <string>

#include "platform/vhOsProcess.h"
#include "store/vhGlobals.h"

namespace {
const char* const s_szHintFormat = "x-kde-passwordManagerHint";

class CClearTimer : public wxTimer {
public:
    void Notify() override { vhClearCopiedSecret(); }
};

struct SState {
    // What we put on the clipboard, while it is ours to clear: text as UTF-8, or the bytes
    // of the format oFormat.
    std::string sCopied;
    bool bText = true;
    wxDataFormat oFormat;
    long nOverride = -1;
    CClearTimer* pTimer = nullptr;
};

SState& State()
{
    static SState s;
    return s;
}

// True when the clipboard holds what is remembered in s.
bool ClipboardHolds(const SState& s)
{
    wxClipboardLocker oLock;
    if (!oLock)
        return false;
    if (s.bText) {
        wxTextDataObject oText;
        if (!wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || !wxTheClipboard->GetData(oText))
            return false;
        wxString sText = oText.GetText();
        std::string sUtf8 = sText.ToStdString(wxConvUTF8);
        const bool bSame = sUtf8 == s.sCopied;
        g_f_OsWipe(sText);
        g_f_OsWipe(sUtf8);
        return bSame;
    }
    wxCustomDataObject oData(s.oFormat);
    if (!wxTheClipboard->IsSupported(s.oFormat) || !wxTheClipboard->GetData(oData))
        return false;
    return oData.GetSize() == s.sCopied.size() &&
           std::equal(s.sCopied.begin(), s.sCopied.end(),
                      static_cast<const char*>(oData.GetData()));
}

// Puts pData on the clipboard with the secret hint; false (pData deleted) when the
// clipboard cannot be opened or taken.
bool PutWithHint(wxDataObjectSimple* pData)
{
    wxClipboardLocker oLock;
    if (!oLock) {
        delete pData;
        return false;
    }
    auto* pBoth = new wxDataObjectComposite;
    pBoth->Add(pData, true);
    auto* pHint = new wxCustomDataObject(wxDataFormat(s_szHintFormat));
    pHint->SetData(6, "secret");
    pBoth->Add(pHint);
    return wxTheClipboard->SetData(pBoth);
}

// Remembers what was put on the clipboard (taking sCopied's contents) and starts the time
// after which it goes.
void Remember(std::string& sCopied, bool bText, const wxDataFormat& oFormat)
{
    SState& s = State();
    g_f_OsWipe(s.sCopied);
    s.sCopied.swap(sCopied);
    s.bText = bText;
    s.oFormat = oFormat;
    if (s.pTimer)
        s.pTimer->Stop();
    const long nAfter = vhGetSecretClearAfter();
    if (nAfter > 0) {
        // Made on first use and kept: the program has one clipboard.
        if (!s.pTimer)
            s.pTimer = new CClearTimer;
        s.pTimer->StartOnce(static_cast<int>(nAfter));
    }
}
}  // namespace

bool vhCopySecret(const wxString& sValue)
{
    if (!PutWithHint(new wxTextDataObject(sValue)))
        return false;
    std::string sUtf8 = sValue.ToStdString(wxConvUTF8);
    Remember(sUtf8, true, wxDataFormat(wxDF_UNICODETEXT));
    return true;
}

bool vhCopySecretData(const wxDataFormat& oFormat, const void* pData, size_t nSize)
{
    auto* pCustom = new wxCustomDataObject(oFormat);
    pCustom->SetData(nSize, pData);
    if (!PutWithHint(pCustom))
        return false;
    std::string sBytes(static_cast<const char*>(pData), nSize);
    Remember(sBytes, false, oFormat);
    return true;
}

void vhClearCopiedSecret(bool bSafeClosing)
{
    SState& s = State();
    if (bSafeClosing && !s.bText)
        return;
    if (s.pTimer)
        s.pTimer->Stop();
    if (s.sCopied.empty())
        return;
    if (ClipboardHolds(s)) {
        wxClipboardLocker oLock;
        if (!!oLock)
            wxTheClipboard->Clear();
    }
    g_f_OsWipe(s.sCopied);
}

void vhSetSecretClearAfter(long nMilliseconds)
{
    State().nOverride = nMilliseconds < 0 ? -1 : nMilliseconds;
}

long vhGetSecretClearAfter()
{
    if (State().nOverride >= 0)
        return State().nOverride;
    const long nSeconds = g_pGlobals ? g_pGlobals->GetOptionInt("ClipboardClearSeconds", 30) : 30;
    // More than a day is as good as never, and keeps the milliseconds in range.
    return nSeconds <= 0 ? 0 : std::min(nSeconds, 24L * 3600) * 1000;
}
