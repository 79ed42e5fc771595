/*
 * Opens the shared history dialog on the all-rows history key, with its title from lbl-History,
 * and reports through RunModal whether anything changed.
 */
#include "ui/vhDlgHistoryAllRows.h"

#include "store/vhGlobals.h"
#include "store/vhHistory.h"

CvhDlgHistoryAllRows::CvhDlgHistoryAllRows(wxWindow* pParent)
    : CvhDlgHistoryBase(pParent, g_f_Text("lbl-History"), "DlgHistoryAllRows", kHistoryKeyAllRows)
{
}

bool CvhDlgHistoryAllRows::Run(wxWindow* pParent)
{
    CvhDlgHistoryAllRows oDlg(pParent);
    return RunModal(oDlg);
}
