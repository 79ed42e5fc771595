#pragma once
// What vhService is started with: its data folder, where it listens, its certificate, its
// limits and how it sends mail. Defaults, then the data folder's service.ini, then the
// command line, each overriding the one before.
#include <cstddef>
#include <string>
#include <vector>

struct SvhServiceConfig {
    std::string sDataDir;
    std::string sHost = "127.0.0.1";
    int nPort = 8443;       // 0: any free port (it is printed when listening starts)
    std::string sCertFile;  // PEM; relative paths are taken from the data folder
    std::string sKeyFile;
    // Limits of one request: its body, the unpacked document, the rows it may carry or ask for.
    size_t nMaxBody = 64u << 20;
    size_t nMaxDocument = 128u << 20;
    size_t nMaxRows = 5000;
    // Failed logins per account and per address within the window before both are refused
    // for the window's length.
    int nMaxFailedLogins = 5;
    int nFailWindowSeconds = 900;
    // Empty: mail is only written to outbox/. Otherwise each message file is also fed to
    // this command's standard input (for example "sendmail -t").
    std::string sMailCommand;
    // Worker threads that answer calls.
    int nThreads = 8;
    // The private key (PEM, Ed25519) that signs the program files of releases/; by default
    // DIR/release-key.pem. Without it program files are served unsigned, and programs
    // refuse them.
    std::string sReleaseKeyFile;
    // --make-release-key: write a new key pair there and end.
    bool bMakeReleaseKey = false;
};

// The usage text of --help.
std::string g_f_ServiceUsage();

// Reads "key = value" lines of a service.ini text into the configuration (comments start
// with '#' or ';'; a "[section]" line is ignored). Keys: listen, cert, key, max_body,
// max_document, max_rows, max_failed_logins, fail_window_seconds, mail_command, threads,
// release_key.
// Raises std::invalid_argument with the line for an unknown key or a bad value.
void g_f_ServiceReadIni(const std::string& sText, SvhServiceConfig* pConfig);

// Parses the command line (without the program name). Returns false when --help was
// asked for. Reads DIR/service.ini (when present) before the options are applied.
// Raises std::invalid_argument with a message for anything it cannot use.
bool g_f_ServiceParseArgs(const std::vector<std::string>& aArgs, SvhServiceConfig* pConfig);

// "HOST:PORT" into the configuration; raises std::invalid_argument.
void g_f_ServiceParseListen(const std::string& sText, SvhServiceConfig* pConfig);
