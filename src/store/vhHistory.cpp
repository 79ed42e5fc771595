#include "store/vhHistory.h"

void g_f_WriteHistory(Strata::CTcpDataTreeItem* /*pOldRow*/, Strata::CTcpDataTreeItem* /*pNewRow*/,
                      DBIpp::CDbh* /*pDbh*/, const std::string& /*sTable*/, bool /*bSync*/)
{
    // Entries need the field-by-field comparison of the two trees; until it exists a
    // change leaves no entry.
}
