#pragma once
// One tab of the safe view's tab book: a small book of three pages that shows one
// record: the record as an HTML page, its attachments and its change history.
#include <wx/aui/auibook.h>
#include <wx/panel.h>

#include <string>

#include "strata/TcpDataTreeItem.h"

class CqpPanelAttach;
class CvhHtmlContent;
class CvhHtmlHistory;

class CvhPanelRowContent : public wxPanel {
public:
    CvhPanelRowContent(wxWindow* pParent, const wxString& sName);

    // Shows a record tree (an empty tree shows an empty page); the tab keeps a copy.
    void ShowRecord(const Strata::CTcpDataTreeItem& oRecord);
    // The same for a pointer; null does nothing.
    void Load(const Strata::CTcpDataTreeItem* pRecord);
    // Renders the kept record again (texts of another language, changed categories).
    void Rerender();
    const Strata::CTcpDataTreeItem& GetRecord() const { return m_oRecord; }
    std::string GetGuid() const;
    std::string GetHeader() const;
    // The window inside the tab that takes the keyboard.
    wxWindow* GetInner() const;

    CvhHtmlContent* GetContentPage() const { return m_pContent; }
    CvhHtmlHistory* GetHistoryPage() const { return m_pHistory; }
    CqpPanelAttach* GetAttachPage() const { return m_pAttach; }
    wxAuiNotebook* GetBook() const { return m_pBook; }
    int GetAttachCount() const { return m_nAttachCount; }
    int GetHistoryCount() const { return m_nHistoryCount; }

private:
    void NamePages();
    void OnDoubleClick(wxMouseEvent& event);
    void OnHistoryCleared(wxCommandEvent& event);
    void OnAttachCount(wxCommandEvent& event);

    Strata::CTcpDataTreeItem m_oRecord;
    wxAuiNotebook* m_pBook = nullptr;
    CvhHtmlContent* m_pContent = nullptr;
    CqpPanelAttach* m_pAttach = nullptr;
    CvhHtmlHistory* m_pHistory = nullptr;
    int m_nAttachCount = 0;
    int m_nHistoryCount = 0;
};
