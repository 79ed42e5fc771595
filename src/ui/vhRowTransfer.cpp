#include "ui/vhRowTransfer.h"

#include <wx/clipbrd.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "platform/vhMailSender.h"
#include "platform/vhOsProcess.h"
#include "store/vhGlobals.h"
#include "store/vhRowContainer.h"
#include "store/vhRowFile.h"
#include "strata/TcpDataTreeItem.h"
#include "ui/vhDlgRowPassword.h"
#include "ui/vhModal.h"
#include "ui/vhSecretClipboard.h"
#include "ui/vhTreeDataObject.h"

using Strata::CTcpDataTreeItem;

namespace {
const char* const kRowsFilter = "Varnholt rows files (*.vhrows)|*.vhrows";

// The container of the records; false (told to the user) when it cannot be made or
// holds none of them.
bool MakeContainer(wxWindow* pParent, const std::vector<std::string>& guids,
                   CTcpDataTreeItem& oContainer)
{
    try {
        g_f_MakeRowContainer(guids, oContainer);
    } catch (const std::exception& e) {
        vhShowError(e, pParent);
        return false;
    }
    const CTcpDataTreeItem* pRows = oContainer.FindChild("vh_row");
    return pRows && pRows->FindChild("Row");
}

int Import(wxWindow* pParent, const CTcpDataTreeItem& oContainer, const std::string& sKey,
           bool bAttachments)
{
    try {
        wxBusyCursor oBusy;
        return g_f_ImportRowContainer(oContainer, sKey, bAttachments);
    } catch (const std::exception& e) {
        vhShowError(e, pParent);
        return 0;
    }
}
}  // namespace

namespace vhRowTransfer {

bool Copy(wxWindow* pParent, const std::vector<std::string>& guids)
{
    CTcpDataTreeItem oContainer;
    if (!MakeContainer(pParent, guids, oContainer))
        return false;
    // The records carry their passwords: they leave the clipboard as a copied value does.
    const CvhTreeDataObject oData(oContainer);
    return vhCopySecretData(CvhTreeDataObject::Format(), oData.GetData(), oData.GetSize());
}

int Paste(wxWindow* pParent, const std::string& sKey)
{
    CTcpDataTreeItem oContainer;
    {
        wxClipboardLocker oLock;
        if (!oLock || !wxTheClipboard->IsSupported(CvhTreeDataObject::Format()))
            return 0;
        CvhTreeDataObject oData;
        if (!wxTheClipboard->GetData(oData) || !oData.GetTree(oContainer))
            return 0;
    }
    // Records of this safe already have their attachments here.
    return Import(pParent, oContainer, sKey, g_f_IsForeignContainer(oContainer));
}

bool SaveToFile(wxWindow* pParent, const std::vector<std::string>& guids)
{
    std::string sPassword;
    CvhWipeOnExit oWipe(sPassword);
    if (!CvhDlgRowPassword::AskNew(pParent, sPassword))
        return false;
    CTcpDataTreeItem oContainer;
    if (!MakeContainer(pParent, guids, oContainer))
        return false;
    wxString sPath =
        vhFileSelector("Save Varnholt rows", wxEmptyString, g_f_RowFileName(oContainer),
                       kRowsFilter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT, pParent);
    if (sPath.empty())
        return false;
    // The dialog does not add the filter's extension to a name typed without one.
    if (wxFileName(sPath).GetExt().empty())
        sPath += ".vhrows";
    try {
        wxBusyCursor oBusy;
        g_f_WriteRowFile(sPath, oContainer, sPassword);
    } catch (const std::exception& e) {
        vhShowError(e, pParent);
        return false;
    }
    return true;
}

int LoadFromFile(wxWindow* pParent, const std::string& sKey)
{
    const wxString sPath = vhFileSelector("Load Varnholt rows", wxEmptyString, wxEmptyString,
                                          kRowsFilter, wxFD_OPEN | wxFD_FILE_MUST_EXIST, pParent);
    if (sPath.empty())
        return 0;
    CTcpDataTreeItem oContainer;
    try {
        const auto fnAsk = [pParent](std::string& sPassword) {
            return CvhDlgRowPassword::AskExisting(pParent, sPassword);
        };
        if (!g_f_ReadRowFile(sPath, fnAsk, oContainer))
            return 0;
    } catch (const std::exception& e) {
        vhShowError(e, pParent);
        return 0;
    }
    return Import(pParent, oContainer, sKey, true);
}

bool SendByEmail(wxWindow* pParent, const std::vector<std::string>& guids)
{
    std::string sPassword;
    CvhWipeOnExit oWipe(sPassword);
    if (!CvhDlgRowPassword::AskNew(pParent, sPassword))
        return false;
    CTcpDataTreeItem oContainer;
    if (!MakeContainer(pParent, guids, oContainer))
        return false;
    // The name tells the receiver what came; a mail still being written may hold the file of
    // an earlier send of the same records, so a taken name gets a number.
    const wxFileName oName(g_pGlobals->m_sTmpDir + "/" + g_f_RowFileName(oContainer));
    wxString sPath = oName.GetFullPath();
    for (int n = 2; wxFileName::Exists(sPath); ++n)
        sPath = oName.GetPathWithSep() + oName.GetName() + wxString::Format(" (%d).", n) +
                oName.GetExt();
    try {
        if (!wxFileName::DirExists(g_pGlobals->m_sTmpDir))
            wxFileName::Mkdir(g_pGlobals->m_sTmpDir, 0700, wxPATH_MKDIR_FULL);
        wxBusyCursor oBusy;
        g_f_WriteRowFile(sPath, oContainer, sPassword);
    } catch (const std::exception& e) {
        vhShowError(e, pParent);
        return false;
    }
    wxString sBody = g_f_Text("msg-Attach-Mail-body");
    sBody.Replace("\\n", "\n");
    if (!g_f_SendMail(std::string(), g_f_TextUtf8("msg-Data-for-Varnolht-Safe"),
                      sBody.ToStdString(wxConvUTF8), sPath.ToStdString(wxConvUTF8))) {
        // No mail program has it: the copy of the records goes at once. A file handed over
        // stays until the program ends (the main window empties the folder), because the
        // mail program reads it when the user sends.
        wxRemoveFile(sPath);
        vhMessageBox("Can not found Email sender", "Message", wxOK | wxCENTRE, pParent);
        return false;
    }
    return true;
}

}  // namespace vhRowTransfer
