/*
 * Adapts the list pager to the page-source interface. While a page loads, the message the data
 * layer would show is caught here and returned as the load's error text.
 */
#include "ui/vhListPageSource.h"

#include "store/vhNotify.h"
#include "strata/TcpDataTreeItem.h"

namespace {
// The pager tells its failure to the notifier; here it is caught and handed back.
std::string& Caught()
{
    static std::string s;
    return s;
}
void Catch(const std::string& sText)
{
    Caught() = sText;
}
}  // namespace

CvhListPageSource::CvhListPageSource(const SvhListSearch& oSearch) : m_oPager(oSearch) {}

bool CvhListPageSource::LoadPage(int64_t nStart, int nPageSize, Strata::CTcpDataTreeItem* pPage,
                                 int64_t* pnCount, std::string* psError)
{
    // Cleared first so that a message from an earlier call is never returned for this one.
    Caught().clear();
    bool bOk = false;
    {
        CvhNotifyGuard oCatch(&Catch);
        bOk = m_oPager.LoadPage(nStart, nPageSize, pPage, pnCount);
    }
    if (!bOk)
        *psError = Caught();
    return bOk;
}

void CvhListPageSource::ReportError(const std::string& sMessage)
{
    g_f_ShowMessage(sMessage);
}
