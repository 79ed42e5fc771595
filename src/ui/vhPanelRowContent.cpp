/*
 * Shows one record in an inner book of three pages: its rendered content, its attachments and its
 * history. The panel keeps its own copy of the record tree, always named "Record". Load copies a
 * tree in and Rerender pushes it to all three pages, takes their counts and retitles them.
 * Double-clicking the content or history page sends vhEVT_ROW_EDIT upward with the record's guid.
 * The attachment-count and history-cleared events update the counts in the page titles.
 */
#include "ui/vhPanelRowContent.h"

#include <wx/aui/tabart.h>
#include <wx/sizer.h>

#include "store/vhGlobals.h"
#include "store/vhRowContainer.h"
#include "ui/qpPanelAttach.h"
#include "ui/vhDropTargetTabs.h"
#include "ui/vhHtmlContent.h"
#include "ui/vhHtmlHistory.h"
#include "ui/vhPageEvents.h"

using Strata::CTcpDataTreeItem;

CvhPanelRowContent::CvhPanelRowContent(wxWindow* pParent, const wxString& sName)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, sName)
{
    m_oRecord.SetName("Record");
    m_pBook = new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxAUI_NB_TOP | wxAUI_NB_SCROLL_BUTTONS);
    m_pBook->SetArtProvider(new wxAuiSimpleTabArt);
    m_pContent = new CvhHtmlContent(m_pBook);
    // Attachments belong to the currently open safe.
    m_pAttach = new CqpPanelAttach(m_pBook, g_f_OpenSafeDbguid(), std::string());
    m_pHistory = new CvhHtmlHistory(m_pBook);
    m_pBook->AddPage(m_pContent, wxEmptyString, true);
    m_pBook->AddPage(m_pAttach, wxEmptyString);
    m_pBook->AddPage(m_pHistory, wxEmptyString);

    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(m_pBook, 1, wxEXPAND);
    SetSizer(pSizer);

    // Only the content and history pages take double clicks and drops; the attachments page does
    // neither.
    for (wxWindow* pPage :
         {static_cast<wxWindow*>(m_pContent), static_cast<wxWindow*>(m_pHistory)}) {
        pPage->Bind(wxEVT_LEFT_DCLICK, &CvhPanelRowContent::OnDoubleClick, this);
        // Records dragged from a list onto a page open in tabs of their own.
        pPage->SetDropTarget(new CvhDropTargetTabs(this));
    }
    m_pHistory->Bind(vhEVT_HISTORY_CLEARED, &CvhPanelRowContent::OnHistoryCleared, this);
    m_pAttach->Bind(qpEVT_ATTACH_COUNT, &CvhPanelRowContent::OnAttachCount, this);
    // Renders the empty record: no copy is made, and every page title becomes blank because the
    // record has no type.
    Load(&m_oRecord);
}

void CvhPanelRowContent::ShowRecord(const CTcpDataTreeItem& oRecord)
{
    Load(&oRecord);
}

void CvhPanelRowContent::Load(const CTcpDataTreeItem* pRecord)
{
    if (!pRecord)
        return;
    // Skips copying the record onto itself. The name is set again after a copy.
    if (pRecord != &m_oRecord) {
        m_oRecord.CopyFrom(pRecord);
        m_oRecord.SetName("Record");
    }
    Rerender();
}

void CvhPanelRowContent::Rerender()
{
    m_pContent->ShowRecord(&m_oRecord);
    // The page counts are whatever the attachment and history pages report for the guid.
    m_nAttachCount = m_pAttach->Load(GetGuid());
    m_nHistoryCount = m_pHistory->ShowHistory(GetGuid());
    NamePages();
}

void CvhPanelRowContent::NamePages()
{
    const CTcpDataTreeItem* pRow = m_oRecord.FindChild("Row");
    const std::string sType = pRow ? pRow->GetChildText("row_type_name") : std::string();
    // A record without a row_type_name gets a title of four spaces on every page.
    if (sType.empty()) {
        for (size_t i = 0; i < m_pBook->GetPageCount(); ++i)
            m_pBook->SetPageText(i, "    ");
        return;
    }
    // For row type "Contact" the first page uses key "lbl-Contact"; the others read like "<Attach
    // text> - 3".
    m_pBook->SetPageText(0, g_f_Text(wxString::FromUTF8("lbl-" + sType)));
    m_pBook->SetPageText(1, g_f_Text("lbl-Attach") + wxString::Format(" - %d", m_nAttachCount));
    m_pBook->SetPageText(2, g_f_Text("lbl-History") + wxString::Format(" - %d", m_nHistoryCount));
}

std::string CvhPanelRowContent::GetGuid() const
{
    const CTcpDataTreeItem* pRow = m_oRecord.FindChild("Row");
    return pRow ? pRow->GetChildText("guid") : std::string();
}

std::string CvhPanelRowContent::GetHeader() const
{
    const CTcpDataTreeItem* pRow = m_oRecord.FindChild("Row");
    return pRow ? pRow->GetChildText("row_header") : std::string();
}

wxWindow* CvhPanelRowContent::GetInner() const
{
    return m_pContent;
}

void CvhPanelRowContent::OnDoubleClick(wxMouseEvent& event)
{
    event.Skip();  // the page still selects the word
    const std::string sGuid = GetGuid();
    if (sGuid.empty())
        return;
    // Sent as a command event from this panel's own handler, so it travels up through the parents.
    wxCommandEvent evt(vhEVT_ROW_EDIT, GetId());
    evt.SetEventObject(this);
    evt.SetString(wxString::FromUTF8(sGuid));
    GetEventHandler()->ProcessEvent(evt);
}

void CvhPanelRowContent::OnAttachCount(wxCommandEvent& event)
{
    // The attachment page reports its new count in the event's int.
    m_nAttachCount = event.GetInt();
    NamePages();
    event.Skip();
}

void CvhPanelRowContent::OnHistoryCleared(wxCommandEvent& event)
{
    // The count is read back from the history page after it is cleared.
    m_nHistoryCount = m_pHistory->GetCount();
    NamePages();
    event.Skip();
}
