/*
 * Shows a record's attachments in three columns and keeps its own copy of the rows, so a row index
 * maps straight back to its SvhAttachment. No column is sortable, which keeps the list's order
 * equal to the vector's.
 */
#include "ui/qpDataViewListAttachCtrl.h"

#include <wx/datetime.h>

#include "store/vhGlobals.h"
#include "zel-lib/src/zelPersistentDataView.h"

CqpDataViewListAttachCtrl::CqpDataViewListAttachCtrl(wxWindow* pParent)
    : wxDataViewListCtrl(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                         wxDV_SINGLE | wxDV_ROW_LINES, wxDefaultValidator)
{
    SetName("ListAttach");
    AppendTextColumn(g_f_Text("lbl-file"), wxDATAVIEW_CELL_INERT, 250, wxALIGN_LEFT,
                     wxDATAVIEW_COL_RESIZABLE);
    AppendTextColumn(g_f_Text("lbl-ext"), wxDATAVIEW_CELL_INERT, 70, wxALIGN_LEFT,
                     wxDATAVIEW_COL_RESIZABLE);
    AppendTextColumn(g_f_Text("lbl-date"), wxDATAVIEW_CELL_INERT, 180, wxALIGN_LEFT,
                     wxDATAVIEW_COL_RESIZABLE);
    // Runs after all three columns exist and after SetName, so the widths stored under
    // "ListAttach" have columns to apply to.
    zelPersistentDataView::RegisterAndRestore(this);
}

void CqpDataViewListAttachCtrl::SetRows(const std::vector<SvhAttachment>& vRows)
{
    DeleteAllItems();
    m_vRows = vRows;
    for (const SvhAttachment& a : m_vRows) {
        wxVector<wxVariant> values;
        values.push_back(wxVariant(wxString::FromUTF8(a.sHeader)));
        values.push_back(wxVariant(wxString::FromUTF8(a.sExt)));
        values.push_back(wxVariant(LocalDate(a.sLastUpdate)));
        AppendItem(values);
    }
}

const SvhAttachment* CqpDataViewListAttachCtrl::GetSelected() const
{
    const int n = GetSelectedRow();
    // Row n is m_vRows[n]; -1 (no selection) or an index past the copy gives null.
    return n >= 0 && static_cast<size_t>(n) < m_vRows.size() ? &m_vRows[static_cast<size_t>(n)]
                                                             : nullptr;
}

bool CqpDataViewListAttachCtrl::SelectGuid(const std::string& sGuid)
{
    // When guids repeat, the first matching row is selected; single-selection mode replaces any
    // earlier selection.
    for (size_t i = 0; i < m_vRows.size(); ++i) {
        if (m_vRows[i].sGuid == sGuid) {
            SelectRow(static_cast<unsigned>(i));
            return true;
        }
    }
    return false;
}

wxString CqpDataViewListAttachCtrl::LocalDate(const std::string& sUtc)
{
    wxDateTime t;
    wxString::const_iterator end;
    const wxString s = wxString::FromUTF8(sUtc);
    // The whole text must match: a valid timestamp followed by anything more, such as a zone name,
    // is returned unchanged.
    if (!t.ParseFormat(s, "%Y-%m-%d %H:%M:%S", &end) || end != s.end())
        return s;
    // The parsed value is taken as UTC and converted to local time; %c writes it in the current
    // locale's style.
    return t.FromTimezone(wxDateTime::UTC).Format("%c");
}
