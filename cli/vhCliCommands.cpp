/*
 * Maps each command name to the code that runs it and calls it with the parsed arguments and the
 * shared input. Most entries are built by Of, which binds a method of a command group class; the
 * group object is made fresh for each run and holds only references to the arguments and input. An
 * unknown name is a usage error, and anything the command raises passes on to the caller.
 */
#include "cli/vhCliCommands.h"

#include <functional>
#include <map>
#include <string>

#include "cli/vhCliArgs.h"
#include "cli/vhCliAttachCommands.h"
#include "cli/vhCliCategoryCommands.h"
#include "cli/vhCliError.h"
#include "cli/vhCliHistoryCommands.h"
#include "cli/vhCliJsonTransfer.h"
#include "cli/vhCliRecordCommands.h"
#include "cli/vhCliRowFileCommands.h"
#include "cli/vhCliSafeCommands.h"
#include "cli/vhCliSync.h"
#include "cli/vhCliUsbCommands.h"
#include "cli/vhCliVCardCommands.h"
#include "cli/vhCliCardDavCommands.h"
#include "cli/vhCliWebCommands.h"

namespace {
using Command = std::function<void(const CvhCliArgs&, CvhCliInput&)>;

// A command run by a method of its group's class.
template <typename Group>
Command Of(void (Group::*pMethod)())
{
    // The lambda keeps only the method pointer. The group object is constructed on every call, so
    // each group class needs a constructor taking the arguments and input, and a method with no
    // parameters.
    return [pMethod](const CvhCliArgs& oArgs, CvhCliInput& oInput) {
        Group oGroup(oArgs, oInput);
        (oGroup.*pMethod)();
    };
}
}  // namespace

CvhCliCommands::CvhCliCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput)
    : m_oArgs(oArgs), m_oInput(oInput)
{
}

void CvhCliCommands::Run()
{
    // Built once, on the first call to Run. import-json and export-json share one function, which
    // is given the same arguments and so can tell the two apart by Command().
    static const std::map<std::string, Command> s_commands = {
        {"safes", Of(&CvhCliSafeCommands::Safes)},
        {"create", Of(&CvhCliSafeCommands::Create)},
        {"passwd", Of(&CvhCliSafeCommands::Passwd)},
        {"backup", Of(&CvhCliSafeCommands::Backup)},
        {"restore-backup", Of(&CvhCliSafeCommands::RestoreBackup)},
        {"dump", Of(&CvhCliSafeCommands::Dump)},
        {"check", Of(&CvhCliSafeCommands::Check)},
        {"list", Of(&CvhCliRecordCommands::List)},
        {"show", Of(&CvhCliRecordCommands::Show)},
        {"add", Of(&CvhCliRecordCommands::Add)},
        {"edit", Of(&CvhCliRecordCommands::Edit)},
        {"delete", Of(&CvhCliRecordCommands::Delete)},
        {"undelete", Of(&CvhCliRecordCommands::Undelete)},
        {"history", Of(&CvhCliHistoryCommands::History)},
        {"restore-history", Of(&CvhCliHistoryCommands::RestoreHistory)},
        {"categories", Of(&CvhCliCategoryCommands::Categories)},
        {"category", Of(&CvhCliCategoryCommands::Category)},
        {"import-json", g_f_CliJsonTransfer},
        {"export-json", g_f_CliJsonTransfer},
        {"backup-tree", Of(&CvhCliCategoryCommands::BackupTree)},
        {"restore-tree", Of(&CvhCliCategoryCommands::RestoreTree)},
        {"sync", Of(&CvhCliSyncCommands::Sync)},
        {"usb-drives", Of(&CvhCliUsbCommands::Drives)},
        {"usb-sync", Of(&CvhCliUsbCommands::Sync)},
        {"usb-safes", Of(&CvhCliUsbCommands::Safes)},
        {"usb-restore", Of(&CvhCliUsbCommands::Restore)},
        {"web-register", Of(&CvhCliWebCommands::Register)},
        {"web-safes", Of(&CvhCliWebCommands::Safes)},
        {"web-restore", Of(&CvhCliWebCommands::Restore)},
        {"web-sync", Of(&CvhCliWebCommands::Sync)},
        {"export", Of(&CvhCliRowFileCommands::Export)},
        {"import", Of(&CvhCliRowFileCommands::Import)},
        {"attach", Of(&CvhCliAttachCommands::Attach)},
        {"attachments", Of(&CvhCliAttachCommands::Attachments)},
        {"get-attachment", Of(&CvhCliAttachCommands::GetAttachment)},
        {"detach", Of(&CvhCliAttachCommands::Detach)},
        {"export-vcard", Of(&CvhCliVCardCommands::Export)},
        {"import-vcard", Of(&CvhCliVCardCommands::Import)},
        {"carddav-sync", Of(&CvhCliCardDavCommands::Sync)},
    };
    const auto it = s_commands.find(m_oArgs.Command());
    // A usage error (exit 2), so the program's usage follows the message.
    if (it == s_commands.end())
        throw CvhCliError("unknown command '" + m_oArgs.Command() + "'", CvhCliError::kUsage);
    // Exceptions raised by the command are not caught here.
    it->second(m_oArgs, m_oInput);
}
