/*
 * Builds the note editor as one book page holding the header box and the note's text box, plus the
 * attachments page; Save itself sets only the header.
 */
#include "ui/vhDlgPanelNote.h"

#include "store/vhGlobals.h"

CvhDlgPanelNote::CvhDlgPanelNote(wxWindow* pParent, Strata::CTcpDataTreeItem& oRecord)
    : CvhDlgPanelContent(pParent, oRecord, "Note")
{
}

void CvhDlgPanelNote::Build()
{
    wxPanel* pPage = AddPage("lbl-Note");
    wxFlexGridSizer* pGrid = AddGrid(pPage, 1);
    m_pHeader = AddHeaderBox(pPage, pGrid);
    // The notes box takes the note's own caption as its hint instead of the default notes label.
    AddNoteBox(pPage, "lbl-Note");
    AddAttachPage();
}

bool CvhDlgPanelNote::Validate()
{
    return Require(m_pHeader, m_pHeader->GetValue(), g_f_Text("lbl-header"));
}

void CvhDlgPanelNote::Save(SvhRecordChanges& oChanges)
{
    // The store trims a note's header.
    oChanges.bHeader = true;
    oChanges.sHeader = m_pHeader->GetValue().ToStdString(wxConvUTF8);
}
