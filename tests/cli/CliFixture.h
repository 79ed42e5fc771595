#pragma once
// Runs the built varnholt-cli on a program folder of the test's own, as a script would:
// arguments, standard input, standard output and error, exit code.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dbipp/DBDpp_sqlite3.h"
#include "dbipp/Dbh.h"
#include "store/vhSafeKeys.h"
#include "tests/cli/Json.h"

namespace vhtest {

struct CliResult {
    int nExit = -1;
    std::string sOut;
    std::string sErr;

    // Standard output, one JSON object per line (every line must be one).
    std::vector<Json> Lines() const
    {
        std::vector<Json> v;
        std::istringstream in(sOut);
        std::string sLine;
        while (std::getline(in, sLine))
            v.push_back(Json::Parse(sLine));
        return v;
    }
    Json Object() const
    {
        const std::vector<Json> v = Lines();
        if (v.size() != 1)
            throw std::runtime_error("one line expected, got:\n" + sOut);
        return v.front();
    }
};

inline std::ostream& operator<<(std::ostream& os, const CliResult& r)
{
    return os << "exit " << r.nExit << "\nstdout:\n" << r.sOut << "stderr:\n" << r.sErr;
}

class CliTest : public ::testing::Test {
protected:
    static constexpr const char* kPassword = "s3cret pass";

    void SetUp() override
    {
        std::string templ = (std::filesystem::temp_directory_path() / "vh-cli-XXXXXX").string();
        ASSERT_NE(mkdtemp(&templ[0]), nullptr);
        m_dir = templ;
        m_home = m_dir / "home";
        std::filesystem::create_directories(m_home / "base");
        std::filesystem::copy_file(VH_TEMPLATE_SAFE, m_home / "base" / "empty1.base");
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    static std::string ShellQuote(const std::string& s)
    {
        std::string q = "'";
        for (char c : s) {
            if (c == '\'')
                q += "'\\''";
            else
                q += c;
        }
        return q + "'";
    }
    static std::string ReadFile(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // A run of varnholt-cli that goes on while the test does something else.
    class Started {
    public:
        Started(pid_t nPid, std::filesystem::path out, std::filesystem::path err)
            : m_nPid(nPid), m_out(std::move(out)), m_err(std::move(err))
        {
        }
        // The read calls the run made, from the system's count for the process, taken once
        // it has ended (before it is reaped); -1 when the system keeps no such count.
        long ReadCalls()
        {
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(m_nPid), &info, WEXITED | WNOWAIT) != 0)
                return -1;
            std::ifstream in("/proc/" + std::to_string(m_nPid) + "/io");
            std::string sKey;
            long n = -1;
            while (in >> sKey)
                if (sKey == "syscr:" && in >> n)
                    return n;
            return -1;
        }
        // Waits for the end of the run and returns what it did.
        CliResult Finish()
        {
            int nStatus = 0;
            CliResult r;
            if (waitpid(m_nPid, &nStatus, 0) == m_nPid && WIFEXITED(nStatus))
                r.nExit = WEXITSTATUS(nStatus);
            r.sOut = ReadFile(m_out);
            r.sErr = ReadFile(m_err);
            return r;
        }

    private:
        pid_t m_nPid;
        std::filesystem::path m_out, m_err;
    };

    // Starts varnholt-cli --home <home> args..., with sStdin as its standard input; sTag
    // keeps the files of several runs apart.
    Started Start(const std::vector<std::string>& vArgs, const std::string& sStdin = "",
                  const std::string& sTag = "")
    {
        const auto in = m_dir / ("stdin" + sTag), out = m_dir / ("stdout" + sTag),
                   err = m_dir / ("stderr" + sTag);
        std::ofstream(in, std::ios::binary) << sStdin;
        std::string sCmd =
            "exec " + ShellQuote(VH_CLI_PATH) + " --home " + ShellQuote(m_home.string());
        for (const std::string& a : vArgs)
            sCmd += " " + ShellQuote(a);
        sCmd += " <" + ShellQuote(in.string()) + " >" + ShellQuote(out.string()) + " 2>" +
                ShellQuote(err.string());
        const pid_t nPid = fork();
        if (nPid == 0) {
            execl("/bin/sh", "sh", "-c", sCmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return Started(nPid, out, err);
    }
    // varnholt-cli --home <home> args..., with sStdin as its standard input.
    CliResult Run(const std::vector<std::string>& vArgs, const std::string& sStdin = "")
    {
        return Start(vArgs, sStdin).Finish();
    }
    // The same with the safe's password as the first line of standard input.
    CliResult RunWithPassword(const std::vector<std::string>& vArgs)
    {
        return Run(vArgs, std::string(kPassword) + "\n");
    }

    // A new safe made by the CLI; its dbguid.
    std::string CreateSafe(const std::string& sName = "Home")
    {
        const CliResult r = Run({"create", "--name", sName, "--owner", "Ann", "--email",
                                 "ann@example.com", "--hint", "the usual"},
                                std::string(kPassword) + "\n");
        EXPECT_EQ(r.nExit, 0) << r;
        return r.Object()["dbguid"].s;
    }
    // Adds a record and returns its guid.
    std::string AddRecord(const std::string& sSafe, const std::vector<std::string>& vArgs)
    {
        std::vector<std::string> v = {"add", sSafe};
        v.insert(v.end(), vArgs.begin(), vArgs.end());
        const CliResult r = RunWithPassword(v);
        EXPECT_EQ(r.nExit, 0) << r;
        return r.Object()["guid"].s;
    }
    Json Show(const std::string& sSafe, const std::string& sGuid)
    {
        const CliResult r = RunWithPassword({"show", sSafe, sGuid});
        EXPECT_EQ(r.nExit, 0) << r;
        return r.Object();
    }
    // The headers of a list command's output, in order.
    std::vector<std::string> Headers(const std::vector<std::string>& vArgs)
    {
        const CliResult r = RunWithPassword(vArgs);
        EXPECT_EQ(r.nExit, 0) << r;
        std::vector<std::string> v;
        for (const Json& j : r.Lines())
            v.push_back(j["header"].s);
        return v;
    }

    // A value of a safe's info file, read back through dump; "<none>" when it has none.
    std::string InfoValue(const std::string& sDbguid, const std::string& sChild)
    {
        const CliResult r = Run({"dump", (m_home / "safes" / (sDbguid + ".dat")).string()});
        EXPECT_EQ(r.nExit, 0) << r;
        const std::string sOpen = "<" + sChild + ">", sClose = "</" + sChild + ">";
        const size_t a = r.sOut.find(sOpen);
        const size_t b = r.sOut.find(sClose);
        if (a == std::string::npos || b == std::string::npos)
            return "<none>";
        return r.sOut.substr(a + sOpen.size(), b - a - sOpen.size());
    }
    // Connects oDbh to the safe's database, keyed: a second writer beside the program.
    void ConnectToSafe(const std::string& sDbguid, DBIpp::CDBDpp_sqlite3& oDriver,
                       DBIpp::CDbh& oDbh)
    {
        oDbh.Connect(&oDriver, "localhost", (m_home / "base" / (sDbguid + ".base")).string(), "",
                     "", 0);
        oDbh.Do(g_f_KeyStatement("KEY", std::string(kPassword) + InfoValue(sDbguid, "k")));
    }
    // Runs SQL on the safe's database the way no command of the program would.
    void Tamper(const std::string& sDbguid, const std::string& sSql)
    {
        DBIpp::CDBDpp_sqlite3 oDriver;
        DBIpp::CDbh oDbh;
        ConnectToSafe(sDbguid, oDriver, oDbh);
        oDbh.Do(sSql);
        oDbh.Disconnect();
    }

    // Every file of the program folder's safes and base folders with its bytes: what
    // a refused command must leave as it was.
    std::map<std::string, std::string> SafeFiles() const
    {
        std::map<std::string, std::string> m;
        for (const char* szDir : {"safes", "base", "backups"}) {
            const auto dir = m_home / szDir;
            if (!std::filesystem::exists(dir))
                continue;
            for (const auto& e : std::filesystem::directory_iterator(dir))
                m[e.path().string()] = ReadFile(e.path());
        }
        return m;
    }

    std::filesystem::path m_dir;
    std::filesystem::path m_home;
};

}  // namespace vhtest
