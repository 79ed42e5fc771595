#pragma once
// The list of safes a restore dialog offers (from a drive or the web service): "name
// [owner]" as text, never markup; those on this computer already ("SafeExist" 1) greyed,
// since a restore never replaces a safe that is here.
#include "strata/TcpDataTreeItem.h"

class wxSimpleHtmlListBox;
class wxWindow;

// The list box, named szName, about 360 × 140.
wxSimpleHtmlListBox* vhMakeSafeList(wxWindow* pParent, const char* szName);
// Shows the safes of oSafes (one child each; the entries point into it, so it must outlive
// them) and selects the first.
void vhFillSafeList(wxSimpleHtmlListBox* pList, Strata::CTcpDataTreeItem& oSafes);
// The chosen safe, or null when none is chosen or the chosen one is on this computer.
const Strata::CTcpDataTreeItem* vhRestorableSafe(const wxSimpleHtmlListBox* pList);
