#pragma once
// The paged virtual model behind a record list: the list asks for rows by index and the
// model fetches them a page at a time from its page source (the view supplies one over
// the open safe's search).
#include <wx/bitmap.h>
#include <wx/dataview.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "strata/TcpDataTreeItem.h"
#include "zel-lib/src/zelPageSource.h"

class CzelDataModel : public wxDataViewVirtualListModel {
public:
    static constexpr unsigned kPageSize = 100;

    CzelDataModel();

    // Binds the next model column to a result column; a bitmap column shows the icon of
    // its value (SetIcon), the others their text.
    void AddColumn(const std::string& sName, bool bBitmap = false);
    const std::string& GetColumnName(unsigned nCol) const;
    // The icon shown for a value of the bitmap column (an empty one for any other value).
    void SetIcon(const std::string& sValue, const wxBitmap& oBitmap);

    // The rows to show from now on (a new search); the next load starts at row 0. Without
    // a source the list is empty.
    void SetPageSource(std::unique_ptr<IzelPageSource> pSource);
    IzelPageSource* GetPageSource() const { return m_pSource.get(); }

    // Fills the page from the page start and tells the list the row count. A failed load
    // is reported through the source ("CzelDataModel::LoadDataFromDb %s") and leaves the
    // page and the list empty; the result is then false.
    bool LoadDataFromDb();

    unsigned GetPageStart() const { return m_nPageStart; }
    // The held page: "Result" with one child "Row" per row, attribute id = its index.
    const Strata::CTcpDataTreeItem& GetPage() const { return m_oPage; }
    // The held row of that index, or null when it is not in the page.
    const Strata::CTcpDataTreeItem* FindRow(unsigned nRow) const;
    // The row of that index, loading the page that starts at it when it is not held.
    const Strata::CTcpDataTreeItem* LoadRow(unsigned nRow);
    // A column of a held row; empty when the row is not held.
    std::string GetRowText(unsigned nRow, const std::string& sColumn) const;
    // A column of many rows (sorted ascending), read a few large pages at a time and
    // without touching the held page; false on a failed load (reported as above).
    bool GetColumnOfRows(const std::vector<unsigned>& rows, const std::string& sColumn,
                         std::vector<std::string>* pValues) const;
    // The index of the held row with that column value, or -1.
    int FindRowIndex(const std::string& sColumn, const std::string& sValue) const;
    // Pages loaded so far (for tests and measurements).
    unsigned GetLoadCount() const { return m_nLoads; }

    // wxDataViewVirtualListModel
    unsigned int GetColumnCount() const override;
    wxString GetColumnType(unsigned int nCol) const override;
    void GetValueByRow(wxVariant& variant, unsigned int nRow, unsigned int nCol) const override;
    bool SetValueByRow(const wxVariant& variant, unsigned int nRow, unsigned int nCol) override;
    bool GetAttrByRow(unsigned int nRow, unsigned int nCol,
                      wxDataViewItemAttr& attr) const override;

private:
    // bReport: show an error at once; a load asked for by the list while it draws shows
    // it (and a changed row count) once the drawing is over.
    bool Load(bool bReport);
    // Loads through the source; without one an empty list.
    bool LoadPage(int64_t nStart, int nPageSize, Strata::CTcpDataTreeItem* pPage, int64_t* pnCount,
                  std::string* psError) const;
    void Report(const std::string& sError) const;
    const wxBitmap& Icon(const std::string& sValue) const;

    std::unique_ptr<IzelPageSource> m_pSource;
    unsigned m_nPageStart = 0;
    unsigned m_nRowCount = 0;
    unsigned m_nLoads = 0;
    Strata::CTcpDataTreeItem m_oPage;
    std::vector<const Strata::CTcpDataTreeItem*> m_rows;  // the page's rows by position
    std::vector<std::string> m_columns;
    std::vector<bool> m_bitmapColumns;
    std::map<std::string, wxBitmap> m_icons;
    mutable wxBitmap m_oEmptyIcon;
};
