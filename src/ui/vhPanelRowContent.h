#pragma once
// One tab of the safe view's tab book: the record it shows and its page.
#include <wx/html/htmlwin.h>
#include <wx/panel.h>

#include <string>

#include "strata/TcpDataTreeItem.h"

class CvhPanelRowContent : public wxPanel {
public:
    CvhPanelRowContent(wxWindow* pParent, const wxString& sName);

    // Shows a record tree (an empty tree shows an empty page); the tab keeps a copy.
    void ShowRecord(const Strata::CTcpDataTreeItem& oRecord);
    const Strata::CTcpDataTreeItem& GetRecord() const { return m_oRecord; }
    std::string GetGuid() const;
    std::string GetHeader() const;
    // The window inside the tab that takes the keyboard.
    wxWindow* GetInner() const { return m_pHtml; }

private:
    Strata::CTcpDataTreeItem m_oRecord;
    wxHtmlWindow* m_pHtml = nullptr;
};
