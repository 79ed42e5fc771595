#pragma once
// Change history of records and of the category tree.
#include <string>

namespace DBIpp {
class CDbh;
}
namespace Strata {
class CTcpDataTreeItem;
}

// Writes one history entry for the change from pOldRow to pNewRow ("Row" items whose
// field trees are unpacked as "row_data_tree") into sTable's history, through pDbh
// (g_oDbh when null). bSync marks changes saved on behalf of another copy.
void g_f_WriteHistory(Strata::CTcpDataTreeItem* pOldRow, Strata::CTcpDataTreeItem* pNewRow,
                      DBIpp::CDbh* pDbh, const std::string& sTable, bool bSync);
