#pragma once
// The command line: the global options, the command, and the command's arguments and
// options as the command table allows them. Anything else is a usage error (exit 2).
#include <map>
#include <string>
#include <vector>

class CvhCliArgs {
public:
    // Parses argv (without argv[0]). Raises CvhCliError with kUsage for an unknown
    // command or option, a missing option value, or a wrong number of arguments.
    void Parse(const std::vector<std::string>& vArgs);

    // --help, -h or "help": the usage of Command() (or of all commands) is wanted.
    bool WantsHelp() const { return m_bHelp; }
    bool WantsVersion() const { return m_bVersion; }
    // The program folder named by --home; empty when not given.
    const std::string& Home() const { return m_sHome; }
    const std::string& Command() const { return m_sCommand; }
    const std::vector<std::string>& Positional() const { return m_vPositional; }
    const std::string& Arg(size_t i) const { return m_vPositional.at(i); }

    bool Has(const std::string& sOption) const { return m_mOptions.count(sOption) != 0; }
    // The value of an option given once; sDefault when it was not given.
    std::string Value(const std::string& sOption, const std::string& sDefault = "") const;
    // Every value of a repeatable option, in the order given.
    std::vector<std::string> Values(const std::string& sOption) const;
    // A non-negative whole number; raises a usage error for anything else.
    long long Number(const std::string& sOption, long long nDefault) const;

    // The usage of one command, or of the program when sCommand is empty or unknown.
    static std::string Usage(const std::string& sCommand = std::string());

private:
    bool m_bHelp = false;
    bool m_bVersion = false;
    std::string m_sHome;
    std::string m_sCommand;
    std::vector<std::string> m_vPositional;
    std::map<std::string, std::vector<std::string>> m_mOptions;
};
