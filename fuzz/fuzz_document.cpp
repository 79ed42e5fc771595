// Documents from outside bytes: magic, header, root and the compressed root with
// its scrambling. Nothing may crash, hang or allocate without bound; a document
// that uncompresses must compress and uncompress again to the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "strata/Exceptions.h"
#include "strata/FileMem.h"
#include "strata/TcpDataTreeObj.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    // The seeds are scrambled with this key.
    static const std::string kKey = "fuzzkey";
    Strata::CFileMem mem(pData, nSize);
    Strata::CTcpDataTreeObj doc;
    try {
        doc.Load(mem, 0);
        if (!doc.SetKeyAndUncompress(kKey)) return 0;
    } catch (const Strata::CException&) {
        return 0;
    }
    // A root that itself holds a compressed root would be compressed no further.
    if (doc.FindChild("CompressedRoot") || doc.GetHead("Error") == "1") return 0;
    const std::string sDigest = doc.GetDigest();
    try {
        doc.Compress(true);
        doc.Uncompress();
    } catch (const Strata::CException&) {
        std::abort();  // our own output must always read back
    }
    if (doc.GetDigest() != sDigest) std::abort();
    return 0;
}
