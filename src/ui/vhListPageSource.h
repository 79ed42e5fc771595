#pragma once
// The record list's rows: one search of the open safe (MakeListSearch), read a page at a
// time for the list model.
#include <string>

#include "store/vhListPager.h"
#include "store/vhSearch.h"
#include "zel-lib/src/zelPageSource.h"

class CvhListPageSource : public IzelPageSource {
public:
    explicit CvhListPageSource(const SvhListSearch& oSearch);

    // Reads the page from the open safe (CvhListPager: the pages read before make the
    // next ones short walks). A database error, an invalid full-text query among them, is
    // the failure, with the engine's message.
    bool LoadPage(int64_t nStart, int nPageSize, Strata::CTcpDataTreeItem* pPage, int64_t* pnCount,
                  std::string* psError) override;
    // Through the data layer's notifier (g_f_ShowMessage): the program's message box.
    void ReportError(const std::string& sMessage) override;

    const SvhListSearch& GetSearch() const { return m_oPager.GetSearch(); }

private:
    CvhListPager m_oPager;
};
