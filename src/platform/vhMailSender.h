#pragma once
// Handing a message to the system's mail program, which shows it for the user to finish
// and send. The program never sends mail itself.
#include <memory>
#include <string>

struct SvhMail {
    std::string sTo;          // may be empty: the user fills it in
    std::string sSubject;     // UTF-8
    std::string sBody;        // UTF-8, lines separated by line feeds
    std::string sAttachment;  // full path of one file, or empty
};

class CvhMailSender {
public:
    virtual ~CvhMailSender() = default;
    // Starts the mail program with the message; false when none could be started.
    virtual bool Send(const SvhMail& oMail) = 0;

    // The sender the program uses: the desktop's unless one was installed.
    static CvhMailSender& Get();
    // Installs another sender (tests install a fake); null goes back to the desktop's.
    static void Install(std::unique_ptr<CvhMailSender> pSender);
};

// The program's one way to e-mail: every single quote of the subject and the body
// becomes a double quote (some mail programs take their compose fields quoted in single
// quotes), then the installed sender gets the message. False when no mail program could
// be started.
bool g_f_SendMail(const std::string& sTo, const std::string& sSubject, const std::string& sBody,
                  const std::string& sAttachment);
