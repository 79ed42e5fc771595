/*
 * Checks the digest class. TextDigest returns lowercase hex for a string, and FileDigest returns
 * uppercase hex for a file it reads in pieces of kReadBlock bytes. A path that cannot be read
 * yields an empty string instead of an exception. The file tests write their inputs into a fresh
 * temporary folder held by CTempDir.
 */
#include "strata/Cipher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cctype>
#include <fstream>
#include <string>

#include "tests/strata/TempDir.h"

using Strata::DCipher;
namespace fs = std::filesystem;

namespace {

// RFC 1321 test suite.
TEST(CipherTest, TextDigestIsLowercaseRfc1321) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [szIn, szOut] : cases) {
        SCOPED_TRACE(szIn);
        EXPECT_EQ(DCipher::TextDigest(szIn), szOut);
    }
    // A null pointer is treated like the empty string and gets the empty-input digest.
    EXPECT_EQ(DCipher::TextDigest(static_cast<const char*>(nullptr)), "d41d8cd98f00b204e9800998ecf8427e");
}

// Upper lets the lowercase TextDigest serve as the expected value for the uppercase FileDigest.
std::string Upper(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

class CipherFileTest : public ::testing::Test {
protected:
    std::string Write(const std::string& sName, const std::string& sContent) {
        std::ofstream(m_dir / sName, std::ios::binary) << sContent;
        return (m_dir / sName).string();
    }
    CTempDir m_oTemp{"vh-md5-"};
    // m_dir is declared after m_oTemp, so it is initialised from a folder that already exists.
    const fs::path m_dir = m_oTemp.Path();
};

TEST_F(CipherFileTest, FileDigestIsUppercase) {
    DCipher md5;
    EXPECT_EQ(md5.FileDigest(Write("abc", "abc")), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(md5.FileDigest(Write("empty", "")), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST_F(CipherFileTest, FileLargerThanOneBlockStreamsThrough) {
    // Straddles the read block so that the second and last pieces are fed too.
    std::string sData(DCipher::kReadBlock + 12345, '\0');
    for (size_t i = 0; i < sData.size(); ++i) {
        // The bytes vary with i, so a piece fed twice or in the wrong order would change the
        // digest.
        sData[i] = static_cast<char>(i * 7 + 3);
    }
    DCipher md5;
    EXPECT_EQ(md5.FileDigest(Write("big", sData)), Upper(DCipher::TextDigest(sData)));
    // Exactly one block: the reader must notice the end without a partial block.
    const std::string sBlock(DCipher::kReadBlock, 'z');
    EXPECT_EQ(md5.FileDigest(Write("block", sBlock)), Upper(DCipher::TextDigest(sBlock)));
}

TEST_F(CipherFileTest, UnreadableFileGivesEmptyText) {
    DCipher md5;
    // A missing file gives an empty string, not an exception.
    EXPECT_EQ(md5.FileDigest((m_dir / "missing").string()), "");
    EXPECT_EQ(md5.FileDigest(m_dir.string()), "");  // a folder opens but cannot be read
}

}  // namespace
