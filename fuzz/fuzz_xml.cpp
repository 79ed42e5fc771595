// XML text into tree-data items: arbitrary bytes must either load or raise the
// library's exception, never crash, hang or exhaust the stack.
#include <cstddef>
#include <cstdint>
#include <string>

#include "strata/Exceptions.h"
#include "strata/TcpDataTreeItem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    Strata::CTcpDataTreeItem root;
    root.SetName("Root");
    try {
        root.LoadXml(std::string(reinterpret_cast<const char*>(pData), nSize));
    } catch (const Strata::CException&) {
        // Elements made before the error stay; they must still be usable.
    }
    root.ToXml(true);
    root.GetDigest();
    return 0;
}
