/*
 * Checks a command line against a fixed table of commands, each with its usage text, its range of
 * positional arguments and the options it takes. Parse walks the arguments once, left to right. It
 * records the command name, the positional arguments and each option's values in m_mOptions, and
 * it raises help and version flags. Every rule it breaks ends the parse with a CvhCliError of kind
 * kUsage. Value, Values and Number later read the stored options. Usage builds help text from the
 * same table, so the help always matches what Parse accepts.
 */
#include "cli/vhCliArgs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli/vhCliError.h"

namespace {
// bValue decides whether an option consumes a value, either inline after '=' or from the next
// argument; bRepeat lets the values pile up instead of failing as "given twice".
struct SOption {
    const char* szName;  // without the leading dashes
    bool bValue;         // takes a value
    bool bRepeat;        // may be given more than once
};

// nMinArgs and nMaxArgs count positional arguments only, not options, and are checked once the
// whole line has been read.
struct SCommand {
    const char* szName;
    const char* szUsage;  // the arguments, as shown after the command's name
    size_t nMinArgs;
    size_t nMaxArgs;  // kMany: no limit
    std::vector<SOption> vOptions;
};

// The largest size_t, so the upper-bound check in Parse can never fail for these commands.
constexpr size_t kMany = static_cast<size_t>(-1);

// Built once, on the first call. Its order is the order of the general usage listing.
const std::vector<SCommand>& Commands()
{
    static const std::vector<SCommand> s_commands = {
        {"safes", "", 0, 0, {}},
        {"create",
         "--name N --owner O --email E [--email2 E2] --hint H   (password on stdin)",
         0,
         0,
         {{"name", true, false},
          {"owner", true, false},
          {"email", true, false},
          {"email2", true, false},
          {"hint", true, false}}},
        {"list",
         "SAFE [--search TEXT] [--category KEY] [--subcategories] [--trash] [--sort COLUMN] "
         "[--asc|--desc] [--limit N] [--offset K]",
         1,
         1,
         {{"search", true, false},
          {"category", true, false},
          {"subcategories", false, false},
          {"trash", false, false},
          {"sort", true, false},
          {"asc", false, false},
          {"desc", false, false},
          {"limit", true, false},
          {"offset", true, false}}},
        {"show", "SAFE GUID", 2, 2, {}},
        {"add",
         "SAFE TYPE [--header H] [--field NAME=VALUE]... [--fields-json -] [--category KEY]...",
         2,
         2,
         {{"header", true, false},
          {"field", true, true},
          {"fields-json", true, false},
          {"category", true, true}}},
        {"edit",
         "SAFE GUID [--header H] [--field NAME=VALUE]... [--fields-json -] [--category KEY]... "
         "[--uncategory KEY]...",
         2,
         2,
         {{"header", true, false},
          {"field", true, true},
          {"fields-json", true, false},
          {"category", true, true},
          {"uncategory", true, true}}},
        {"delete", "SAFE GUID...", 2, kMany, {}},
        {"undelete", "SAFE GUID...", 2, kMany, {}},
        {"history", "SAFE [GUID]", 1, 2, {}},
        {"restore-history", "SAFE ENTRY_GUID", 2, 2, {}},
        {"categories", "SAFE", 1, 1, {}},
        {"category",
         "SAFE add PARENT_KEY TITLE | SAFE rename KEY TITLE | SAFE delete KEY",
         3,
         4,
         {}},
        {"backup-tree", "SAFE --out FILE", 1, 1, {{"out", true, false}}},
        {"restore-tree", "SAFE FILE", 2, 2, {}},
        {"passwd",
         "SAFE   (current password, new password, hint: one per line on stdin)",
         1,
         1,
         {}},
        {"backup", "SAFE [--out FILE]", 1, 1, {{"out", true, false}}},
        {"restore-backup",
         "FILE [--replace]   (a present safe is replaced only with --replace, after a backup)",
         1,
         1,
         {{"replace", false, false}}},
        {"dump", "FILE [--key KEY]", 1, 1, {{"key", true, false}}},
        {"check", "SAFE", 1, 1, {}},
        {"import-json", "SAFE FILE   (one JSON record a line)", 2, 2, {}},
        {"export-json", "SAFE", 1, 1, {}},
        {"sync",
         "SAFE OTHER_FOLDER   (password on stdin; the copy's on the next line if it differs)",
         2,
         2,
         {}},
        {"usb-drives", "", 0, 0, {}},
        {"usb-sync",
         "SAFE --drive DIR   (password on stdin; the copy's on the next line if it differs)",
         1,
         1,
         {{"drive", true, false}}},
        {"usb-safes", "--drive DIR", 0, 0, {{"drive", true, false}}},
        {"usb-restore", "--drive DIR DBGUID", 1, 1, {{"drive", true, false}}},
        {"web-register",
         "--name N --email E   (the account's password on stdin)",
         0,
         0,
         {{"name", true, false}, {"email", true, false}}},
        {"web-safes", "--email E   (the account's password on stdin)", 0, 0, {{"email", true, false}}},
        {"web-restore",
         "--email E DBGUID   (the account's password on stdin)",
         1,
         1,
         {{"email", true, false}}},
        {"web-sync",
         "SAFE --email E [--no-send|--no-receive]   (the safe's password on stdin, then the "
         "account's; the service's password of the safe on the next line if it differs)",
         1,
         1,
         {{"email", true, false}, {"no-send", false, false}, {"no-receive", false, false}}},
        {"export",
         "SAFE GUID... --out FILE   (the row file's password on the second line, empty for none)",
         2,
         kMany,
         {{"out", true, false}}},
        {"import",
         "SAFE FILE [--category KEY]   (a password-protected file's password on the second line)",
         2,
         2,
         {{"category", true, false}}},
        {"attach", "SAFE GUID FILE [--title T]", 3, 3, {{"title", true, false}}},
        {"attachments", "SAFE GUID", 2, 2, {}},
        {"get-attachment", "SAFE ATTACHMENT_GUID --out FILE", 2, 2, {{"out", true, false}}},
        {"detach", "SAFE ATTACHMENT_GUID", 2, 2, {}},
        {"export-vcard",
         "SAFE [GUID...] --out FILE [--vcard-version 3.0|4.0]   (every contact when no guid is given)",
         1,
         kMany,
         {{"out", true, false}, {"vcard-version", true, false}}},
        {"import-vcard", "SAFE FILE [--category KEY]", 2, 2, {{"category", true, false}}},
        {"carddav-sync",
         "SAFE --url URL --user USER [--no-send|--no-receive]   (the safe's password on stdin, "
         "then the account's)",
         1,
         1,
         {{"url", true, false},
          {"user", true, false},
          {"no-send", false, false},
          {"no-receive", false, false}}},
    };
    return s_commands;
}

// A linear search by exact name. It returns a pointer into the static table, which stays valid for
// the rest of the run, or nullptr for an unknown name.
const SCommand* FindCommand(const std::string& sName)
{
    for (const SCommand& c : Commands())
        if (sName == c.szName)
            return &c;
    return nullptr;
}

const SOption* FindOption(const SCommand& c, const std::string& sName)
{
    for (const SOption& o : c.vOptions)
        if (sName == o.szName)
            return &o;
    return nullptr;
}

// Marked noreturn, so callers can treat the call as the end of that path without a following
// return.
[[noreturn]] void UsageError(const std::string& sMessage)
{
    throw CvhCliError(sMessage, CvhCliError::kUsage);
}
}  // namespace

// A known command gives a single usage line; any other name, the empty one included, gives the
// general text listing every command. Example: "show" gives "usage: varnholt-cli [--home DIR]
// [--service URL] [--ca-file FILE] show SAFE GUID\n".
std::string CvhCliArgs::Usage(const std::string& sCommand)
{
    if (const SCommand* c = FindCommand(sCommand)) {
        std::string s = std::string("usage: varnholt-cli [--home DIR] [--service URL] [--ca-file FILE] ") +
                        c->szName;
        // Commands with an empty usage text, such as "safes", get no trailing space.
        if (*c->szUsage)
            s += std::string(" ") + c->szUsage;
        return s + "\n";
    }
    std::string s =
        "usage: varnholt-cli [--home DIR] [--service URL] [--ca-file FILE] COMMAND [ARGS]\n"
        "--service and --ca-file take the place of the options WebServiceUrl and CaFile for\n"
        "this run.\n"
        "SAFE is a safe's dbguid or its unique name. Passwords are read from standard input\n"
        "(one per line) or, on a terminal, asked for without echo. With --fields-json -, add\n"
        "and edit read the fields as a JSON object of names and strings from the rest of\n"
        "standard input, after the password: the form for secrets.\n"
        "commands:\n";
    for (const SCommand& c : Commands()) {
        s += std::string("  ") + c.szName;
        if (*c.szUsage)
            s += std::string(" ") + c.szUsage;
        s += "\n";
    }
    return s;
}

void CvhCliArgs::Parse(const std::vector<std::string>& vArgs)
{
    const SCommand* pCommand = nullptr;
    bool bOptionsEnded = false;
    for (size_t i = 0; i < vArgs.size(); ++i) {
        const std::string& a = vArgs[i];
        // A lone "-" counts as a positional argument because of the size test. After "--", every
        // argument is positional, even one that starts with a dash.
        const bool bOption = !bOptionsEnded && a.size() > 1 && a[0] == '-';
        if (!bOption) {
            // Once the command is known, every non-option is positional. Before that, the word
            // must be "help" or a command name, or the parse fails.
            if (pCommand) {
                m_vPositional.push_back(a);
            } else if (a == "help") {
                m_bHelp = true;
                if (i + 1 < vArgs.size() && FindCommand(vArgs[i + 1]))
                    m_sCommand = vArgs[++i];
                return;
            } else if ((pCommand = FindCommand(a)) != nullptr) {
                m_sCommand = a;
            } else {
                UsageError("unknown command '" + a + "'");
            }
            continue;
        }
        // The separator itself is neither stored nor counted.
        if (a == "--") {
            bOptionsEnded = true;
            continue;
        }
        if (a == "-h" || a == "--help") {
            m_bHelp = true;
            continue;
        }
        if (a == "--version") {
            m_bVersion = true;
            continue;
        }
        // Any single-dash form other than "-h", such as "-x", is rejected here.
        if (a.compare(0, 2, "--") != 0)
            UsageError("unknown option '" + a + "'");
        std::string sName = a.substr(2);
        std::string sValue;
        bool bInline = false;
        // "--limit=10" splits into the name "limit" and the value "10". "--out=" gives an empty
        // inline value, which still counts as inline.
        const size_t nEq = sName.find('=');
        if (nEq != std::string::npos) {
            sValue = sName.substr(nEq + 1);
            sName.erase(nEq);
            bInline = true;
        }
        // The global options: the program folder, and the web service and the authority
        // its certificate is checked against, for this run only.
        static const SOption s_global[] = {
            {"home", true, false}, {"service", true, false}, {"ca-file", true, false}};
        // Global options are looked up first, so they are accepted before or after the command.
        // Command options are found only once the command has appeared, so "--search x list SAFE"
        // fails as an unknown option.
        const SOption* pOption = nullptr;
        for (const SOption& o : s_global)
            if (sName == o.szName)
                pOption = &o;
        if (!pOption && pCommand)
            pOption = FindOption(*pCommand, sName);
        if (!pOption)
            UsageError("unknown option '--" + sName + "'" +
                       (pCommand ? " for " + m_sCommand : std::string()));
        if (!pOption->bValue && bInline)
            UsageError("option '--" + sName + "' takes no value");
        // The next argument is taken as the value whatever it looks like: "--out --trash" sets out
        // to "--trash".
        if (pOption->bValue && !bInline) {
            if (i + 1 >= vArgs.size())
                UsageError("option '--" + sName + "' needs a value");
            sValue = vArgs[++i];
        }
        // "--home" is kept apart from m_mOptions and skips the "given twice" check, so a repeat
        // simply replaces it: "--home a --home b" leaves "b".
        if (sName == "home") {
            if (sValue.empty())
                UsageError("option '--home' needs a folder");
            m_sHome = sValue;
            continue;
        }
        // operator[] creates the entry on first use. Options that take no value store an empty
        // string, so the list's length counts how often the option was given.
        std::vector<std::string>& values = m_mOptions[sName];
        if (!values.empty() && !pOption->bRepeat)
            UsageError("option '--" + sName + "' given twice");
        values.push_back(sValue);
    }
    // Help and version need no command, so "--version" alone passes, and so do bad argument counts
    // next to "--help".
    if (m_bHelp || m_bVersion)
        return;
    if (!pCommand)
        UsageError("no command given");
    if (m_vPositional.size() < pCommand->nMinArgs)
        UsageError("too few arguments for " + m_sCommand);
    if (m_vPositional.size() > pCommand->nMaxArgs)
        UsageError("too many arguments for " + m_sCommand);
    // Checked only after every argument has been read, so the order of the two flags on the line
    // does not matter.
    if (Has("asc") && Has("desc"))
        UsageError("--asc and --desc exclude each other");
}

std::string CvhCliArgs::Value(const std::string& sOption, const std::string& sDefault) const
{
    const auto it = m_mOptions.find(sOption);
    // With repeated values, the last one given wins. An absent option, or one with no stored
    // values, yields sDefault.
    return it == m_mOptions.end() || it->second.empty() ? sDefault : it->second.back();
}

std::vector<std::string> CvhCliArgs::Values(const std::string& sOption) const
{
    const auto it = m_mOptions.find(sOption);
    // Returns every value in the order given, or an empty vector when the option never appeared.
    return it == m_mOptions.end() ? std::vector<std::string>() : it->second;
}

long long CvhCliArgs::Number(const std::string& sOption, long long nDefault) const
{
    // An absent option yields nDefault without any check. A present one must parse completely.
    if (!Has(sOption))
        return nDefault;
    const std::string s = Value(sOption);
    char* pEnd = nullptr;
    errno = 0;
    const long long n =
        s.empty() || s[0] == '-' || s[0] == '+' ? -1 : std::strtoll(s.c_str(), &pEnd, 10);
    // "12" gives 12. "12abc" leaves pEnd on 'a', and a value beyond the range of long long sets
    // errno to ERANGE; both end in the usage error.
    if (n < 0 || errno != 0 || !pEnd || *pEnd != '\0')
        UsageError("option '--" + sOption + "' needs a whole number, not '" + s + "'");
    return n;
}
