/*
 * Builds the xdg-email argument list for a message and starts it through g_f_OsStartProgram, whose
 * result Send passes on unchanged.
 */
#include "platform/vhMailSenderXdg.h"

#include "platform/vhOsProcess.h"

std::vector<std::string> CvhMailSenderXdg::Arguments(const SvhMail& oMail)
{
    // Subject and body are always present, even when empty; a kept recipient goes last, after any
    // attachment.
    std::vector<std::string> args = {"xdg-email", "--subject", oMail.sSubject, "--body",
                                     oMail.sBody};
    if (!oMail.sAttachment.empty()) {
        args.push_back("--attach");
        args.push_back(oMail.sAttachment);
    }
    // A recipient that starts with "-" would be read as an option.
    if (!oMail.sTo.empty() && oMail.sTo[0] != '-')
        args.push_back(oMail.sTo);
    return args;
}

bool CvhMailSenderXdg::Send(const SvhMail& oMail)
{
    return g_f_OsStartProgram(Arguments(oMail));
}
