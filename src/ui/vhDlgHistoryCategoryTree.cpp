/*
 * Opens the shared history dialog on the category-tree history key, with its title from
 * lbl-History-category; Run reports through RunModal whether anything changed.
 */
#include "ui/vhDlgHistoryCategoryTree.h"

#include "store/vhGlobals.h"
#include "store/vhHistory.h"

CvhDlgHistoryCategoryTree::CvhDlgHistoryCategoryTree(wxWindow* pParent)
    : CvhDlgHistoryBase(pParent, g_f_Text("lbl-History-category"), "DlgHistoryCategoryTree",
                        kHistoryKeyCategories)
{
}

bool CvhDlgHistoryCategoryTree::Run(wxWindow* pParent)
{
    CvhDlgHistoryCategoryTree oDlg(pParent);
    return RunModal(oDlg);
}
