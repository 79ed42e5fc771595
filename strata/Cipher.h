#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Strata {

// MD5 digests: of files (backup checks) and of texts (identifiers).
class DCipher {
public:
    static constexpr size_t kReadBlock = 1000000;

    DCipher() = default;
    DCipher(const DCipher&) = delete;
    DCipher& operator=(const DCipher&) = delete;

    // MD5 of the whole file as 32 uppercase hexadecimal digits; empty when the
    // file cannot be opened or read. The file streams through one fixed block.
    std::string FileDigest(const std::string& sPath);
    // MD5 of the text's bytes (terminator excluded) as 32 lowercase hexadecimal digits.
    static std::string TextDigest(const char* szText);
    static std::string TextDigest(const std::string& sText);

private:
    std::vector<unsigned char> m_vReadBuf;  // allocated on the first file digest
};

}  // namespace Strata
