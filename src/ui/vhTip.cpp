/*
 * Shows rich tooltips beside controls and remembers the last tip text even when nothing could be
 * shown, so it can be read back or cleared. vhRequireFilled uses it to warn about an empty field.
 */
#include "ui/vhTip.h"

#include <wx/richtooltip.h>

#include "store/vhGlobals.h"
#include "store/vhSafeFieldRules.h"

namespace {
wxString& LastTip()
{
    static wxString s;
    return s;
}
}  // namespace

void vhShowTip(wxWindow* pControl, const wxString& sTitle, const wxString& sText, int nIcon)
{
    // The text is stored before the visibility check, so a null or hidden control still records
    // it.
    LastTip() = sText;
    if (!pControl || !pControl->IsShownOnScreen())
        return;
    wxRichToolTip oTip(sTitle, sText);
    oTip.SetIcon(nIcon);
    // The theme's tip colours paint the text dark on dark: a tip of its own colour is read.
    oTip.SetBackgroundColour(wxColour(255, 255, 225));
    oTip.SetTimeout(6000);
    oTip.ShowFor(pControl);
}

const wxString& vhLastTip()
{
    return LastTip();
}

void vhResetLastTip()
{
    LastTip().clear();
}

// For an empty value, it shows a tip naming the field by its translated label and answers false.
bool vhRequireFilled(wxWindow* pControl, const std::string& sValue, const char* szLabelKey)
{
    if (!sValue.empty())
        return true;
    vhShowTip(pControl, g_f_Text("msg-attention"),
              vhTextWith("msg-Fill-field", g_f_Text(szLabelKey)));
    return false;
}

wxString vhTextWith(const wxString& sKey, const wxString& sArg)
{
    return wxString::FromUTF8(
        g_f_TextWith(sKey.ToStdString(wxConvUTF8), sArg.ToStdString(wxConvUTF8)));
}
