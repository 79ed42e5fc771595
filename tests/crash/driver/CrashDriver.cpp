// The crash test's child: runs store operations on the one safe of a program folder and
// reports each on standard output, "begin <what>" before it and "done" once it is
// committed, so that the parent knows what must survive a kill.
//
//   crash_driver stream HOME PASSWORD RUN SEED OPS CATALOGUE [KILL_AT]
//       OPS operations, of kinds chosen by SEED (every kind in turn when KILL_AT is
//       given), on records, categories and files named after RUN; CATALOGUE lists
//       backups it may restore, one "path<TAB>password" a line. With KILL_AT the process
//       kills itself at that flush, rename or removal.
//   crash_driver writer HOME PASSWORD TAG COUNT COUNTER_GUID
//       COUNT times: add a record and add one to the header of the counter record.
//
// Exit code 0 when all operations ran, 3 when one failed ("error <text>" is printed).
#include <signal.h>
#include <unistd.h>
#include <wx/init.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "SyncHookVfs.h"
#include "dbipp/Dbh.h"
#include "dbipp/Result.h"
#include "dbipp/Row.h"
#include "store/vhAtomicFile.h"
#include "store/vhBackup.h"
#include "store/vhCategories.h"
#include "store/vhDb.h"
#include "store/vhGlobals.h"
#include "store/vhNotify.h"
#include "store/vhRecords.h"
#include "store/vhRowStore.h"
#include "store/vhSafe.h"
#include "store/vhSafeInfo.h"
#include "store/vhTransaction.h"
#include "strata/TcpDataTreeItem.h"

using Strata::CTcpDataTreeItem;

namespace {
// One write per line, so that a kill never leaves half a line in the pipe.
void Say(const std::string& sLine)
{
    // The newline is joined to the text before writing, so the whole line goes out in a single
    // write; a short write ends the process with code 4, apart from 3 for a failed operation and 2
    // for bad usage.
    const std::string s = sLine + "\n";
    if (write(1, s.data(), s.size()) != static_cast<ssize_t>(s.size()))
        _exit(4);
}

[[noreturn]] void Fail(const std::string& sWhy)
{
    // Newlines become spaces because the parent reads the report line by line and must see the
    // whole reason on the one "error" line; _exit then ends at once without running destructors or
    // atexit handlers.
    std::string s = sWhy;
    for (char& c : s)
        if (c == '\n')
            c = ' ';
    Say("error " + s);
    _exit(3);
}

// The number of durable points passed so far; when it reaches s_nKillAt the process kills itself,
// so with KILL_AT 3 the third flush, rename or removal never finishes.
int s_nKillAt = 0;
int s_nPoints = 0;
void CountPoint(const char*)
{
    if (++s_nPoints == s_nKillAt)
        raise(SIGKILL);
}

// The program folder must list exactly one safe; its dbguid names the database file,
// "<dbguid>.base".
CTcpDataTreeItem s_oSafes;
std::string s_sDbguid;

void OpenTheSafe(const std::string& sPassword)
{
    int nSel = 0;
    if (!g_f_LoadSafeList(&s_oSafes, "", &nSel) || s_oSafes.CountChilds(nullptr) != 1)
        Fail("not exactly one safe");
    CTcpDataTreeItem* p = s_oSafes.GetFirstChild();
    s_sDbguid = p->GetChildText("dbguid");
    if (!OpenSafe(p, s_sDbguid + ".base", sPassword, p->GetChildText("k"), p->GetName(),
                  g_f_SafeTitle(*p)))
        Fail("the safe does not open");
}

std::vector<std::string> Strings(const std::string& sSql)
{
    // Gives the first column of each row as text.
    std::vector<std::string> v;
    DBIpp::CResult* pResult = g_oDbh.Query(sSql);
    while (const DBIpp::CRow* pRow = pResult->Fetch())
        v.push_back(pRow->begin()->second.ToString());
    pResult->Release();
    return v;
}

std::string SomeLiveRecord()
{
    // An empty string means no live record is left; Stream then turns an edit or trash into an
    // add.
    const auto v =
        Strings("select guid from vh_row where is_deleted = 0 order by random() limit 1;");
    return v.empty() ? std::string() : v[0];
}

void SetHeader(CTcpDataTreeItem& oRecord, const std::string& sHeader)
{
    // The header is kept in two places, the Row and its row_data_tree, and both get the same text;
    // the record must already have both children.
    CTcpDataTreeItem* pRow = oRecord.FindChild("Row");
    pRow->SetChildText("row_header", sHeader);
    pRow->FindChild("row_data_tree")->SetChildText("row_header", sHeader);
}

void NewNote(CTcpDataTreeItem& oRecord, const std::string& sGuid, const std::string& sHeader)
{
    // Clears the tree first, so a record that was loaded earlier can be reused for a fresh note
    // with the caller's guid.
    oRecord.Clear();
    oRecord.SetName("Record");
    CTcpDataTreeItem* pRow = oRecord.AddChild("Row");
    pRow->SetAttr("table", "vh_row");
    pRow->SetAttr("table_base", "vh_row");
    pRow->SetChildText("guid", sGuid);
    pRow->SetChildText("row_type_name", "Note");
    CTcpDataTreeItem* pTree = pRow->AddChild("row_data_tree");
    pTree->SetChildText("Note", "written by the crash driver");
    pTree->AddChild("categorys");
    SetHeader(oRecord, sHeader);
}

void Store(CTcpDataTreeItem& oRecord, bool bOwnTransaction)
{
    // bOwnTransaction is false only when the caller already holds a CvhTransaction around the
    // store.
    if (!StoreRecord(oRecord, bOwnTransaction))
        Fail("the record was not stored");
}

struct SBackup {
    std::string sPath;
    std::string sPassword;
};

int Stream(const std::string& sHome, std::string sPassword, const std::string& sRun, unsigned nSeed,
           int nOps, const std::string& sCatalogue)
{
    // Catalogue lines without a tab are skipped; sPassword is a copy because passwd and restore
    // change it during the run.
    std::vector<SBackup> backups;
    {
        std::ifstream in(sCatalogue);
        std::string sLine;
        while (std::getline(in, sLine)) {
            const size_t nTab = sLine.find('\t');
            if (nTab != std::string::npos)
                backups.push_back({sLine.substr(0, nTab), sLine.substr(nTab + 1)});
        }
    }
    OpenTheSafe(sPassword);
    // "ready" goes out before the hook is installed, so opening the safe counts no kill points,
    // and the parent may start its random wait.
    Say("ready");
    if (s_nKillAt)
        g_f_DurablePointHook = CountPoint;
    std::mt19937 rng(nSeed);
    // With KILL_AT every kind comes in a fixed turn of ten, so each run reaches the same points;
    // without it kKinds weights the draw: add 3 in 10, edit 2, the rest 1 each.
    static const char* const kTurns[] = {"add",    "add",    "edit", "trash",   "category",
                                         "backup", "passwd", "add",  "restore", "edit"};
    static const char* const kKinds[] = {"add",   "add",      "add",    "edit",   "edit",
                                         "trash", "category", "passwd", "backup", "restore"};
    for (int i = 0; i < nOps; ++i) {
        // For example, with KILL_AT set, i 13 takes kTurns[3], a trash.
        std::string sKind = s_nKillAt ? kTurns[i % 10] : kKinds[rng() % 10];
        const std::string sName = sRun + "-" + std::to_string(i);
        std::string sGuid;
        if (sKind == "edit" || sKind == "trash") {
            sGuid = SomeLiveRecord();
            if (sGuid.empty())
                sKind = "add";
        }
        // Rebuilt for each operation from the backups whose files still exist.
        std::vector<SBackup> restorable;
        for (const SBackup& b : backups)
            if (access(b.sPath.c_str(), F_OK) == 0)
                restorable.push_back(b);
        if (sKind == "restore" && restorable.empty())
            sKind = "backup";

        CTcpDataTreeItem oRecord;
        if (sKind == "add") {
            sGuid = "g" + sName;
            // The parent reads kind, guid and header from this line, for RUN k5 and i 2 "begin add
            // gk5-2 hk5-2", and adds the record to its model on "done".
            Say("begin add " + sGuid + " h" + sName);
            NewNote(oRecord, sGuid, "h" + sName);
            Store(oRecord, true);
        } else if (sKind == "edit") {
            Say("begin edit " + sGuid + " e" + sName);
            // Load, change and store are one transaction, committed together, so a kill leaves
            // either the old header or the new one.
            CvhTransaction oTx;
            if (!g_f_LoadRecord(sGuid, oRecord))
                Fail("no record " + sGuid);
            SetHeader(oRecord, "e" + sName);
            Store(oRecord, false);
            oTx.Commit();
        } else if (sKind == "trash") {
            Say("begin trash " + sGuid);
            g_f_TrashRecords({sGuid});
        } else if (sKind == "category") {
            Say("begin category cat-" + sName);
            if (!CreateCategory(g_f_GetCategoryTree(), "cat-" + sName))
                Fail("the category was not created");
        } else if (sKind == "passwd") {
            Say("begin passwd p" + sName);
            ChangePassword("p" + sName, "hint");
            // Updated right after the change so that later backups are listed with the password
            // they were made under.
            sPassword = "p" + sName;
        } else if (sKind == "backup") {
            const std::string sPath = sHome + "/backups/b" + sName + ".vhbak";
            // "begin backup " is thirteen characters; the parent takes the path from there as the
            // key for what that backup holds.
            Say("begin backup " + sPath);
            g_f_MakeBackup(wxString::FromUTF8(sPath));
            backups.push_back({sPath, sPassword});
        } else {
            const SBackup& b = restorable[rng() % restorable.size()];
            Say("begin restore " + b.sPath);
            // The safe is closed before its file is replaced, then opened again with the password
            // stored for that backup.
            g_f_CloseSafe();
            g_f_RestoreBackup(wxString::FromUTF8(b.sPath));
            sPassword = b.sPassword;
            OpenTheSafe(sPassword);
        }
        // Said only after the operation returned, so the parent treats it as committed.
        Say("done");
    }
    Say("end");
    return 0;
}

int Writer(const std::string& sPassword, const std::string& sTag, int nCount,
           const std::string& sCounter)
{
    OpenTheSafe(sPassword);
    for (int i = 0; i < nCount; ++i) {
        CTcpDataTreeItem oRecord;
        NewNote(oRecord, sTag + "-" + std::to_string(i), sTag);
        Store(oRecord, true);
        // Read, change, write: inside one transaction, so no other writer comes between.
        CvhTransaction oTx;
        if (!g_f_LoadRecord(sCounter, oRecord))
            Fail("no counter record");
        // The counter lives in the header as a decimal number; text atoi cannot read counts as 0.
        const int n = std::atoi(oRecord.FindChild("Row")->GetChildText("row_header").c_str());
        SetHeader(oRecord, std::to_string(n + 1));
        Store(oRecord, false);
        oTx.Commit();
    }
    Say("end");
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    // Installed first, before wx starts or any safe is opened.
    InstallSyncHookVfs();
    wxInitializer oWx;
    std::vector<std::string> args(argv + 1, argv + argc);
    // Any message the store would show ends the run as a failed operation, exit code 3.
    g_f_ShowMessage = [](const std::string& s) { Fail(s); };
    try {
        // stream takes seven arguments, or eight with KILL_AT; writer takes exactly six; anything
        // else reports "error usage" and exits with 2.
        if (args.size() >= 7 && args[0] == "stream") {
            s_nKillAt = args.size() > 7 ? std::atoi(args[7].c_str()) : 0;
            g_f_InitGlobalsAt("Varnholt", wxString::FromUTF8(args[1]));
            return Stream(args[1], args[2], args[3],
                          static_cast<unsigned>(std::atoi(args[4].c_str())),
                          std::atoi(args[5].c_str()), args[6]);
        }
        if (args.size() == 6 && args[0] == "writer") {
            g_f_InitGlobalsAt("Varnholt", wxString::FromUTF8(args[1]));
            return Writer(args[2], args[3], std::atoi(args[4].c_str()), args[5]);
        }
    } catch (const std::exception& e) {
        // An exception from the store also ends the run with "error <text>" and code 3.
        Fail(e.what());
    }
    Say("error usage");
    return 2;
}
