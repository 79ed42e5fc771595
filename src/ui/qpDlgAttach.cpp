/*
 * Builds the attachment dialog on a caller-owned item whose Row child supplies the title and file
 * name shown at start. Browsing reads the chosen file into the item at once, while the title stays
 * free to edit. OK stores the item with the title box's current text. The file box is read-only,
 * so editing a stored attachment needs no new file.
 */
#include "ui/qpDlgAttach.h"

#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/stattext.h>

#include "store/vhAttachments.h"
#include "store/vhGlobals.h"
#include "ui/vhModal.h"
#include "ui/vhTip.h"

using Strata::CTcpDataTreeItem;

namespace {
// Gap in pixels around the dialog's controls.
constexpr int kBorder = 10;
}

CqpDlgAttach::CqpDlgAttach(wxWindow* pParent, CTcpDataTreeItem& oAttach)
    : CvhDialog(pParent, g_f_Text("lbl-Attach"), "qpDlgAttach"), m_oAttach(oAttach)
{
    // Precondition: the item has a Row child, whose pointer is used as returned.
    const CTcpDataTreeItem* pRow = m_oAttach.GetChild("Row");
    wxBoxSizer* pContent = GetContentSizer();
    pContent->Add(new wxStaticText(this, wxID_ANY, g_f_Text("lbl-header")), 0,
                  wxLEFT | wxRIGHT | wxTOP, kBorder);
    m_pTitle =
        new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(pRow->GetChildText("attach_header")),
                       wxDefaultPosition, wxSize(360, -1), 0, wxDefaultValidator, "AttachTitle");
    pContent->Add(m_pTitle, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);
    pContent->Add(new wxStaticText(this, wxID_ANY, g_f_Text("lbl-file")), 0,
                  wxLEFT | wxRIGHT | wxTOP, kBorder);
    auto* pFileRow = new wxBoxSizer(wxHORIZONTAL);
    m_pFile = new wxTextCtrl(
        this, wxID_ANY, wxString::FromUTF8(pRow->GetChildText("attach_filename")),
        wxDefaultPosition, wxDefaultSize, wxTE_READONLY, wxDefaultValidator, "AttachFile");
    m_pBrowse = new wxButton(this, wxID_ANY, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                             wxDefaultValidator, "AttachBrowse");
    pFileRow->Add(m_pFile, 1, wxALIGN_CENTER_VERTICAL);
    pFileRow->Add(m_pBrowse, 0, wxLEFT, 4);
    pContent->Add(pFileRow, 0, wxEXPAND | wxALL, kBorder);
    m_pBrowse->Bind(wxEVT_BUTTON, &CqpDlgAttach::OnBrowse, this);

    AddButton(wxID_OK, "lbl-Save");
    AddButton(wxID_CANCEL, "lbl-Close");
    FinishLayout();
}

void CqpDlgAttach::OnBrowse(wxCommandEvent&)
{
    const wxString sPath =
        vhFileSelector("Open file", wxEmptyString, wxEmptyString, "All files (*.*)|*.*",
                       wxFD_OPEN | wxFD_FILE_MUST_EXIST, this);
    if (sPath.empty())
        return;
    const std::string sUtf8 = sPath.ToStdString(wxConvUTF8);
    std::string sData;
    try {
        // A file over the limit raises vhExAttachTooLarge, which is caught first so that it gets a
        // message box rather than a log entry.
        sData = g_f_ReadAttachFile(sUtf8);
    } catch (const vhExAttachTooLarge& e) {
        vhShowError(e, this);
        return;
    } catch (const std::exception& e) {
        wxLogError("%s", wxString::FromUTF8(e.what()));
        return;
    }
    // The title typed so far is kept; an empty one takes the file's name.
    m_oAttach.GetChild("Row")->SetChildText("attach_header",
                                            m_pTitle->GetValue().ToStdString(wxConvUTF8));
    g_f_SetAttachFile(m_oAttach, sUtf8, sData);
    // The box is refilled from the item, so it shows the title the item now holds, such as the
    // file's name when the box was empty.
    m_pTitle->ChangeValue(
        wxString::FromUTF8(m_oAttach.GetChild("Row")->GetChildText("attach_header")));
    m_pFile->ChangeValue(sPath);
}

bool CqpDlgAttach::Accept()
{
    wxString sFile = m_pFile->GetValue();
    // Only trailing spaces are trimmed, so a file box holding nothing but spaces counts as empty.
    sFile.Trim(true);
    if (sFile.empty()) {
        vhShowTip(m_pBrowse, "!!!", "Select file.\n");
        return false;
    }
    try {
        // The title is passed as it stands in the box, even when it was edited after the last
        // browse.
        g_f_StoreAttachment(m_oAttach, m_pTitle->GetValue().ToStdString(wxConvUTF8));
    } catch (const std::exception& e) {
        vhShowError(e, this);
        return false;
    }
    return true;
}
