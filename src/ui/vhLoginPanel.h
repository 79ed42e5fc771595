#pragma once
// What the main window shows while no safe is open: a card over a tiled background with
// the choice of safes, the password field and the Enter button. The panel checks the
// password before it lets the Enter click on to the main window, which opens the safe.
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

#include "strata/TcpDataTreeItem.h"

class CvhLoginPanel : public wxPanel {
public:
    explicit CvhLoginPanel(wxWindow* pParent);

    // Refills the choice from the safes directory and selects the safe of sDbguid (of
    // conf.ini "safe_guid" when empty); the last entry stands for creating a new safe.
    // Ends like a change of the selection: with only that entry the wizard starts.
    void LoadSafes(const std::string& sDbguid);

    // The info item of the selected safe; null for the create entry.
    Strata::CTcpDataTreeItem* GetSelectedSafe() const;
    bool IsCreateSelected() const;
    wxString GetPassword() const { return m_pPassword->GetValue(); }
    void ClearPassword() { m_pPassword->Clear(); }
    int GetFailureCount() const { return m_nFailures; }
    // Forgets the cached painting; the next paint draws the background anew.
    void DiscardPainting();
    // The card the controls sit in, in panel coordinates.
    wxRect GetCardRect() const { return m_oCard; }
    // Places the card and its controls in the middle of the panel.
    bool Layout() override;

    // Posts a request to the web service and fills its answer; false when the service
    // could not be reached. The password hint goes through it: by default to the web
    // service of the options (WebServiceUrl, CaFile).
    static bool (*s_pfnPostRequest)(const Strata::CTcpDataTreeItem& oRequest,
                                    Strata::CTcpDataTreeItem* pAnswer);

    wxButton* m_pEnter = nullptr;
    wxChoice* m_pChoice = nullptr;
    wxTextCtrl* m_pPassword = nullptr;
    wxStaticText* m_pLblSafe = nullptr;
    wxStaticText* m_pLblPasswd = nullptr;

private:
    void OnEnter(wxCommandEvent& event);
    void OnPasswordEnter(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnShow(wxShowEvent& event);
    void OnLanguageChanged(wxCommandEvent& event);

    // What a change of the selected entry does: a new count of failures, and either the
    // wizard (create entry) or the password field.
    void SelectionChanged();
    void OfferHint(const Strata::CTcpDataTreeItem& oInfo);
    void PlaceCard();
    void Paint(wxDC& dc, const wxSize& size) const;
    wxString CreateEntryText() const;

    wxBitmap m_oBackground;
    wxBitmap m_oCache;
    wxFlexGridSizer* m_pGrid = nullptr;
    Strata::CTcpDataTreeItem m_oSafes;
    // The open safe's info item when a reload no longer lists it: g_pGlobals keeps
    // pointing at a live item.
    Strata::CTcpDataTreeItem m_oKeptInfo;
    wxRect m_oCard;
    int m_nCardWidth = 400;
    int m_nFailures = 0;
};
