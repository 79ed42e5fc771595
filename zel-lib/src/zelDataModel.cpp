/*
 * A virtual list model over a paged "Result" tree: the rows of one page are held at a time, loaded
 * from an IzelPageSource when the list asks for a row outside them, or an empty page when no
 * source is set. A column is a field name, and a cell is the row's child text of that field, shown
 * as text, as local time for "last_update", or as an icon looked up by the value in bitmap
 * columns. A load asked for while the list draws reports its error and the new row count only
 * after the drawing.
 */
#include "zel-lib/src/zelDataModel.h"

#include <wx/app.h>
#include <wx/datetime.h>
#include <wx/log.h>

using Strata::CTcpDataTreeItem;

namespace {
// Stored time stamps are UTC; the list shows them in the user's time and form.
wxString LocalTime(const std::string& sStamp)
{
    wxDateTime dt;
    wxString::const_iterator end;
    const wxString s = wxString::FromUTF8(sStamp);
    // An empty or unparsable stamp is shown as stored; "%c" is the locale's form of date and time.
    if (sStamp.empty() || !dt.ParseFormat(s, "%Y-%m-%d %H:%M:%S", &end))
        return s;
    return dt.FromUTC().Format("%c");
}

const wxColour& EvenRowColour()
{
    static const wxColour s_colour(250, 250, 255);
    return s_colour;
}
}  // namespace

CzelDataModel::CzelDataModel() : wxDataViewVirtualListModel(0)
{
    m_oPage.SetName("Result");
}

void CzelDataModel::AddColumn(const std::string& sName, bool bBitmap)
{
    m_columns.push_back(sName);
    m_bitmapColumns.push_back(bBitmap);
}

const std::string& CzelDataModel::GetColumnName(unsigned nCol) const
{
    static const std::string s_none;
    // An unknown column index gives an empty name, by a reference that stays valid.
    return nCol < m_columns.size() ? m_columns[nCol] : s_none;
}

void CzelDataModel::SetIcon(const std::string& sValue, const wxBitmap& oBitmap)
{
    m_icons[sValue] = oBitmap;
}

void CzelDataModel::SetPageSource(std::unique_ptr<IzelPageSource> pSource)
{
    m_pSource = std::move(pSource);
    // A new source starts again at row 0; nothing is loaded until LoadDataFromDb or a row request.
    m_nPageStart = 0;
}

bool CzelDataModel::LoadDataFromDb()
{
    return Load(true);
}

bool CzelDataModel::LoadPage(int64_t nStart, int nPageSize, CTcpDataTreeItem* pPage,
                             int64_t* pnCount, std::string* psError) const
{
    if (m_pSource)
        return m_pSource->LoadPage(nStart, nPageSize, pPage, pnCount, psError);
    // Without a source, the page is empty and the count 0.
    pPage->Clear();
    pPage->SetName("Result");
    *pnCount = 0;
    return true;
}

void CzelDataModel::Report(const std::string& sError) const
{
    const std::string sText = "CzelDataModel::LoadDataFromDb " + sError;
    if (m_pSource)
        m_pSource->ReportError(sText);
    else
        wxLogError("%s", wxString::FromUTF8(sText));  // the source went away meanwhile
}

bool CzelDataModel::Load(bool bReport)
{
    ++m_nLoads;
    m_rows.clear();
    const unsigned nOldCount = m_nRowCount;
    int64_t nCount = 0;
    std::string sError;
    const bool bOk = LoadPage(m_nPageStart, kPageSize, &m_oPage, &nCount, &sError);
    // A failed load, or a count of 0 or below, leaves no rows.
    m_nRowCount = bOk && nCount > 0 ? static_cast<unsigned>(nCount) : 0;
    for (const CTcpDataTreeItem* p = m_oPage.GetFirstChild(); p; p = p->GetNext())
        m_rows.push_back(p);
    if (bReport) {
        if (!bOk)
            Report(sError);
        // Reset gives the list the new row count.
        Reset(m_nRowCount);
        return bOk;
    }
    // Asked for by the list while it draws: a failed load must not open a message box, nor
    // may a new row count change the list under its own drawing. Both wait until the
    // drawing is over.
    if ((!bOk || m_nRowCount != nOldCount) && wxTheApp) {
        // The extra reference keeps the model alive until the deferred call has run, which
        // releases it; the error, the result and the count are captured as copies.
        IncRef();
        const unsigned nNewCount = m_nRowCount;
        wxTheApp->CallAfter([this, bOk, sError, nNewCount] {
            if (!bOk)
                Report(sError);
            Reset(nNewCount);
            DecRef();
        });
    }
    return bOk;
}

const CTcpDataTreeItem* CzelDataModel::FindRow(unsigned nRow) const
{
    // nRow - m_nPageStart is computed only once nRow is at least m_nPageStart, so the unsigned
    // difference cannot wrap.
    if (nRow < m_nPageStart || nRow - m_nPageStart >= m_rows.size())
        return nullptr;
    return m_rows[nRow - m_nPageStart];
}

const CTcpDataTreeItem* CzelDataModel::LoadRow(unsigned nRow)
{
    if (nRow < m_nPageStart || nRow >= m_nPageStart + kPageSize) {
        // The new page starts at the row asked for: with the page at 0, a request for row 250
        // beyond it loads the page from 250.
        m_nPageStart = nRow;
        Load(false);
    }
    return FindRow(nRow);
}

std::string CzelDataModel::GetRowText(unsigned nRow, const std::string& sColumn) const
{
    const CTcpDataTreeItem* pRow = FindRow(nRow);
    return pRow ? pRow->GetChildText(sColumn) : std::string();
}

bool CzelDataModel::GetColumnOfRows(const std::vector<unsigned>& rows, const std::string& sColumn,
                                    std::vector<std::string>* pValues) const
{
    // Large enough that selecting everything costs a few statements, small enough that the
    // rows read at once stay a few megabytes.
    constexpr unsigned kChunk = 10000;
    pValues->clear();
    CTcpDataTreeItem oChunk;
    unsigned nChunkStart = 0, nChunkEnd = 0;  // rows [start, end) of oChunk
    std::vector<const CTcpDataTreeItem*> chunkRows;
    for (unsigned nRow : rows) {
        // Rows of the held page are read without a load.
        if (const CTcpDataTreeItem* pHeld = FindRow(nRow)) {
            pValues->push_back(pHeld->GetChildText(sColumn));
            continue;
        }
        // A row outside the chunk starts a new chunk at that row, so rows asked in ascending order
        // share chunks.
        if (nRow < nChunkStart || nRow >= nChunkEnd) {
            int64_t nCount = 0;
            std::string sError;
            if (!LoadPage(nRow, static_cast<int>(kChunk), &oChunk, &nCount, &sError)) {
                Report(sError);
                return false;
            }
            chunkRows.clear();
            for (const CTcpDataTreeItem* p = oChunk.GetFirstChild(); p; p = p->GetNext())
                chunkRows.push_back(p);
            nChunkStart = nRow;
            nChunkEnd = nRow + static_cast<unsigned>(chunkRows.size());
        }
        // A row past what the source returned gets an empty value: if a chunk loaded from row 500
        // holds three rows, row 503 loads again from 503, and if that gives none, 503 gets "".
        pValues->push_back(nRow < nChunkEnd ? chunkRows[nRow - nChunkStart]->GetChildText(sColumn)
                                            : std::string());
    }
    return true;
}

int CzelDataModel::FindRowIndex(const std::string& sColumn, const std::string& sValue) const
{
    // Only the held page is searched, and the row found is given in list terms (page start +
    // index).
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i]->GetChildText(sColumn) == sValue)
            return static_cast<int>(m_nPageStart + i);
    return -1;
}

unsigned int CzelDataModel::GetColumnCount() const
{
    return static_cast<unsigned>(m_columns.size());
}

wxString CzelDataModel::GetColumnType(unsigned int WXUNUSED(nCol)) const
{
    return "string";
}

const wxBitmap& CzelDataModel::Icon(const std::string& sValue) const
{
    const auto it = m_icons.find(sValue);
    if (it != m_icons.end() && it->second.IsOk())
        return it->second;
    // Of the icons' size, so that an unknown type leaves a blank cell and not a narrow one.
    if (!m_oEmptyIcon.IsOk()) {
        wxSize size(16, 16);
        for (const auto& icon : m_icons)
            if (icon.second.IsOk())
                size = icon.second.GetSize();
        wxImage oBlank(size);
        oBlank.InitAlpha();
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                oBlank.SetAlpha(x, y, 0);
        m_oEmptyIcon = wxBitmap(oBlank);
    }
    return m_oEmptyIcon;
}

void CzelDataModel::GetValueByRow(wxVariant& variant, unsigned int nRow, unsigned int nCol) const
{
    // The page is a cache of the safe: filling it does not change what the model shows.
    const CTcpDataTreeItem* pRow = const_cast<CzelDataModel*>(this)->LoadRow(nRow);
    const bool bBitmap = nCol < m_bitmapColumns.size() && m_bitmapColumns[nCol];
    // A row that cannot be loaded shows a blank icon, or "virtual row" and its number.
    if (!pRow) {
        if (bBitmap)
            variant << Icon(std::string());
        else
            variant = wxString::Format("virtual row %d", static_cast<int>(nRow));
        return;
    }
    const std::string& sColumn = GetColumnName(nCol);
    const std::string sValue = pRow->GetChildText(sColumn);
    if (bBitmap)
        variant << Icon(sValue);
    else if (sColumn == "last_update")
        variant = LocalTime(sValue);
    else
        variant = wxString::FromUTF8(sValue);
}

bool CzelDataModel::SetValueByRow(const wxVariant& WXUNUSED(variant), unsigned int WXUNUSED(nRow),
                                  unsigned int WXUNUSED(nCol))
{
    return false;  // the list only shows the safe
}

bool CzelDataModel::GetAttrByRow(unsigned int nRow, unsigned int WXUNUSED(nCol),
                                 wxDataViewItemAttr& attr) const
{
    // Odd rows keep the default look; rows 0, 2, 4 ... get the tint.
    if (nRow % 2 != 0)
        return false;
    attr.SetBackgroundColour(EvenRowColour());
    return true;
}
