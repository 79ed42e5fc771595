#pragma once
// Rows dropped from another window or from another safe, turned into records of this safe.
namespace Strata {
class CTcpDataTreeItem;
}

// Makes oRecord a "Record" holding a copy of oRow as its "Row"; returns that copy.
Strata::CTcpDataTreeItem* vhCopyDroppedRow(Strata::CTcpDataTreeItem& oRecord,
                                           const Strata::CTcpDataTreeItem& oRow);

// Stores the "Row" children of a dropped "vh_attach" list as attachments, their ids made
// local to this safe. Throws on failure; the caller holds the transaction.
void vhStoreDroppedAttachments(const Strata::CTcpDataTreeItem& oAttach);
