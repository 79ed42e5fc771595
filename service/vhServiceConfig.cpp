/*
 * Turns the command line and the data folder's service.ini into an SvhServiceConfig.
 * g_f_ServiceParseArgs first gathers the options, then reads the ini through ReadText and
 * g_f_ServiceReadIni, which hands each key and value to Apply, and applies the command-line
 * options last so they win. Numeric settings pass through Number, which checks both the text and a
 * range per key. Every bad input ends in std::invalid_argument with a message naming the key, line
 * or path.
 */
#include "service/vhServiceConfig.h"

#include <wx/ffile.h>
#include <wx/filename.h>

#include <stdexcept>

namespace {
// Strips spaces, tabs, CR and LF from both ends; a string made only of these gives an empty
// string, so "  max_rows = 10 \r" becomes "max_rows = 10".
std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return std::string();
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

long long Number(const std::string& sKey, const std::string& sValue, long long nMin, long long nMax)
{
    size_t nUsed = 0;
    long long n = 0;
    try {
        // stoll raises for text with no digits or a value beyond long long; clearing nUsed sends
        // both cases into the check below.
        n = std::stoll(sValue, &nUsed);
    } catch (const std::exception&) {
        nUsed = 0;
    }
    // The whole text must be used: "12x" stops after 2 of its 3 characters and is refused, as is
    // an empty value.
    if (nUsed != sValue.size() || sValue.empty() || n < nMin || n > nMax)
        throw std::invalid_argument(sKey + ": '" + sValue + "' is not a number from " +
                                    std::to_string(nMin) + " to " + std::to_string(nMax));
    return n;
}

void Apply(const std::string& sKey, const std::string& sValue, SvhServiceConfig* p)
{
    // Keys match exactly, letter case included; the upper bounds 4LL << 30 and 8LL << 30 below are
    // 4 GiB and 8 GiB.
    if (sKey == "listen")
        g_f_ServiceParseListen(sValue, p);
    else if (sKey == "cert")
        p->sCertFile = sValue;
    else if (sKey == "key")
        p->sKeyFile = sValue;
    else if (sKey == "max_body")
        p->nMaxBody = static_cast<size_t>(Number(sKey, sValue, 1024, 4LL << 30));
    else if (sKey == "max_document")
        p->nMaxDocument = static_cast<size_t>(Number(sKey, sValue, 1024, 8LL << 30));
    else if (sKey == "max_rows")
        p->nMaxRows = static_cast<size_t>(Number(sKey, sValue, 1, 10000000));
    else if (sKey == "max_failed_logins")
        p->nMaxFailedLogins = static_cast<int>(Number(sKey, sValue, 1, 1000));
    else if (sKey == "fail_window_seconds")
        p->nFailWindowSeconds = static_cast<int>(Number(sKey, sValue, 1, 86400 * 7));
    else if (sKey == "mail_command")
        p->sMailCommand = sValue;
    else if (sKey == "threads")
        p->nThreads = static_cast<int>(Number(sKey, sValue, 1, 256));
    else if (sKey == "release_key")
        p->sReleaseKeyFile = sValue;
    else
        throw std::invalid_argument("unknown setting '" + sKey + "'");
}

std::string ReadText(const std::string& sPath)
{
    wxFFile oFile(wxString::FromUTF8(sPath), "rb");
    // Files larger than 1 MiB, or whose length comes back negative, are refused before any
    // reading.
    if (!oFile.IsOpened() || oFile.Length() < 0 || oFile.Length() > (1 << 20))
        throw std::invalid_argument("cannot read " + sPath);
    std::string s(static_cast<size_t>(oFile.Length()), '\0');
    // An empty file skips the read and yields an empty string.
    if (!s.empty() && oFile.Read(&s[0], s.size()) != s.size())
        throw std::invalid_argument("cannot read " + sPath);
    return s;
}
}  // namespace

std::string g_f_ServiceUsage()
{
    return "Usage: vhService --data DIR [--listen HOST:PORT] [--cert FILE] [--key FILE]\n"
           "       vhService --data DIR --make-release-key\n"
           "\n"
           "The Varnholt web service: accounts, stored safes, row sync, reminders and\n"
           "program updates, over HTTPS (POST cgi-bin/sync.x, GET vhVersion.txt).\n"
           "\n"
           "  --data DIR          data folder (accounts.db, safes/, outbox/, releases/);\n"
           "                      created when missing; its service.ini gives defaults\n"
           "  --listen HOST:PORT  address to listen on (default 127.0.0.1:8443; port 0\n"
           "                      takes any free port)\n"
           "  --cert FILE         server certificate chain (PEM)\n"
           "  --key FILE          its private key (PEM)\n"
           "  --make-release-key  write a new key pair for signing program files to\n"
           "                      DIR/release-key.pem (or release_key), print the public\n"
           "                      key for the programs' UpdatePublicKey option, and end\n"
           "  --help              this text\n"
           "\n"
           "service.ini (key = value): listen, cert, key, max_body, max_document,\n"
           "max_rows, max_failed_logins, fail_window_seconds, mail_command, threads,\n"
           "release_key (the signing key of releases/, default release-key.pem).\n"
           "Mail is written to DIR/outbox/, one file per message, and also fed to\n"
           "mail_command (for example \"sendmail -t\") when it is set.\n";
}

void g_f_ServiceParseListen(const std::string& sText, SvhServiceConfig* pConfig)
{
    // The last colon splits, so a host with colons stays whole: "::1:8443" gives host "::1" and
    // port 8443. A leading colon (empty host) is refused here, and an empty port fails in Number.
    const size_t nColon = sText.rfind(':');
    if (nColon == std::string::npos || nColon == 0)
        throw std::invalid_argument("listen: '" + sText + "' is not HOST:PORT");
    pConfig->sHost = sText.substr(0, nColon);
    pConfig->nPort = static_cast<int>(Number("listen", sText.substr(nColon + 1), 0, 65535));
}

void g_f_ServiceReadIni(const std::string& sText, SvhServiceConfig* pConfig)
{
    size_t nPos = 0;
    // Using <= keeps a last line without a newline; text ending in a newline gets one extra empty
    // line, which is skipped.
    while (nPos <= sText.size()) {
        size_t nEnd = sText.find('\n', nPos);
        if (nEnd == std::string::npos)
            nEnd = sText.size();
        const std::string sLine = Trim(sText.substr(nPos, nEnd - nPos));
        nPos = nEnd + 1;
        if (sLine.empty() || sLine[0] == '#' || sLine[0] == ';' || sLine[0] == '[')
            continue;
        // Only the first '=' splits, so a value such as a mail command may itself hold '='.
        const size_t nEq = sLine.find('=');
        if (nEq == std::string::npos)
            throw std::invalid_argument("service.ini: '" + sLine + "' is not key = value");
        Apply(Trim(sLine.substr(0, nEq)), Trim(sLine.substr(nEq + 1)), pConfig);
    }
}

bool g_f_ServiceParseArgs(const std::vector<std::string>& aArgs, SvhServiceConfig* pConfig)
{
    std::vector<std::pair<std::string, std::string>> aOptions;
    // First pass only checks the options and gathers their values, so --data is known wherever it
    // stands; a value is simply the next argument, whatever it looks like.
    for (size_t i = 0; i < aArgs.size(); ++i) {
        const std::string& s = aArgs[i];
        // --help ends parsing at once, but an unknown option before it has already raised.
        if (s == "--help" || s == "-h")
            return false;
        if (s == "--make-release-key") {
            pConfig->bMakeReleaseKey = true;
            continue;
        }
        if (s != "--data" && s != "--listen" && s != "--cert" && s != "--key")
            throw std::invalid_argument("unknown option '" + s + "'");
        if (i + 1 >= aArgs.size())
            throw std::invalid_argument(s + " needs a value");
        aOptions.emplace_back(s, aArgs[++i]);
    }
    // With --data given more than once, the last one wins.
    for (const auto& o : aOptions)
        if (o.first == "--data")
            pConfig->sDataDir = o.second;
    if (pConfig->sDataDir.empty())
        throw std::invalid_argument("--data DIR is required");
    const std::string sIni = pConfig->sDataDir + "/service.ini";
    // Only paths the ini sets are prefixed with the data folder; --cert and --key are applied
    // afterwards and used as given.
    if (wxFileName::FileExists(wxString::FromUTF8(sIni))) {
        g_f_ServiceReadIni(ReadText(sIni), pConfig);
        // Certificate paths in service.ini are relative to the data folder.
        for (std::string* p : {&pConfig->sCertFile, &pConfig->sKeyFile, &pConfig->sReleaseKeyFile})
            if (!p->empty() && (*p)[0] != '/')
                *p = pConfig->sDataDir + "/" + *p;
    }
    // Set after the ini so a release_key from it, already made absolute, is kept.
    if (pConfig->sReleaseKeyFile.empty())
        pConfig->sReleaseKeyFile = pConfig->sDataDir + "/release-key.pem";
    // Second pass: --listen, --cert and --key replace whatever the defaults and the ini gave.
    for (const auto& o : aOptions) {
        if (o.first == "--listen")
            g_f_ServiceParseListen(o.second, pConfig);
        else if (o.first == "--cert")
            pConfig->sCertFile = o.second;
        else if (o.first == "--key")
            pConfig->sKeyFile = o.second;
    }
    return true;
}
