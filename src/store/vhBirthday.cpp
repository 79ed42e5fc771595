#include "store/vhBirthday.h"

#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <vector>

#include "dbipp/Dbh.h"
#include "dbipp/Ex.h"
#include "dbipp/Owned.h"
#include "dbipp/Row.h"
#include "dbipp/Sth.h"
#include "store/vhDb.h"
#include "store/vhGlobals.h"
#include "store/vhNotify.h"
#include "store/vhRowStore.h"
#include "strata/Date.h"
#include "strata/Exceptions.h"
#include "strata/TcpDataTreeItem.h"

using Strata::CDate;
using Strata::CTcpDataTreeItem;

namespace {
constexpr size_t kMaxEntries = 10;
constexpr int64_t kDaysAhead = 3;

void NoticeOnStderr(const std::string& sTitle, const std::string& sText)
{
    std::fprintf(stderr, "%s\n%s", sTitle.c_str(), sText.c_str());
}

// The date of the birthday in a year. Someone born on 29 February is reminded on the
// 28th in a year without that day: a day early rather than a day late.
CDate InYear(const CDate& oBirth, int nYear)
{
    CDate o(true);
    o.SetRaise(false);
    if (!o.SetDate(nYear, oBirth.GetMonth(), oBirth.GetDay()))
        o.SetDate(nYear, oBirth.GetMonth(), oBirth.GetDay() - 1);
    return o;
}

// The full month name in the program's language, in the form that follows a day number.
std::string MonthName(int nMonth)
{
    static const char* const kEnglish[] = {"January",   "February", "March",    "April",
                                           "May",       "June",     "July",     "August",
                                           "September", "October",  "November", "December"};
    const bool bRussian = g_pGlobals && g_pGlobals->m_sLang == "Russian";
    UErrorCode nStatus = U_ZERO_ERROR;
    icu::DateFormatSymbols oSymbols(icu::Locale(bRussian ? "ru" : "en"), nStatus);
    int32_t nCount = 0;
    const icu::UnicodeString* pMonths =
        U_SUCCESS(nStatus) ? oSymbols.getMonths(nCount, icu::DateFormatSymbols::FORMAT,
                                                icu::DateFormatSymbols::WIDE)
                           : nullptr;
    if (!pMonths || nMonth < 1 || nMonth > nCount)
        return kEnglish[(nMonth - 1) % 12];
    std::string s;
    pMonths[nMonth - 1].toUTF8String(s);
    return s;
}

std::string DayAndMonth(const CDate& o)
{
    char sz[8];
    std::snprintf(sz, sizeof sz, "%02d", o.GetDay());
    return std::string(sz) + " " + MonthName(o.GetMonth());
}

// A stored row as a record tree for the generic row save, with its fields replaced.
void RowForWriteBack(const DBIpp::CRow& oRow, const CTcpDataTreeItem& oFields,
                     CTcpDataTreeItem& oRecord)
{
    oRecord.SetName("Record");
    CTcpDataTreeItem* pRow = oRecord.AddChild("Row");
    pRow->SetAttr("table", "vh_row");
    pRow->SetAttr("table_base", "vh_row");
    for (const auto& oEntry : oRow) {
        const DBIpp::CField& f = oEntry.second;
        if (oEntry.first == "row_data")
            continue;
        if (f.m_bBlob)
            pRow->AddChild(oEntry.first)->SetBinary(f.m_nLength, f.m_pData);
        else
            pRow->AddChild(oEntry.first, f.ToString());
    }
    // The copy takes the stored root's name, which a safe written elsewhere may have chosen
    // freely; the row stores its fields as "row_data_tree" like every other record.
    CTcpDataTreeItem* pFields = pRow->AddChild("row_data_tree");
    pFields->CopyFrom(&oFields);
    pFields->SetName("row_data_tree");
    pRow->PackChild("row_data_tree", "row_data");
    // The digest stays that of the data as stored, so copies of the safe see the change.
    pRow->SetChildText("sha1", pFields->GetDigest());
    pFields->Remove();
}
}  // namespace

vhBirthdayNoticeFn g_f_ShowBirthdayNotice = &NoticeOnStderr;

void g_f_ResetShowBirthdayNotice()
{
    g_f_ShowBirthdayNotice = &NoticeOnStderr;
}

bool g_f_BirthdayRemindOn()
{
    return g_pGlobals && g_pGlobals->GetOptionBool("BirthdayRemind", false);
}

std::string CollectBirthdayReminders(bool bForce, const CDate& oToday)
{
    static const std::regex kDatePattern("[0-9]{4}-[0-9]{2}-[0-9]{2}");
    const std::string sToday = oToday.FormatIso();
    const int64_t nToday = oToday.GetJulianDate();
    std::map<std::string, std::string> entries;  // ordered by date
    std::vector<std::unique_ptr<CTcpDataTreeItem>> toWrite;
    {
        DBIpp::CSthPtr p(
            g_oDbh.Prepare("select * from vh_row where row_type_name='Contact' and is_deleted=0;"));
        // Rows are read one at a time: a safe's contacts may carry large photos.
        while (entries.size() < kMaxEntries) {
            const DBIpp::CRow* pRow = p->Fetch();
            if (!pRow)
                break;
            const DBIpp::CField* pData = pRow->Find("row_data");
            if (!pData || !pData->m_pData || pData->m_nLength <= 0)
                continue;
            CTcpDataTreeItem oFields;
            try {
                oFields.LoadBytes(reinterpret_cast<const unsigned char*>(pData->m_pData),
                                  static_cast<size_t>(pData->m_nLength));
            } catch (const Strata::CException&) {
                continue;  // a damaged record has no birthday to tell
            }
            const std::string sBirthday = oFields.GetChildText("birthday");
            if (!std::regex_search(sBirthday, kDatePattern))
                continue;
            CDate oBirth(true);
            oBirth.SetRaise(false);
            if (!oBirth.ParseDate(sBirthday))
                continue;
            CDate oShown = InYear(oBirth, oToday.GetYear());
            const int64_t d = oShown.GetJulianDate() - nToday;
            if (!bForce) {
                if (d < 0 || d > kDaysAhead)
                    continue;
                if (oFields.GetChildText("birthday-showdate") == sToday)
                    continue;
                oFields.SetChildText("birthday-showdate", sToday);
                toWrite.emplace_back(new CTcpDataTreeItem);
                RowForWriteBack(*pRow, oFields, *toWrite.back());
            }
            if (d < 0)
                oShown = InYear(oBirth, oToday.GetYear() + 1);
            // The age reached on the date shown.
            const int nAge = oShown.GetYear() - oBirth.GetYear();
            std::string sHeader = oFields.GetChildText("row_header");
            if (sHeader.empty())
                sHeader = pRow->GetString("row_header");
            entries[oShown.FormatIso()] = sHeader + " (" + std::to_string(nAge) + ")\n";
        }
    }
    // Only the rows themselves are written; their search rows stay as they are.
    for (auto& pRecord : toWrite)
        FzelGetSqlSave(*pRecord, false, nullptr);

    std::string sText;
    for (const auto& e : entries) {
        CDate o(true);
        o.ParseDate(e.first);
        sText += DayAndMonth(o) + ": " + e.second + "\n";
    }
    return sText;
}

bool ShowBirthdayReminders(bool bForce)
{
    return ShowBirthdayReminders(bForce, CDate());
}

bool ShowBirthdayReminders(bool bForce, const CDate& oToday)
{
    std::string sText;
    try {
        sText = CollectBirthdayReminders(bForce, oToday);
    } catch (const DBIpp::CEx& e) {
        g_f_ShowMessage(e.what());
        return false;
    }
    if (sText.empty())
        return false;
    g_f_ShowBirthdayNotice(g_f_TextUtf8("lbl-Birthday"), sText);
    return true;
}
