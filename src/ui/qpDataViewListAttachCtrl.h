#pragma once
// The list of a record's attachments: title, extension and date of the last change (kept
// in UTC, shown in local time). Its column widths are remembered under its name,
// "ListAttach", as the record list's are.
#include <wx/dataview.h>

#include <string>
#include <vector>

#include "store/vhAttachments.h"

class CqpDataViewListAttachCtrl : public wxDataViewListCtrl {
public:
    explicit CqpDataViewListAttachCtrl(wxWindow* pParent);

    // Shows these attachments, in this order; the selection is lost.
    void SetRows(const std::vector<SvhAttachment>& vRows);
    const std::vector<SvhAttachment>& GetRows() const { return m_vRows; }
    // The selected attachment; null when none is selected.
    const SvhAttachment* GetSelected() const;
    // Selects the row of an attachment; false when the list does not show it.
    bool SelectGuid(const std::string& sGuid);

    // "%Y-%m-%d %H:%M:%S" in UTC, written in local time with "%c"; other texts as they are.
    static wxString LocalDate(const std::string& sUtc);

private:
    std::vector<SvhAttachment> m_vRows;
};
