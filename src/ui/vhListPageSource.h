#pragma once
// The record list's rows: one search of the open safe (MakeListSearch), read a page at a
// time for the list model.
#include <string>

#include "store/vhSearch.h"
#include "zel-lib/src/zelPageSource.h"

class CvhListPageSource : public IzelPageSource {
public:
    explicit CvhListPageSource(const SvhListSearch& oSearch);

    // Runs the search's count and select statements on the open safe (LoadListPage). A
    // database error, an invalid full-text query among them, is the failure, with the
    // engine's message. A search without statements lists nothing and succeeds.
    bool LoadPage(int64_t nStart, int nPageSize, Strata::CTcpDataTreeItem* pPage, int64_t* pnCount,
                  std::string* psError) override;
    // Through the data layer's notifier (g_f_ShowMessage): the program's message box.
    void ReportError(const std::string& sMessage) override;

    const SvhListSearch& GetSearch() const { return m_oSearch; }

private:
    SvhListSearch m_oSearch;
};
