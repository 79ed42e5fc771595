#include "store/vhListPager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "dbipp/Dbh.h"
#include "dbipp/Ex.h"
#include "dbipp/Row.h"
#include "dbipp/Sth.h"
#include "store/vhDb.h"
#include "store/vhNotify.h"
#include "strata/TcpDataTreeItem.h"

using Strata::CTcpDataTreeItem;

namespace {
// A match read by its docid (a lookup in the records table) costs about this many steps
// of a walk along an index: the rare-term plan is taken when it reads fewer.
const int64_t kJoinCost = 8;
// Pages whose first and last rows are remembered.
const size_t kAnchors = 32;
// Matches read by docid are named in the statement itself up to this many; beyond, the
// list's index is walked instead.
const size_t kListedIds = 10000;

const char* const kSelect =
    "select vh_row.id, vh_row.guid, vh_row.row_header, vh_row.row_type_name, "
    "vh_row.row_created, vh_row.last_update from vh_row where ";

struct SthReleaser {
    void operator()(DBIpp::CSth* p) const
    {
        if (p)
            p->Release();
    }
};
using SthPtr = std::unique_ptr<DBIpp::CSth, SthReleaser>;

struct SParam {
    bool bInt;
    int64_t n;
    std::string s;
};

// bKept: a statement of fixed text that every load runs, kept compiled by the connection.
SthPtr Prepare(DBIpp::CDbh& oDbh, const std::string& sSql, const std::vector<SParam>& params,
               bool bKept = false)
{
    SthPtr p(bKept ? oDbh.PrepareKept(sSql) : oDbh.Prepare(sSql));
    for (size_t i = 0; i < params.size(); ++i) {
        const int nNum = static_cast<int>(i + 1);
        if (params[i].bInt)
            p->BindInt64(nNum, params[i].n);
        else
            p->BindText(nNum, params[i].s.data(), static_cast<int>(params[i].s.size()));
    }
    return p;
}

int64_t QueryInt(DBIpp::CDbh& oDbh, const std::string& sSql, const std::vector<SParam>& params,
                 bool bKept = false)
{
    SthPtr p = Prepare(oDbh, sSql, params, bKept);
    const DBIpp::CRow* pRow = p->Fetch();
    return pRow && pRow->begin() != pRow->end() ? pRow->begin()->second.ToInt64() : 0;
}

std::vector<SParam> Texts(const std::vector<std::string>& v)
{
    std::vector<SParam> params;
    for (const std::string& s : v)
        params.push_back(SParam{false, 0, s});
    return params;
}

// The rows a load read, kept flat: the columns' names once, and every value (its text up
// to the first zero byte) zero-terminated in one buffer. The list reloads its page at every
// scroll and search; a row then costs no allocation of its own.
class CFetched {
public:
    void Clear()
    {
        m_names.clear();
        m_bytes.clear();
        m_offsets.clear();
    }
    // Appends a fetched row. Every row of a load comes from the same select list: the
    // first one names the columns.
    void Add(const DBIpp::CRow& oRow)
    {
        if (m_names.empty())
            for (const auto& oEntry : oRow)
                m_names.push_back(oEntry.first);
        for (const auto& oEntry : oRow) {
            m_offsets.push_back(m_bytes.size());
            m_bytes.append(oEntry.second.m_pData, static_cast<size_t>(oEntry.second.TextLength()));
            m_bytes.push_back('\0');
        }
    }
    size_t Rows() const { return m_names.empty() ? 0 : m_offsets.size() / m_names.size(); }
    const std::vector<std::string>& Names() const { return m_names; }
    const char* Value(size_t nRow, size_t nColumn) const
    {
        return m_bytes.data() + m_offsets[nRow * m_names.size() + nColumn];
    }
    // Appends row nRow of another load of the same select list.
    void AddRow(const CFetched& o, size_t nRow)
    {
        if (m_names.empty())
            m_names = o.m_names;
        for (size_t i = 0; i < o.m_names.size(); ++i) {
            m_offsets.push_back(m_bytes.size());
            m_bytes.append(o.Value(nRow, i));
            m_bytes.push_back('\0');
        }
    }
    // The value of the named column; empty when there is no such column.
    std::string ValueOf(size_t nRow, const std::string& sName) const
    {
        for (size_t i = 0; i < m_names.size(); ++i)
            if (m_names[i] == sName)
                return Value(nRow, i);
        return std::string();
    }
    void Reverse()
    {
        const size_t nColumns = m_names.size();
        for (size_t i = 0, j = Rows(); nColumns && i + 1 < j; ++i, --j)
            std::swap_ranges(m_offsets.begin() + static_cast<std::ptrdiff_t>(i * nColumns),
                             m_offsets.begin() + static_cast<std::ptrdiff_t>((i + 1) * nColumns),
                             m_offsets.begin() + static_cast<std::ptrdiff_t>((j - 1) * nColumns));
    }

private:
    std::vector<std::string> m_names;
    std::string m_bytes;
    std::vector<size_t> m_offsets;  // per row and column, into m_bytes
};

// Whether a page left by an earlier load can be refilled in place: only "Row" children,
// each with nothing but its "id" attribute.
bool IsReusablePage(const CTcpDataTreeItem& oPage)
{
    if (oPage.GetFirstAttr() || std::string(oPage.GetName() ? oPage.GetName() : "") != "Result")
        return false;
    for (const CTcpDataTreeItem* p = oPage.GetFirstChild(); p; p = p->GetNext()) {
        const CTcpDataTreeItem* pAttr = p->GetFirstAttr();
        if (!p->GetName() || std::string(p->GetName()) != "Row" || !pAttr || pAttr->GetNext() ||
            !pAttr->GetName() || std::string(pAttr->GetName()) != "id")
            return false;
    }
    return true;
}

// The list reloads its page at every scroll and search: a row item of the last load that
// holds the same columns is refilled instead of freed and made again.
void FillRowItem(const CFetched& rows, size_t nRow, CTcpDataTreeItem* pItem)
{
    const std::vector<std::string>& names = rows.Names();
    CTcpDataTreeItem* pChild = pItem->GetFirstChild();
    size_t i = 0;
    for (; i < names.size() && pChild; ++i, pChild = pChild->GetNext()) {
        if (pChild->IsBinary() || !pChild->GetName() || names[i] != pChild->GetName())
            break;
        pChild->SetText(rows.Value(nRow, i));
    }
    if (i == names.size() && !pChild)
        return;
    while (CTcpDataTreeItem* p = pItem->GetFirstChild())
        p->Remove();
    for (i = 0; i < names.size(); ++i)
        pItem->AddChild(names[i].c_str(), rows.Value(nRow, i));
}

void FillPage(const CFetched& rows, int64_t nStart, CTcpDataTreeItem* pPage)
{
    if (!IsReusablePage(*pPage)) {
        pPage->Clear();
        pPage->SetName("Result");
    }
    CTcpDataTreeItem* pReuse = pPage->GetFirstChild();
    int64_t nIndex = nStart;
    for (size_t nRow = 0; nRow < rows.Rows(); ++nRow) {
        CTcpDataTreeItem* pItem = pReuse ? pReuse : pPage->AddChild("Row");
        if (pReuse)
            pReuse = pReuse->GetNext();
        pItem->SetAttr("id", std::to_string(nIndex++));
        FillRowItem(rows, nRow, pItem);
    }
    while (pReuse) {
        CTcpDataTreeItem* pLeft = pReuse;
        pReuse = pReuse->GetNext();
        pLeft->Remove();
    }
}

// "a, b, c": ids for an "in (...)" of a statement.
std::string IdList(std::vector<int64_t>::const_iterator first,
                   std::vector<int64_t>::const_iterator last)
{
    std::string s;
    for (auto it = first; it != last; ++it) {
        if (it != first)
            s += ", ";
        s += std::to_string(*it);
    }
    return s;
}
}  // namespace

// How one page is read: from which known row (none: an end of the list), in which
// direction, skipping how many index rows, and whether matches are read by docid.
struct CvhListPager::SPlan {
    const SAnchor* pAnchor = nullptr;
    bool bReverse = false;
    int64_t nOffset = 0;
    bool bJoin = false;
};

CvhListPager::CvhListPager(const SvhListSearch& oSearch) : m_oSearch(oSearch)
{
    // The engine takes one MATCH per instance of the full-text table: each filter is a set
    // of docids, which are the records' ids.
    if (!m_oSearch.sCategoryMatch.empty()) {
        m_filters.push_back("vh_categorys");
        m_params.push_back(m_oSearch.sCategoryMatch);
    }
    if (!m_oSearch.sTextMatch.empty()) {
        m_filters.push_back("search_keys");
        m_params.push_back(m_oSearch.sTextMatch);
    }
}

bool CvhListPager::StillCounted(DBIpp::CDbh& oDbh)
{
    const int64_t nChanges = QueryInt(oDbh, "select total_changes();", {}, true);
    const int64_t nVersion = QueryInt(oDbh, "PRAGMA data_version;", {}, true);
    const bool bSame = m_nCount >= 0 && m_pCountedOn == &oDbh && nChanges == m_nChanges &&
                       nVersion == m_nDataVersion;
    m_nChanges = nChanges;
    m_nDataVersion = nVersion;
    m_pCountedOn = &oDbh;
    return bSame;
}

void CvhListPager::Count(DBIpp::CDbh& oDbh)
{
    m_nCount = -1;
    const int nState = m_oSearch.bTrash ? 1 : 0;
    int64_t nTotal = 0;
    m_nInState = 0;
    bool bBelow = false, bAbove = false, bNull = false;  // records in other states
    {
        SthPtr p = Prepare(oDbh, "select state, n from vh_row_count;", {}, true);
        while (const DBIpp::CRow* pRow = p->Fetch()) {
            const int64_t n = pRow->Field("n").ToInt64();
            const int64_t nOf = pRow->Field("state").ToInt64();
            nTotal += n;
            if (nOf == nState)
                m_nInState = n;
            else if (n > 0 && nOf == -1)
                bNull = bBelow = true;  // -1 stands for no state, and for itself
            else if (n > 0)
                (nOf < nState ? bBelow : bAbove) = true;
        }
    }
    if (m_filters.empty()) {
        m_nMatches = m_nCount = m_nInState;
        return;
    }
    // The matches in any state, read once: the list's walks test their rows against them,
    // and a few are named to the statement that reads them.
    std::string sSql = "select docid from vh_row_keys where " + m_filters.back() + " MATCH ?";
    std::vector<std::string> args{m_params.back()};
    if (m_filters.size() > 1) {
        sSql += " and docid in (select docid from vh_row_keys where " + m_filters[0] + " MATCH ?)";
        args.push_back(m_params[0]);
    }
    m_matches.clear();
    {
        SthPtr p = Prepare(oDbh, sSql + ";", Texts(args));
        int64_t nDocid = 0;
        while (p->FetchInt64(&nDocid))
            m_matches.push_back(nDocid);
    }
    if (!std::is_sorted(m_matches.begin(), m_matches.end()))
        std::sort(m_matches.begin(), m_matches.end());
    m_nMatches = static_cast<int64_t>(m_matches.size());
    if (m_nMatches == 0) {
        m_nCount = 0;
        return;
    }
    auto Filters = [this](bool bDriveByDocid) {
        std::string s;
        for (size_t i = 0; i < m_filters.size(); ++i)
            s += std::string(" and ") + (bDriveByDocid && i == 0 ? "" : "+") +
                 "vh_row.id in (select docid from vh_row_keys where " + m_filters[i] + " MATCH ?)";
        return s;
    };
    const std::string sState = std::to_string(nState);
    const int64_t nWalkState = m_nInState, nWalkOthers = nTotal - m_nInState;
    const int64_t nJoin = m_nMatches * kJoinCost;
    if (nWalkOthers == 0) {
        // Every search row names one record (its docid is the record's id and goes with
        // it): with every record in the listed state, every match is listed.
        m_nCount = m_nMatches;
    } else if (nJoin <= std::min(nWalkState, nWalkOthers)) {
        m_nCount = QueryInt(
            oDbh,
            "select count(*) from vh_row where +vh_row.is_deleted=" + sState + Filters(true) + ";",
            Texts(m_params));
    } else if (nWalkState <= nWalkOthers) {
        m_nCount = QueryInt(
            oDbh,
            "select count(*) from vh_row where vh_row.is_deleted=" + sState + Filters(false) + ";",
            Texts(m_params));
    } else {
        // The matches in the listed state are the matches less those elsewhere; each
        // range of other states that holds records is walked.
        std::string sOthers = "select 0";
        std::vector<std::string> args3;
        const std::pair<bool, std::string> kinds[] = {{bBelow, "vh_row.is_deleted<" + sState},
                                                      {bAbove, "vh_row.is_deleted>" + sState},
                                                      {bNull, "vh_row.is_deleted is null"}};
        for (const auto& k : kinds) {
            if (!k.first)
                continue;
            sOthers += " + (select count(*) from vh_row where " + k.second + Filters(false) + ")";
            args3.insert(args3.end(), m_params.begin(), m_params.end());
        }
        m_nCount = m_nMatches - QueryInt(oDbh, sOthers + ";", Texts(args3));
    }
}

void CvhListPager::Remember(const SAnchor& oAnchor)
{
    for (SAnchor& a : m_anchors)
        if (a.nIndex == oAnchor.nIndex) {
            a = oAnchor;
            return;
        }
    if (m_anchors.size() >= kAnchors)
        m_anchors.erase(m_anchors.begin());
    m_anchors.push_back(oAnchor);
}

bool CvhListPager::LoadPage(int64_t nStart, int nPageSize, CTcpDataTreeItem* pPage,
                            int64_t* pnCount, const std::string& sContext, DBIpp::CDbh* pDbh)
{
    if (pnCount)
        *pnCount = 0;
    if (nStart < 0)
        nStart = 0;
    if (nPageSize < 0)
        nPageSize = 0;
    m_nLastSkipped = 0;
    DBIpp::CDbh& oDbh = g_f_Dbh(pDbh);
    CFetched rows;
    try {
        if (!StillCounted(oDbh)) {
            m_anchors.clear();
            Count(oDbh);
            // Counted on the state before the count: anything later is seen next time.
        }
        const int64_t nCount = m_nCount;
        const int64_t nEnd = std::min<int64_t>(nStart + nPageSize, nCount);
        if (nStart < nEnd) {
            const int64_t nRows = nEnd - nStart;
            // The shortest walk: from the top, backwards from the bottom, or from a row
            // already seen, in either direction.
            std::vector<SPlan> plans;
            plans.push_back(SPlan{nullptr, false, nStart, false});
            plans.push_back(SPlan{nullptr, true, nCount - nEnd, false});
            for (const SAnchor& a : m_anchors) {
                if (a.nIndex <= nStart)
                    plans.push_back(SPlan{&a, false, nStart - a.nIndex, false});
                if (a.nIndex >= nEnd - 1)
                    plans.push_back(SPlan{&a, true, a.nIndex - (nEnd - 1), false});
            }
            SPlan oPlan = *std::min_element(
                plans.begin(), plans.end(),
                [](const SPlan& a, const SPlan& b) { return a.nOffset < b.nOffset; });
            if (!m_filters.empty()) {
                // Walking the list's index meets a match every nInState/nCount rows; the
                // matches read by docid are all read, then sorted.
                const int64_t nWalk = (oPlan.nOffset + nRows) * std::max<int64_t>(m_nInState, 1) /
                                      std::max<int64_t>(nCount, 1);
                oPlan.bJoin = m_nMatches * kJoinCost < nWalk && m_matches.size() <= kListedIds;
            }
            auto Read = [&](const SPlan& p, int64_t nLimit) {
                rows.Clear();
                m_nLastSkipped = p.nOffset;
                const bool bIdOrder = m_oSearch.sSortColumn == "id";
                const bool bAscending = m_oSearch.bAscending != p.bReverse;
                const std::string sDir = bAscending ? " asc" : " desc";
                // A search walks the list's index reading ids only and keeps the matches
                // here; their rows are read afterwards. Few matches are named to the
                // statement, which reads them by id (the deletion state must then not lead
                // the engine to the list's indexes, or it would walk all of them instead).
                const bool bTestHere = !m_filters.empty() && !p.bJoin;
                std::string sBase = (bTestHere ? std::string("select vh_row.id from vh_row where ")
                                               : std::string(kSelect)) +
                                    (p.bJoin ? "+" : "") +
                                    "vh_row.is_deleted=" + (m_oSearch.bTrash ? "1" : "0");
                if (p.bJoin)
                    sBase +=
                        " and vh_row.id in (" + IdList(m_matches.begin(), m_matches.end()) + ")";
                const std::vector<SParam> base;
                std::vector<int64_t> ids;  // the matches kept by a walk, in its order
                auto IsMatch = [this](int64_t nId) {
                    return std::binary_search(m_matches.begin(), m_matches.end(), nId);
                };
                const std::string sColumn = "vh_row." + m_oSearch.sSortColumn;
                const std::string sOrder = " order by " +
                                           (bIdOrder ? std::string() : sColumn + sDir + ", ") +
                                           "vh_row.id" + sDir;
                const char* szOp = bAscending ? " >= " : " <= ";
                const char* szBeyond = bAscending ? " > " : " < ";
                // Runs one statement (conditions and their values added to the filters) for
                // at most nMax rows after nSkip; the rows it gave.
                auto Run = [&](const std::string& sWhere, const std::vector<SParam>& more,
                               const std::string& sOrderBy, int64_t nMax, int64_t nSkip) {
                    std::vector<SParam> params = base;
                    params.insert(params.end(), more.begin(), more.end());
                    int64_t n = 0;
                    if (bTestHere) {
                        SthPtr pSth = Prepare(oDbh, sBase + sWhere + sOrderBy + ";", params);
                        int64_t nId = 0;
                        while (n < nMax && pSth->FetchInt64(&nId)) {
                            if (!IsMatch(nId))
                                continue;
                            if (nSkip > 0) {
                                --nSkip;
                                continue;
                            }
                            ids.push_back(nId);
                            ++n;
                        }
                        return n;
                    }
                    SthPtr pSth =
                        Prepare(oDbh,
                                sBase + sWhere + sOrderBy + " limit " + std::to_string(nMax) +
                                    " offset " + std::to_string(nSkip) + ";",
                                params);
                    while (const DBIpp::CRow* pRow = pSth->Fetch()) {
                        rows.Add(*pRow);
                        ++n;
                    }
                    return n;
                };
                const SParam oId{true, p.pAnchor ? p.pAnchor->nId : 0, std::string()};
                if (!p.pAnchor) {
                    Run(std::string(), {}, sOrder, nLimit, p.nOffset);
                } else if (bIdOrder) {
                    Run(std::string(" and vh_row.id") + szOp + "?", {oId}, sOrder, nLimit,
                        p.nOffset);
                } else {
                    // The engine walks a row-value range by its first column only, and an
                    // import stamps thousands of records with one time: the rest of the
                    // anchor's run of equal values is read by id, then the values beyond.
                    const SParam oKey{false, 0, p.pAnchor->sKey};
                    const std::string sSame = " and " + sColumn + " = ? and vh_row.id" + szOp + "?";
                    const int64_t nSame =
                        Run(sSame, {oKey, oId}, " order by vh_row.id" + sDir, nLimit, p.nOffset);
                    if (nSame < nLimit) {
                        int64_t nSkip = 0;
                        if (nSame == 0 && p.nOffset > 0) {
                            // All of the run was skipped: how much of the skip it took.
                            std::vector<SParam> params = base;
                            params.push_back(oKey);
                            params.push_back(oId);
                            const std::string sWhere =
                                sBase.substr(sBase.find(" from vh_row where ") + 19) + sSame;
                            int64_t nRun = 0;
                            if (bTestHere) {
                                SthPtr pSth = Prepare(
                                    oDbh, "select vh_row.id from vh_row where " + sWhere + ";",
                                    params);
                                int64_t nId = 0;
                                while (pSth->FetchInt64(&nId))
                                    nRun += IsMatch(nId) ? 1 : 0;
                            } else {
                                nRun = QueryInt(oDbh,
                                                "select count(*) from vh_row where " + sWhere + ";",
                                                params);
                            }
                            nSkip = p.nOffset - nRun;
                        }
                        Run(" and " + sColumn + szBeyond + "?", {oKey}, sOrder, nLimit - nSame,
                            nSkip);
                    }
                }
                if (!ids.empty()) {
                    // The rows of the matches kept, in the walk's order.
                    std::vector<int64_t> sorted = ids;
                    std::sort(sorted.begin(), sorted.end());
                    CFetched found;
                    SthPtr pSth = Prepare(oDbh,
                                          std::string(kSelect) + "vh_row.id in (" +
                                              IdList(sorted.begin(), sorted.end()) + ");",
                                          {});
                    while (const DBIpp::CRow* pRow = pSth->Fetch())
                        found.Add(*pRow);
                    std::map<int64_t, size_t> at;
                    for (size_t i = 0; i < found.Rows(); ++i)
                        at[std::strtoll(found.ValueOf(i, "id").c_str(), nullptr, 10)] = i;
                    for (int64_t nId : ids) {
                        const auto it = at.find(nId);
                        if (it != at.end())
                            rows.AddRow(found, it->second);
                    }
                }
                if (p.bReverse)
                    rows.Reverse();
            };
            Read(oPlan, nRows);
            if (static_cast<int64_t>(rows.Rows()) != nRows && (oPlan.pAnchor || oPlan.bReverse)) {
                // A key that compares as no value (an SQL NULL) cannot anchor a walk: the
                // plain walk from the top is always right.
                m_anchors.clear();
                Read(SPlan{nullptr, false, nStart, oPlan.bJoin}, nRows);
            }
            // A key read back as empty may have been NULL: such rows anchor nothing.
            for (size_t i : {size_t(0), rows.Rows() - 1}) {
                if (i >= rows.Rows())
                    continue;
                const std::string sKey = rows.ValueOf(i, m_oSearch.sSortColumn);
                const int64_t nId = std::strtoll(rows.ValueOf(i, "id").c_str(), nullptr, 10);
                if (!sKey.empty())
                    Remember(SAnchor{nStart + static_cast<int64_t>(i), sKey, nId});
            }
        }
        FillPage(rows, nStart, pPage);
        if (pnCount)
            *pnCount = nCount;
    } catch (const DBIpp::CEx& e) {
        m_nCount = -1;
        m_anchors.clear();
        pPage->Clear();
        pPage->SetName("Result");
        g_f_ShowMessage(sContext.empty() ? std::string(e.what()) : sContext + " " + e.what());
        return false;
    }
    return true;
}
