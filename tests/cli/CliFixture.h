#pragma once
// Runs the built varnholt-cli on a program folder of the test's own, as a script would:
// arguments, standard input, standard output and error, exit code.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Json.h"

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

    // varnholt-cli --home <home> args..., with sStdin as its standard input.
    CliResult Run(const std::vector<std::string>& vArgs, const std::string& sStdin = "")
    {
        const auto in = m_dir / "stdin", out = m_dir / "stdout", err = m_dir / "stderr";
        std::ofstream(in, std::ios::binary) << sStdin;
        std::string sCmd = ShellQuote(VH_CLI_PATH) + " --home " + ShellQuote(m_home.string());
        for (const std::string& a : vArgs)
            sCmd += " " + ShellQuote(a);
        sCmd += " <" + ShellQuote(in.string()) + " >" + ShellQuote(out.string()) + " 2>" +
                ShellQuote(err.string());
        const int nStatus = std::system(sCmd.c_str());
        CliResult r;
        r.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
        r.sOut = ReadFile(out);
        r.sErr = ReadFile(err);
        return r;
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
