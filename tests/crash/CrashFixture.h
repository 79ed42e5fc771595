#pragma once
// The parent's side of the crash test: a program folder with one safe, the driver started
// on it as a child whose report is read from a pipe, and what the safe must hold.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dbipp/Dbh.h"
#include "dbipp/Field.h"
#include "dbipp/Result.h"
#include "dbipp/Row.h"
#include "store/vhCategories.h"
#include "store/vhDb.h"
#include "store/vhGlobals.h"
#include "store/vhNotify.h"
#include "store/vhSafe.h"
#include "store/vhSafeInfo.h"
#include "store/vhSafeKeys.h"
#include "strata/TcpDataTreeItem.h"

namespace crashtest {

namespace fs = std::filesystem;

// The driver running as a child; what it reported, line by line.
class CChild {
public:
    explicit CChild(const std::vector<std::string>& args)
    {
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("pipe failed");
        m_nPid = fork();
        if (m_nPid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            std::vector<char*> argv;
            static std::string s_sDriver = VH_CRASH_DRIVER;
            argv.push_back(&s_sDriver[0]);
            std::vector<std::string> copy = args;
            for (std::string& s : copy)
                argv.push_back(&s[0]);
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        m_nFd = fds[0];
    }
    ~CChild()
    {
        if (m_nPid > 0 && !m_bReaped) {
            kill(m_nPid, SIGKILL);
            waitpid(m_nPid, nullptr, 0);
        }
        if (m_nFd >= 0)
            close(m_nFd);
    }
    // The next line, or false at the end of the report or after nTimeoutMs.
    bool ReadLine(std::string* pLine, int nTimeoutMs)
    {
        for (;;) {
            const size_t n = m_sBuf.find('\n');
            if (n != std::string::npos) {
                *pLine = m_sBuf.substr(0, n);
                m_sBuf.erase(0, n + 1);
                m_lines.push_back(*pLine);
                return true;
            }
            pollfd p{m_nFd, POLLIN, 0};
            if (poll(&p, 1, nTimeoutMs) <= 0)
                return false;
            char buf[4096];
            const ssize_t nRead = read(m_nFd, buf, sizeof buf);
            if (nRead <= 0)
                return false;
            m_sBuf.append(buf, static_cast<size_t>(nRead));
        }
    }
    // Kills the child (unless it ended), reads the rest of its report; its exit status.
    int KillAndReap(bool bKill)
    {
        if (bKill)
            kill(m_nPid, SIGKILL);
        std::string s;
        while (ReadLine(&s, 60000)) {
        }
        int nStatus = 0;
        waitpid(m_nPid, &nStatus, 0);
        m_bReaped = true;
        return nStatus;
    }
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    pid_t m_nPid = -1;
    int m_nFd = -1;
    bool m_bReaped = false;
    std::string m_sBuf;
    std::vector<std::string> m_lines;
};

// What the safe holds as far as the test can tell.
struct SState {
    std::map<std::string, std::pair<std::string, int>> records;  // guid -> header, is_deleted
    std::set<std::string> categories;                            // titles the driver made
    bool operator==(const SState& o) const
    {
        return records == o.records && categories == o.categories;
    }
};

struct SModel {
    SState state;
    std::string sPassword;
};

inline std::string Describe(const SState& s)
{
    std::ostringstream out;
    for (const auto& r : s.records)
        out << r.first << "=" << r.second.first << "/" << r.second.second << " ";
    for (const auto& c : s.categories)
        out << "[" << c << "] ";
    return out.str();
}

class CrashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string templ = (fs::temp_directory_path() / "vh-crash-XXXXXX").string();
        ASSERT_NE(mkdtemp(&templ[0]), nullptr);
        m_dir = templ;
        fs::create_directories(m_dir / "base");
        fs::copy_file(VH_TEMPLATE_SAFE, m_dir / "base/empty1.base");
        g_f_ShowMessage = [](const std::string& s) { Messages().push_back(s); };
        Init();
        m_model.sPassword = "first";
        CreateSafe("Crash", "Ann", "ann@example.com", "", m_model.sPassword, "hint");
        Close();
    }
    void TearDown() override
    {
        Close();
        g_f_ResetShowMessage();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> s_messages;
        return s_messages;
    }
    void Init() { g_f_InitGlobalsAt("Varnholt", wxString::FromUTF8(m_dir.string())); }
    void Close()
    {
        g_f_CloseSafe();
        g_f_FreeGlobals();
    }

    // Starts a program on the folder as the next run of the application would, and opens
    // the safe with the password; false (the safe closed) when it does not open.
    bool OpenWith(const std::string& sPassword)
    {
        Close();
        Init();
        int nSel = 0;
        std::vector<std::string> skipped;
        EXPECT_TRUE(g_f_LoadSafeList(&m_oSafes, "", &nSel, &skipped));
        EXPECT_TRUE(skipped.empty()) << skipped.front();
        if (m_oSafes.CountChilds(nullptr) != 1) {
            ADD_FAILURE() << "safes listed: " << m_oSafes.CountChilds(nullptr);
            return false;
        }
        Strata::CTcpDataTreeItem* p = m_oSafes.GetFirstChild();
        if (!g_f_CheckSafePassword(*p, sPassword))
            return false;
        const std::string sDbguid = p->GetChildText("dbguid");
        return OpenSafe(p, sDbguid + ".base", sPassword, p->GetChildText("k"), p->GetName(),
                        g_f_SafeTitle(*p));
    }

    static std::vector<std::vector<std::string>> Rows(const std::string& sSql)
    {
        std::vector<std::vector<std::string>> rows;
        DBIpp::CResult* pResult = g_oDbh.Query(sSql);
        while (const DBIpp::CRow* pRow = pResult->Fetch()) {
            rows.emplace_back();
            for (const auto& f : *pRow)
                rows.back().push_back(f.second.ToString());
        }
        pResult->Release();
        return rows;
    }

    // The state of the open safe.
    static SState Read()
    {
        SState s;
        // Columns come in name order: guid, is_deleted, row_header.
        const auto rows = Rows("select guid, row_header, is_deleted from vh_row;");
        for (const auto& r : rows)
            s.records[r[0]] = {r[2], std::stoi(r[1])};
        EXPECT_EQ(s.records.size(), rows.size()) << "a guid stored twice";
        std::vector<const Strata::CTcpDataTreeItem*> todo{g_f_GetCategoryTree()};
        while (!todo.empty()) {
            const Strata::CTcpDataTreeItem* p = todo.back();
            todo.pop_back();
            for (const Strata::CTcpDataTreeItem* c = p->GetFirstChild(); c; c = c->GetNext()) {
                const std::string sTitle = c->GetText();
                if (sTitle.rfind("cat-", 0) == 0)
                    s.categories.insert(sTitle);
                todo.push_back(c);
            }
        }
        return s;
    }

    std::string CatalogueFile()
    {
        const fs::path p = m_dir / "catalogue.txt";
        std::ofstream out(p);
        for (const auto& b : m_backups)
            if (fs::exists(b.first))
                out << b.first << "\t" << b.second.sPassword << "\n";
        return p.string();
    }

    // The model after one reported operation.
    SModel Apply(const SModel& m, const std::string& sOp)
    {
        std::istringstream in(sOp);
        std::string sBegin, sKind, a, b;
        in >> sBegin >> sKind >> a >> b;
        SModel r = m;
        if (sKind == "add") {
            r.state.records[a] = {b, 0};
        } else if (sKind == "edit") {
            r.state.records[a] = {b, 0};
        } else if (sKind == "trash") {
            r.state.records[a].second += 1;
        } else if (sKind == "category") {
            r.state.categories.insert(a);
        } else if (sKind == "passwd") {
            r.sPassword = a;
        } else if (sKind == "restore") {
            r = m_backups.at(a);
        } else if (sKind != "backup") {
            ADD_FAILURE() << "unknown report " << sOp;
        }
        return r;
    }

    // Reads the report of a child (killing it first with bKill), and checks the safe: it
    // opens with the password of the model with or without the operation under way, its
    // file is sound, and it holds exactly what that model says. The model follows.
    void Check(CChild& oChild, bool bKill)
    {
        const int nStatus = oChild.KillAndReap(bKill);
        std::string sInFlight;
        for (const std::string& sLine : oChild.Lines()) {
            ASSERT_NE(sLine.rfind("error", 0), 0u) << sLine;
            if (sLine.rfind("begin ", 0) == 0) {
                sInFlight = sLine;
            } else if (sLine == "done") {
                if (sInFlight.find(" backup ") != std::string::npos)
                    m_backups[sInFlight.substr(13)] = m_model;
                m_model = Apply(m_model, sInFlight);
                sInFlight.clear();
            }
        }
        if (!oChild.Lines().empty() && oChild.Lines().back() == "end") {
            ASSERT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << nStatus;
        }
        std::vector<SModel> candidates{m_model};
        if (!sInFlight.empty())
            ++m_cut[sInFlight.substr(6, sInFlight.find(' ', 6) - 6)];
        if (!sInFlight.empty()) {
            // A backup cut short may have been written whole: then it can be restored.
            if (sInFlight.find(" backup ") != std::string::npos)
                m_backups[sInFlight.substr(13)] = m_model;
            candidates.push_back(Apply(m_model, sInFlight));
        }
        std::string sSeen;
        for (const SModel& c : candidates) {
            if (!OpenWith(c.sPassword))
                continue;
            ASSERT_EQ(Rows("PRAGMA integrity_check;").at(0).at(0), "ok");
            const SState now = Read();
            if (now == c.state) {
                m_model = c;
                return;
            }
            sSeen = Describe(now);
        }
        std::string sReport;
        for (const std::string& sLine : oChild.Lines())
            sReport += "  " + sLine + "\n";
        FAIL() << "report:\n"
               << sReport << "after: " << (sInFlight.empty() ? "(nothing under way)" : sInFlight)
               << "\nexpected: " << Describe(candidates.back().state) << "\nfound: " << sSeen;
    }

    fs::path m_dir;
    Strata::CTcpDataTreeItem m_oSafes;
    SModel m_model;
    std::map<std::string, SModel> m_backups;  // path -> what it holds
    std::map<std::string, int> m_cut;         // operations cut short, by kind
};

}  // namespace crashtest
