#pragma once
// What a suggestion combo needs from the program around it: where its remembered lists
// are kept, the texts of the current language, and the program's way of asking, telling
// and showing dialogs. The combo itself knows no safe and no language file.
#include <wx/dialog.h>
#include <wx/string.h>
#include <wx/window.h>

#include <exception>
#include <string>

namespace Strata {
class CTcpDataTreeItem;
}

class IzelComboHost {
public:
    virtual ~IzelComboHost() = default;

    // The remembered list of the key into pList; false (pList untouched) when none is
    // kept. Errors pass on to the caller.
    virtual bool LoadList(const std::string& sKey, Strata::CTcpDataTreeItem* pList) = 0;
    // Keeps the whole list under the key. Errors pass on to the caller.
    virtual void SaveList(const std::string& sKey, const Strata::CTcpDataTreeItem& oList) = 0;

    // The text of a key of the language file, and the same with its placeholder filled.
    virtual wxString Text(const char* szKey) = 0;
    virtual wxString TextWith(const char* szKey, const wxString& sArg) = 0;

    // A Yes/No question with the question icon; true for Yes.
    virtual bool AskYesNo(const wxString& sText, const wxString& sTitle, wxWindow* pParent) = 0;
    // Shows the dialog modally and returns the id it ended with.
    virtual int ShowModal(wxDialog* pDlg) = 0;
    // A warning balloon at the control.
    virtual void ShowTip(wxWindow* pAt, const wxString& sTitle, const wxString& sText) = 0;
    // Tells the user of a caught failure.
    virtual void ShowError(const std::exception& e, wxWindow* pParent) = 0;
};
