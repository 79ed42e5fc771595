#pragma once
// The add/edit dialog of an attachment: its title, the file it holds and a button to choose
// another. OK stores the attachment; the caller reloads its list when it ends with wxID_OK.
#include <wx/textctrl.h>

#include "strata/TcpDataTreeItem.h"
#include "ui/vhDialog.h"

class CqpDlgAttach : public CvhDialog {
public:
    // oAttach: an attachment item (g_f_NewAttachment or g_f_LoadAttachment); the dialog
    // works on it and stores it on OK. It must outlive the dialog.
    CqpDlgAttach(wxWindow* pParent, Strata::CTcpDataTreeItem& oAttach);

protected:
    // Without a file a tip points at the browse button and the dialog stays; a failed
    // store is shown and the dialog stays.
    bool Accept() override;

private:
    // Chooses a file: one over the size limit is refused with a message before a byte of
    // it is read, and changes nothing; one that cannot be read goes to the error log.
    void OnBrowse(wxCommandEvent& event);

    Strata::CTcpDataTreeItem& m_oAttach;
    wxTextCtrl* m_pTitle = nullptr;
    wxTextCtrl* m_pFile = nullptr;
    wxButton* m_pBrowse = nullptr;
};
