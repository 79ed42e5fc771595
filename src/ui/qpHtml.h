#pragma once
// An HTML view that keeps the source of the page it shows. It has a context menu (copy,
// save to an HTML file, print), selects all with Ctrl+A and copies with Ctrl+C, and hands a
// clicked link first to its own handler and then to the desktop's default application.
#include <wx/html/htmlwin.h>
#include <wx/menu.h>

class CqpHtml : public wxHtmlWindow {
public:
    CqpHtml(wxWindow* pParent, wxWindowID nId = wxID_ANY, const wxString& sName = "qpHtml");

    // Keeps the source, then shows it.
    bool SetPage(const wxString& sSource) override;
    const wxString& GetSource() const { return m_sSource; }

    // The text written when the page is saved as an HTML file: the source by default.
    virtual wxString GetHtmlForSave() const;
    // The name offered when the page is saved.
    virtual wxString GetPageTitle() const;
    // Handles a link the view knows; false lets the desktop open it.
    virtual bool HandleLink(const wxString& sLink);

    // A link as a click delivers it: the view's handler, else the desktop.
    void FollowLink(const wxString& sLink);
    // Asks for a file name and writes GetHtmlForSave as UTF-8 (false: not written).
    bool OnSaveToFile();
    // Writes GetHtmlForSave to the file as UTF-8; a file that cannot be created is
    // reported through the error log.
    bool SaveToFile(const wxString& sPath) const;
    void Print();
    void CopySelectionToClipboard();
    // A click on a link: followed once the click is over.
    void OnLinkClicked(const wxHtmlLinkInfo& oLink) override;

protected:
    // The context menu in the order the views share; subclasses append their items.
    virtual void FillContextMenu(wxMenu& oMenu);

private:
    void OnContextMenu(wxContextMenuEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnKeyDown(wxKeyEvent& event);

    wxString m_sSource;
};
