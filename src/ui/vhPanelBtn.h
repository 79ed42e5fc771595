#pragma once
// The safe view's tool panel: the search box, the sub-category box, the tool bar with its
// drop-down menus and the close button. Its commands travel up to the safe view (and the
// close button on to the main window).
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/srchctrl.h>
#include <wx/toolbar.h>

class CvhPanelBtn : public wxPanel {
public:
    explicit CvhPanelBtn(wxWindow* pParent);
    // Labels, tips and drop-down menus in the current language.
    void Relabel();

    wxSearchCtrl* m_pSearch = nullptr;
    wxCheckBox* m_pSubCategory = nullptr;
    wxToolBar* m_pToolBar = nullptr;
    wxBitmapButton* m_pClose = nullptr;

private:
    void OnSyncTool(wxCommandEvent& event);

    wxMenu* m_pNewMenu = nullptr;   // owned by the tool bar
    wxMenu* m_pSyncMenu = nullptr;  // owned by the tool bar
};
