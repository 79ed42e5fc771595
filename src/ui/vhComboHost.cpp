/*
 * Supplies the suggestion combos with the program's services and builds the account e-mail combo.
 * One function-local static CvhComboHost, created on the first call, forwards list storage to
 * GetConf and SetConf, texts to the language functions, and questions, dialogs, tips and errors to
 * the vh helpers. vhMakeAccountCombo describes the combo in a Settings tree (title, key column,
 * columns and widths), creates it with that shared host and loads its list.
 */
#include "ui/vhComboHost.h"

#include "store/vhGlobals.h"
#include "store/vhRowStore.h"
#include "strata/TcpDataTreeItem.h"
#include "ui/vhModal.h"
#include "ui/vhTip.h"
#include "zel-lib/src/zelComboAuto.h"

namespace {
class CvhComboHost : public IzelComboHost {
public:
    bool LoadList(const std::string& sKey, Strata::CTcpDataTreeItem* pList) override
    {
        return GetConf(sKey, pList);
    }
    void SaveList(const std::string& sKey, const Strata::CTcpDataTreeItem& oList) override
    {
        SetConf(sKey, oList);
    }
    wxString Text(const char* szKey) override { return g_f_Text(szKey); }
    wxString TextWith(const char* szKey, const wxString& sArg) override
    {
        return vhTextWith(szKey, sArg);
    }
    bool AskYesNo(const wxString& sText, const wxString& sTitle, wxWindow* pParent) override
    {
        return vhMessageBox(sText, sTitle, wxYES_NO | wxICON_QUESTION | wxCENTRE, pParent) == wxYES;
    }
    int ShowModal(wxDialog* pDlg) override { return vhShowModal(pDlg); }
    void ShowTip(wxWindow* pAt, const wxString& sTitle, const wxString& sText) override
    {
        vhShowTip(pAt, sTitle, sText, wxICON_WARNING);
    }
    void ShowError(const std::exception& e, wxWindow* pParent) override { vhShowError(e, pParent); }
};
}  // namespace

IzelComboHost& vhComboHost()
{
    static CvhComboHost s_host;
    return s_host;
}

CzelComboAuto* vhMakeAccountCombo(wxWindow* pParent, const std::string& sKey,
                                  const char* szNameLabel,
                                  const std::vector<std::pair<std::string, const char*>>& aMore)
{
    // The label's text is converted to UTF-8 once and used as the title, the key column label and
    // the first column heading.
    const std::string sName = g_f_Text(szNameLabel).ToStdString(wxConvUTF8);
    Strata::CTcpDataTreeItem oSettings;
    oSettings.SetName("Settings");
    oSettings.SetChildText("Title", sName);
    oSettings.SetChildText("KeyName", "name");
    oSettings.SetChildText("KeyNameLbl", sName);
    Strata::CTcpDataTreeItem* pCols = oSettings.AddChild("Cols");
    // The popup is about 320 pixels wide: further columns share the name's room.
    pCols->AddChild("name", sName)->SetAttr("Width", aMore.empty() ? "200" : "110");
    for (const auto& [sField, szLabel] : aMore)
        pCols->AddChild(sField, g_f_Text(szLabel).ToStdString(wxConvUTF8))
            ->SetAttr("Width", std::to_string(140 / aMore.size()));
    pCols->AddChild("passwd", g_f_Text("lbl-Passwd").ToStdString(wxConvUTF8))
        ->SetAttr("Width", "70");
    auto* pCombo = new CzelComboAuto(pParent, wxID_ANY, sKey, oSettings, vhComboHost());
    // Only std::exception is caught; the combo is returned whether or not its list loaded.
    try {
        pCombo->LoadList();
    } catch (const std::exception&) {
        // Without its list the box still takes an address typed in.
    }
    return pCombo;
}
