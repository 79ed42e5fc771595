#include "ui/vhTip.h"

#include <wx/richtooltip.h>

#include "store/vhGlobals.h"

namespace {
wxString& LastTip()
{
    static wxString s;
    return s;
}
}  // namespace

void vhShowTip(wxWindow* pControl, const wxString& sTitle, const wxString& sText, int nIcon)
{
    LastTip() = sText;
    if (!pControl || !pControl->IsShownOnScreen())
        return;
    wxRichToolTip oTip(sTitle, sText);
    oTip.SetIcon(nIcon);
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

wxString vhTextWith(const wxString& sKey, const wxString& sArg)
{
    wxString s = g_f_Text(sKey);
    if (!s.Replace("%s", sArg, false))
        s.Replace("%d", sArg, false);
    return s;
}
