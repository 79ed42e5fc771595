// A contacts feed from outside bytes: read, each entry made into a contact row, the row's
// fields written into a batch entry, and that feed read back. Malformed XML raises the
// reader's error; nothing else may escape, crash or hang, and what we write must always be
// well-formed whatever the fields hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "strata/Exceptions.h"
#include "strata/TcpDataTreeItem.h"
#include "sync/vhGoogleFeed.h"

using Strata::CTcpDataTreeItem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CTcpDataTreeItem oRet;
    try {
        g_f_Google_ReadFeed(std::string(reinterpret_cast<const char*>(pData), nSize), oRet);
    } catch (const Strata::CException&) {
        return 0;
    }
    const CTcpDataTreeItem* pFeed = oRet.FindChild("feed");
    if (!pFeed)
        return 0;
    std::string sBatch = g_f_Google_BatchHead();
    for (const CTcpDataTreeItem* p = pFeed->FindChild("entry"); p; p = p->FindNext("entry")) {
        CTcpDataTreeItem oRow;
        g_f_Google_EntryToRow(*p, oRow);
        g_f_Google_PhotoLink(*p);
        sBatch += g_f_Google_BatchEntry(
            "update", oRow.FindChild("row_data_tree")->GetChildText("google-id"),
            *oRow.FindChild("row_data_tree"), "guid", "a@example.com", "https://h");
    }
    sBatch += g_f_Google_BatchTail();
    CTcpDataTreeItem oBack;
    oBack.SetName("back");
    try {
        g_f_Google_ReadFeed(sBatch, oBack);
    } catch (const Strata::CException&) {
        std::abort();  // our own batch feed must always read
    }
    return 0;
}
