/*
 * Builds the three history pages as HTML strings. Each one reads vh_history rows newest first
 * through ReadEntries. For every entry it appends a nested header table with the local time, the
 * change kind and a restore link, followed by the entry's comparison rows. The category page also
 * deletes older entries once it is full.
 */
#include "store/vhHistoryHtml.h"

#include <wx/datetime.h>

#include "dbipp/Quote.h"
#include "store/vhDb.h"
#include "store/vhGlobals.h"
#include "store/vhHistory.h"
#include "store/vhHtmlEscape.h"
#include "store/vhNotify.h"
#include "store/vhRowStore.h"
#include "strata/TcpDataTreeItem.h"
#include "strata/TextUtil.h"

using Strata::CTcpDataTreeItem;

namespace {

const char* const kHead =
    "<html> <head> <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
    "<title>History</title> </head> <body>\n"
    "<table width=\"100%\"  border=\"0\">";
const char* const kTail = "</table>\n\n</body> </html>";
// Each entry opens a nested table inside a three-column cell; the caller closes it with
// </table></td></tr> after the entry's header rows.
const char* const kEntryStart =
    "<tr><td colspan=3  BGCOLOR=\"#f3f3f3\"><table border=\"0\" width=\"100%\">\n";

std::string Text(const char* szKey)
{
    return g_f_TextUtf8(szKey);
}

// The entry's UTC time stamp in local time; a stamp that does not parse is shown as it is.
std::string LocalTime(const std::string& sUtc)
{
    wxDateTime dt;
    wxString::const_iterator itEnd;
    const wxString s = wxString::FromUTF8(sUtc);
    // itEnd must reach the end, so a stamp with anything after the seconds counts as unparsed and
    // is shown escaped, exactly as stored.
    if (!dt.ParseFormat(s, "%Y-%m-%d %H:%M:%S", &itEnd) || itEnd != s.end())
        return g_f_EscapeHtml(sUtc);
    // The stamp is parsed as if it were local time and then shifted from UTC to the local zone; %c
    // gives the locale's date and time form.
    dt.MakeFromUTC();
    return g_f_EscapeHtml(dt.Format("%c").ToStdString(wxConvUTF8));
}

std::string ChangeKind(const CTcpDataTreeItem& oEntry)
{
    // Only the text "1" in history_sync marks a change saved for another copy; any other value,
    // including empty, counts as a local change.
    return Text(oEntry.GetChildText("history_sync") == "1" ? "lbl-Sync-changes"
                                                           : "lbl-Local-changes");
}

std::string Link(const char* szKind, const CTcpDataTreeItem& oEntry)
{
    // The guid is escaped including the apostrophe, because the href is single-quoted;
    // g_f_RestoreHistory reads the link back as history_<kind>:<guid>.
    return std::string("<a href='history_") + szKind + ":" +
           g_f_EscapeHtml(oEntry.GetChildText("guid")) + "'>" + Text("lbl-Restore") + "</a>";
}

// The comparison rows of an entry, tinted; none when its tree cannot be unpacked.
std::string DiffRows(CTcpDataTreeItem& oEntry)
{
    std::string sRows;
    // An entry whose packed tree cannot be unpacked still gets its header, only without comparison
    // rows.
    if (!oEntry.UnpackChild("history_diff", "history_diff_tree"))
        return sRows;
    const CTcpDataTreeItem* pDiff = oEntry.FindChild("history_diff_tree")->FindChild("DiffHtml");
    for (const CTcpDataTreeItem* p = pDiff ? pDiff->GetFirstChild() : nullptr; p;
         p = p->GetNext()) {
        std::string s = p->GetChildText("HtmlText");
        Strata::ReplaceAll(s, "<tr>", "<tr BGCOLOR=#f2fef1>");
        sRows += s;
    }
    return sRows;
}

std::string ColumnHeads(const char* szRowStart)
{
    return std::string(szRowStart) + "<th>" + Text("lbl-Old-value") +
           "</th><th width=1>&nbsp;</th><th>" + Text("lbl-New-value") + "</th></tr>";
}

// A failing query has been shown by FzelGetRowQ; the page lists what was read.
void ReadEntries(const std::string& sSql, CTcpDataTreeItem& oRows)
{
    oRows.SetName("Rows");
    g_f_ClearSqlBuf();
    g_oSqlBuf << sSql;
    FzelGetRowQ(nullptr, &oRows);
}

}  // namespace

vhHistoryPage g_f_HistoryPageAllRows()
{
    CTcpDataTreeItem oRows;
    // The join with vh_row drops entries whose record was deleted for good, and the tab-name
    // filter drops category entries; "id desc" puts the newest first.
    ReadEntries(
        "select  vh_row.row_header, vh_history.*  from vh_history, vh_row where "
        "vh_row.guid=vh_history.parent_guid and history_tab_name='vh_row' order by id desc "
        "limit 200;\n",
        oRows);
    vhHistoryPage oPage;
    oPage.m_sHtml = kHead;
    for (CTcpDataTreeItem* p = oRows.FindChild("Row"); p; p = p->FindNext("Row")) {
        std::string& s = oPage.m_sHtml;
        s += kEntryStart;
        s += "<tr><th colspan=3 BGCOLOR=\"#1287b4\"><font  COLOR=\"#fcfcfc\">" +
             g_f_EscapeHtml(p->GetChildText("row_header")) + "</font></th></tr>\n";
        s += "<tr ><td>" + LocalTime(p->GetChildText("last_update")) + "<b> " + ChangeKind(*p) +
             "</b></td><td>&nbsp;</td><td width=1>" + Link("row", *p) + "</td></tr>\n";
        // Closes the nested table opened by kEntryStart; the column heads and comparison rows go
        // into the outer table.
        s += "</table>\n</td></tr>\n";
        s += ColumnHeads("<tr  BGCOLOR=#f3f3f3>");
        s += DiffRows(*p);
        s += "<tr bgcolor='#ffffff'><td colspan=\"3\">&nbsp;</td></tr>";
        ++oPage.m_nEntries;
    }
    oPage.m_sHtml += kTail;
    return oPage;
}

vhHistoryPage g_f_HistoryPageCategories()
{
    CTcpDataTreeItem oRows;
    ReadEntries(std::string("select  *  from vh_history where history_tab_name='category_tree' and "
                            "parent_guid=") +
                    DBIpp::Quote(kHistoryKeyCategories) + " order by id desc  limit " +
                    std::to_string(kCategoryHistoryKeep) + ";\n",
                oRows);
    vhHistoryPage oPage;
    oPage.m_sHtml = kHead + ColumnHeads("<tr  BGCOLOR=#f3f3f3>");
    std::string sOldestId;
    for (CTcpDataTreeItem* p = oRows.FindChild("Row"); p; p = p->FindNext("Row")) {
        std::string& s = oPage.m_sHtml;
        s += kEntryStart;
        s += "<tr ><td>" + LocalTime(p->GetChildText("last_update")) + "<b> " + ChangeKind(*p) +
             "</b></td><td>&nbsp;</td><td width=1>" + Link("categories", *p) +
             "</td></tr></table>\n</td></tr>\n";
        s += DiffRows(*p);
        s += "<tr ><td colspan=\"3\" bgcolor='#ffffff'>&nbsp;</td></tr>";
        // Rows arrive in descending id order, so after the loop this holds the smallest id shown.
        sOldestId = p->GetChildText("id");
        ++oPage.m_nEntries;
    }
    oPage.m_sHtml += kTail;

    // Trimming runs only when the page is full. With 30 entries shown, say ids 100 down to 71,
    // every category entry with an id below 71 is deleted.
    if (oPage.m_nEntries == kCategoryHistoryKeep) {
        try {
            // An id that std::stoll cannot parse also throws and lands in the same handler; the
            // page is returned either way.
            g_oDbh.Do("delete from vh_history where id < " + std::to_string(std::stoll(sOldestId)) +
                      " and parent_guid=" + g_f_SqlLiteral(kHistoryKeyCategories));
        } catch (const std::exception& e) {
            g_f_ShowMessage(e.what());
        }
    }
    return oPage;
}

vhHistoryPage g_f_HistoryPageRecord(const std::string& sGuid)
{
    CTcpDataTreeItem oRows;
    // This page has its own literal limit of 30 and trims nothing. It lists entries of any
    // history_tab_name that share this parent_guid.
    ReadEntries("select  *  from vh_history where parent_guid=" + DBIpp::Quote(sGuid) +
                    " order by id desc  limit 30;\n",
                oRows);
    vhHistoryPage oPage;
    oPage.m_sHtml = kHead + ColumnHeads("<tr>");
    for (CTcpDataTreeItem* p = oRows.FindChild("Row"); p; p = p->FindNext("Row")) {
        std::string& s = oPage.m_sHtml;
        s += kEntryStart;
        s += "<tr ><td>" + LocalTime(p->GetChildText("last_update")) + "<b> " + ChangeKind(*p) +
             "</b></td><td>&nbsp;</td><td width=1>" + Link("row", *p) +
             "</td></tr></table>\n</td></tr>\n";
        s += DiffRows(*p);
        s += "<tr ><td colspan=\"3\">&nbsp;</td></tr>";
        ++oPage.m_nEntries;
    }
    oPage.m_sHtml += kTail;
    return oPage;
}
