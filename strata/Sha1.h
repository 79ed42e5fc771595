#pragma once

#include <cstddef>
#include <string>

struct evp_md_ctx_st;

namespace Strata {

// SHA-1 digests: of whole texts (passwords, tree digests) or fed piece by piece.
class CSha1 {
public:
    static constexpr size_t kDigestSize = 20;

    CSha1();
    ~CSha1();
    CSha1(const CSha1&) = delete;
    CSha1& operator=(const CSha1&) = delete;

    // Starts a new digest; the constructor has already done so.
    void Reset();
    void Feed(const void* pData, size_t nLen);
    // Ends the digest; call Reset before feeding again.
    void Finish(unsigned char abDigest[kDigestSize]);
    // As Finish, as 40 lowercase hexadecimal digits.
    std::string FinishHex();

    // The digest of all bytes of the text, 40 lowercase hexadecimal digits.
    static std::string Digest(const std::string& sText);
    static std::string Digest(const void* pData, size_t nLen);

private:
    evp_md_ctx_st* m_pCtx;
};

}  // namespace Strata
