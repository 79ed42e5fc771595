// vCard text from outside: read into contact fields, each card written back in both
// versions and read again. Nothing may crash or hang, and a written card must read back
// to the same fields (what we write is what we read).
#include <wx/init.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "strata/TcpDataTreeItem.h"
#include "sync/vhVCard.h"

using Strata::CTcpDataTreeItem;

namespace {

bool SameFields(const CTcpDataTreeItem& a, const CTcpDataTreeItem& b)
{
    for (const CTcpDataTreeItem* p = a.GetFirstChild(); p; p = p->GetNext()) {
        const CTcpDataTreeItem* q = b.FindChild(p->GetName());
        if (!q || p->GetDataLen() != q->GetDataLen() ||
            std::string(p->GetData(), p->GetDataLen()) !=
                std::string(q->GetData(), q->GetDataLen()))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static wxInitializer s_oWx;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CTcpDataTreeItem oCards;
    g_f_VCard_Read(std::string(reinterpret_cast<const char*>(pData), nSize), oCards);
    for (const CTcpDataTreeItem* p = oCards.FindChild("Card"); p; p = p->FindNext("Card")) {
        const CTcpDataTreeItem* pFields = p->FindChild("row_data_tree");
        for (const char* szVersion : {"3.0", "4.0"}) {
            CTcpDataTreeItem oAgain;
            const std::string sText =
                g_f_VCard_Write(*pFields, p->GetChildText("uid"), "", szVersion);
            if (g_f_VCard_Read(sText, oAgain) != 1 || !oAgain.FindChild("Card"))
                std::abort();
            const CTcpDataTreeItem* pAgain = oAgain.FindChild("Card")->FindChild("row_data_tree");
            if (!SameFields(*pFields, *pAgain) || !SameFields(*pAgain, *pFields))
                std::abort();
        }
    }
    return 0;
}
