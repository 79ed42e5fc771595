#pragma once
// A history page: the changes of one record, of every record, or of the category tree,
// newest first, each with a link that restores the state before it. The context menu can
// clear the history the page shows.
#include <string>

#include "ui/qpHtml.h"

class CvhHtmlHistory : public CqpHtml {
public:
    explicit CvhHtmlHistory(wxWindow* pParent, const wxString& sName = "HtmlHistory");

    // Shows the history of a key: a record's guid, "all_history_rows" or "categories".
    // Returns the number of entries shown.
    int ShowHistory(const std::string& sKey);
    // Builds the page of the current key again.
    int Rebuild();
    const std::string& GetKey() const { return m_sKey; }
    int GetCount() const { return m_nCount; }

    wxString GetPageTitle() const override;
    // "history_<kind>:<entry guid>": asks, then restores; the parent hears of it through
    // vhEVT_HISTORY_RESTORED.
    bool HandleLink(const wxString& sLink) override;
    // Asks, then deletes the history of the key; the parent hears vhEVT_HISTORY_CLEARED.
    bool ClearHistory();

protected:
    void FillContextMenu(wxMenu& oMenu) override;

private:
    void OnClearHistory(wxCommandEvent& event);

    std::string m_sKey;
    int m_nCount = 0;
};
