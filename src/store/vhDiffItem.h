#pragma once
// Which fields of a record changed between two versions, each rendered as side-by-side rows.
#include "strata/TcpDataTreeItem.h"

// Compares the fields of pOld's "row_data_tree" with those of pNew's and adds, for each text
// field whose value changed, a child named "lbl-" and the field name, holding "HtmlText" with
// the rows (an existing child of that name is reused; the views look its caption up by it). Fields
// added, filled from empty or removed are not shown, nor "photo", "categorys", "google-id" and
// "outlook-id". True when at least one field was rendered. Throws Strata::CException when a record
// has no field tree or a rendering is not valid UTF-8 (children added before stay).
bool g_f_Sync_GetDiffItem(const Strata::CTcpDataTreeItem* pOld,
                          const Strata::CTcpDataTreeItem* pNew, Strata::CTcpDataTreeItem* pResult);
