#pragma once
// The note editor: a header and the note's text.
#include "ui/vhDlgPanelContent.h"

class CvhDlgPanelNote : public CvhDlgPanelContent {
public:
    CvhDlgPanelNote(wxWindow* pParent, Strata::CTcpDataTreeItem& oRecord);
    void Build() override;
    bool Validate() override;
    void Save(SvhRecordChanges& oChanges) override;

private:
    wxTextCtrl* m_pHeader = nullptr;
};
