#include "ui/vhSecretClipboard.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/timer.h>

#include <algorithm>

#include "platform/vhOsProcess.h"
#include "store/vhGlobals.h"

namespace {
const char* const s_szHintFormat = "x-kde-passwordManagerHint";

class CClearTimer : public wxTimer {
public:
    void Notify() override { vhClearCopiedSecret(); }
};

struct SState {
    wxString sCopied;  // the value on the clipboard, while it is ours to clear
    long nOverride = -1;
    CClearTimer* pTimer = nullptr;
};

SState& State()
{
    static SState s;
    return s;
}

// True when the clipboard's text is sValue.
bool ClipboardHolds(const wxString& sValue)
{
    wxClipboardLocker oLock;
    if (!oLock || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT))
        return false;
    wxTextDataObject oText;
    if (!wxTheClipboard->GetData(oText))
        return false;
    wxString sText = oText.GetText();
    const bool bSame = sText == sValue;
    g_f_OsWipe(sText);
    return bSame;
}
}  // namespace

bool vhCopySecret(const wxString& sValue)
{
    SState& s = State();
    {
        wxClipboardLocker oLock;
        if (!oLock)
            return false;
        auto* pBoth = new wxDataObjectComposite;
        pBoth->Add(new wxTextDataObject(sValue), true);
        auto* pHint = new wxCustomDataObject(wxDataFormat(s_szHintFormat));
        pHint->SetData(6, "secret");
        pBoth->Add(pHint);
        if (!wxTheClipboard->SetData(pBoth))
            return false;
    }
    g_f_OsWipe(s.sCopied);
    s.sCopied = sValue;
    if (s.pTimer)
        s.pTimer->Stop();
    const long nAfter = vhGetSecretClearAfter();
    if (nAfter > 0) {
        // Made on first use and kept: the program has one clipboard.
        if (!s.pTimer)
            s.pTimer = new CClearTimer;
        s.pTimer->StartOnce(static_cast<int>(nAfter));
    }
    return true;
}

void vhClearCopiedSecret()
{
    SState& s = State();
    if (s.pTimer)
        s.pTimer->Stop();
    if (s.sCopied.empty())
        return;
    if (ClipboardHolds(s.sCopied)) {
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
