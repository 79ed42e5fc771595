// A row file from outside bytes: read (every password question answered), written back
// and read again to the same records, then taken into an open safe. A file that is no row
// file, or has another password, raises the store's error; nothing else may escape,
// crash or hang. Each input's changes are rolled back.
#include <wx/init.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "dbipp/Ex.h"
#include "store/vhExStd.h"
#include "store/vhGlobals.h"
#include "store/vhNotify.h"
#include "store/vhRowContainer.h"
#include "store/vhRowFile.h"
#include "store/vhSafe.h"
#include "store/vhSafeKeys.h"
#include "store/vhTransaction.h"
#include "strata/Exceptions.h"
#include "strata/TcpDataTreeItem.h"

#include "FuzzSafe.h"

using Strata::CTcpDataTreeItem;
using vhfuzz::Folder;
using vhfuzz::OpenSafeInNewFolder;
using vhfuzz::RemoveFolder;

namespace {

std::string FormOf(const CTcpDataTreeItem& oItem)
{
    std::string s(oItem.GetFormSize(), '\0');
    oItem.SaveBytes(reinterpret_cast<unsigned char*>(&s[0]), nullptr);
    return s;
}

// Every question is answered with the seeds' password.
bool Answer(std::string& sPassword)
{
    sPassword = "fuzz";
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static wxInitializer s_oWx;
    g_f_ShowMessage = [](const std::string&) {};
    try {
        OpenSafeInNewFolder();
    } catch (...) {
        RemoveFolder();
        throw;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CTcpDataTreeItem oContainer;
    try {
        if (!g_f_RowFileFromBytes(std::string(reinterpret_cast<const char*>(pData), nSize), Answer,
                                  oContainer))
            std::abort();  // the answer never cancels
    } catch (const vhExStd&) {
        return 0;
    }

    // What was read is written and read back unchanged.
    CTcpDataTreeItem oAgain, oThird;
    if (!g_f_RowFileFromBytes(g_f_RowFileBytes(oContainer, ""), Answer, oAgain) ||
        !g_f_RowFileFromBytes(g_f_RowFileBytes(oAgain, ""), Answer, oThird) ||
        FormOf(oAgain) != FormOf(oThird))
        std::abort();
    g_f_RowFileName(oContainer);

    CvhTransaction oTx;  // everything this input stores is taken back
    try {
        g_f_ImportRowContainer(oContainer, "Notes", true);
    } catch (const vhExStd&) {
    } catch (const DBIpp::CEx&) {
    } catch (const Strata::CException&) {
        // Fields that no record can hold.
    }
    oTx.Rollback();
    return 0;
}
