/*
 * Builds the safe view's tool strip and keeps its texts in the current language. The constructor
 * creates the search box, the sub-category check box, a five-tool bar and the close button, all
 * with empty labels. It then calls Relabel before the bar is realized. Relabel fills the labels
 * and tips from the language texts and builds the two drop-down menus anew each time it runs. Only
 * the sync tool's click is handled here, by popping up its menu; every other command is left to
 * travel to the parents.
 */
#include "ui/vhPanelBtn.h"

#include <wx/artprov.h>
#include <wx/sizer.h>

#include "store/vhGlobals.h"
#include "store/vhRecordTypes.h"
#include "ui/vhIds.h"
#include "wxExt/src/wxExtResources.h"

namespace {
constexpr int kToolSize = 32;

// Takes the named resource first and falls back to the art provider, so a null name always uses
// the art. The result is brought to 32x32, e.g. a 24x24 resource is scaled up.
wxBitmap ToolBitmap(const char* szResource, const wxArtID& oArt)
{
    wxBitmap bmp = szResource ? g_wxExt_GetBitmap(szResource) : wxBitmap();
    if (!bmp.IsOk())
        bmp = wxArtProvider::GetBitmap(oArt, wxART_TOOLBAR, wxSize(kToolSize, kToolSize));
    // The tool bar takes one size for all its pictures.
    if (bmp.IsOk() && bmp.GetSize() != wxSize(kToolSize, kToolSize))
        bmp = wxBitmap(bmp.ConvertToImage().Scale(kToolSize, kToolSize, wxIMAGE_QUALITY_HIGH));
    return bmp;
}

void AppendWithIcon(wxMenu* pMenu, int nId, const char* szKey, const char* szIcon)
{
    // The item's help string is the same text as its label; an icon is set only when its resource
    // loads.
    auto* pItem = new wxMenuItem(pMenu, nId, g_f_Text(szKey), g_f_Text(szKey));
    if (szIcon) {
        const wxBitmap bmp = g_wxExt_GetBitmap(szIcon);
        if (bmp.IsOk())
            pItem->SetBitmap(bmp);
    }
    pMenu->Append(pItem);
}

// Links each "new record" menu id to a row type name looked up with FindRowType.
struct SNewEntry {
    int nId;
    const char* szType;
};
const SNewEntry s_newEntries[] = {{ID_vhROW_NEW_NOTE, "Note"},
                                  {ID_vhROW_NEW_CONTACT, "Contact"},
                                  {ID_vhROW_NEW_URL, "Url"},
                                  {ID_vhROW_NEW_CCARD, "Ccard"}};
}  // namespace

CvhPanelBtn::CvhPanelBtn(wxWindow* pParent)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "PanelBtn")
{
    // wxTE_PROCESS_ENTER makes Enter send an event instead of being swallowed.
    m_pSearch = new wxSearchCtrl(this, ID_vhSEARCH, wxEmptyString, wxDefaultPosition,
                                 wxSize(240, -1), wxTE_PROCESS_ENTER);
    m_pSearch->ShowSearchButton(true);
    m_pSearch->ShowCancelButton(true);
    // The check box starts without a label; Relabel gives it one.
    m_pSubCategory = new wxCheckBox(this, ID_vhSHOW_SUBCATEGORY, wxEmptyString);

    m_pToolBar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER, "ToolBar");
    // The bitmap size is set before any tool is added, so every tool uses the 32-pixel size.
    m_pToolBar->SetToolBitmapSize(wxSize(kToolSize, kToolSize));
    // Drop-down tools: the New and Sync buttons get their menus in Relabel.
    m_pToolBar->AddTool(ID_vhROW_NEW, wxEmptyString, ToolBitmap(nullptr, wxART_NEW),
                        wxEmptyString, wxITEM_DROPDOWN);
    m_pToolBar->AddTool(ID_vhROW_EDIT, wxEmptyString, ToolBitmap("EDIT", wxART_EDIT));
    m_pToolBar->AddTool(ID_vhROW_DEL, wxEmptyString, ToolBitmap(nullptr, wxART_DELETE));
    m_pToolBar->AddTool(ID_vhOPTIONS_PROFILE, wxEmptyString,
                        ToolBitmap("PROFILE", wxART_INFORMATION));
    m_pToolBar->AddTool(ID_vhSYNC, wxEmptyString, ToolBitmap("SYNC32", wxART_REDO),
                        wxEmptyString, wxITEM_DROPDOWN);

    m_pClose = new wxBitmapButton(this, ID_vhCLOSE_SAFE_BTN, g_wxExt_GetBitmap("CLOSE"),
                                  wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    // Relabel runs before Realize, so the bar is laid out with its labels and menus in place.
    Relabel();
    m_pToolBar->Realize();

    auto* pSizer = new wxBoxSizer(wxHORIZONTAL);
    pSizer->Add(m_pSearch, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    pSizer->Add(m_pSubCategory, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    pSizer->Add(m_pToolBar, 0, wxALIGN_CENTER_VERTICAL);
    pSizer->AddStretchSpacer();
    pSizer->Add(m_pClose, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    SetSizer(pSizer);

    // Bound only for ID_vhSYNC; the other tools' events go on unhandled to the parents.
    Bind(wxEVT_TOOL, &CvhPanelBtn::OnSyncTool, this, ID_vhSYNC);
}

// Can run again after the language changes; each call sets every text and replaces both drop-down
// menus.
void CvhPanelBtn::Relabel()
{
    m_pSearch->SetDescriptiveText(g_f_Text("lbl-search-row"));
    m_pSubCategory->SetLabel(g_f_Text("lbl-show-subcategory"));
    const struct {
        int nId;
        const char* szKey;
    } tools[] = {{ID_vhROW_NEW, "mnu-add-row"},
                 {ID_vhROW_EDIT, "mnu-edit-row"},
                 {ID_vhROW_DEL, "mnu-del-row"},
                 {ID_vhOPTIONS_PROFILE, "mnu-safe-profile"},
                 {ID_vhSYNC, "mnu-Sync"}};
    for (const auto& t : tools) {
        // A tool missing from the bar is skipped for its label; its short help is still set by id.
        if (wxToolBarToolBase* pTool = m_pToolBar->FindById(t.nId))
            pTool->SetLabel(g_f_Text(t.szKey));
        m_pToolBar->SetToolShortHelp(t.nId, g_f_Text(t.szKey));
    }

    // The drop-down menus are made anew in the current language; the tool bar owns them.
    m_pNewMenu = new wxMenu;
    for (const SNewEntry& e : s_newEntries) {
        const SvhRowType* pType = FindRowType(e.szType);
        // A row type that FindRowType doesn't know still gets an entry, labelled "mnu-new-note"
        // and without an icon.
        AppendWithIcon(m_pNewMenu, e.nId, pType ? pType->szNewMenuKey : "mnu-new-note",
                       pType ? pType->szIcon : nullptr);
    }
    m_pToolBar->SetDropdownMenu(ID_vhROW_NEW, m_pNewMenu);
    m_pSyncMenu = new wxMenu;
    // The sync entries carry their own ids, so each choice reaches the parents as a separate
    // command.
    AppendWithIcon(m_pSyncMenu, ID_vhSYNC_USB, "mnu-Sync-usb", "USB24");
    AppendWithIcon(m_pSyncMenu, ID_vhSYNC_WEB, "mnu-Sync-web", "SYNC24");
    AppendWithIcon(m_pSyncMenu, ID_vhSYNC_GOOGLE, "mnu-Sync-google", "GOOGLE");
    AppendWithIcon(m_pSyncMenu, ID_vhSYNC_OUTLOOK, "mnu-Sync-outlook", "OUTLOOK");
    AppendWithIcon(m_pSyncMenu, ID_vhSYNC_CARDDAV, "mnu-Sync-carddav", "SYNC24");
    m_pToolBar->SetDropdownMenu(ID_vhSYNC, m_pSyncMenu);

    m_pClose->SetToolTip(g_f_Text("mnu-Safe-close"));
}

// A click on the sync button itself, not on its arrow, lands here.
void CvhPanelBtn::OnSyncTool(wxCommandEvent& WXUNUSED(event))
{
    // The sync tool has no action of its own: a click opens its menu.
    m_pToolBar->PopupMenu(m_pSyncMenu);
}
