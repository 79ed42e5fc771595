#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "strata/TcpDataTreeItem.h"

namespace Strata {

// A tree-data document: the root item itself, a text header and the key that
// scrambles the compressed root. Requests and answers of the web service and
// the safe information files are documents.
class CTcpDataTreeObj : public CTcpDataTreeItem {
public:
    // Header names the library knows by number.
    enum EHeadName {
        HN_Event = 0,
        HN_GmTime = 1,
        HN_Uid = 2,
        HN_Error = 3,
        HN_ErrorString = 4,
        HN_ModuleName = 5,
        HN_Razdel = 6,
        HN_Action = 7,
        HN_Gzip = 8,
        HN_Ssl = 9,
        HN_FromUserId = 10,
        HN_ToUserId = 11,
        HN_LocalPort = 12,
    };

    // Fixed check phrase whose scrambled form (TestStr) tells a wrong key apart
    // before any data is unscrambled. Writers and readers must agree on it.
    static constexpr char kCheckPhrase[] = "TreeDataChecked";
    static constexpr size_t kCheckPhraseLen = sizeof kCheckPhrase - 1;

    // The longest header accepted; a header without its blank line ends there.
    static constexpr size_t kMaxHeaderLen = 64u << 10;
    // The largest uncompressed root accepted from a document.
    static constexpr size_t kMaxOrigLen = 1u << 30;

    // Root named Root with an empty text; header Event, GmTime and Uid.
    explicit CTcpDataTreeObj(bool bEvent = false);
    ~CTcpDataTreeObj() override;

    // Raises CException_tree "FGetHeadName unknown HeadName <n>" for other numbers.
    static std::string FGetHeadName(int nHeadName);

    std::map<std::string, std::string>& GetHeader() { return m_mHeader; }
    const std::map<std::string, std::string>& GetHeader() const { return m_mHeader; }
    void SetHead(const std::string& sKey, const std::string& sValue) { m_mHeader[sKey] = sValue; }
    void SetHead(int nHeadName, const std::string& sValue)
    {
        m_mHeader[FGetHeadName(nHeadName)] = sValue;
    }
    // What the packed root claims to unpack to, so that a caller can bound it before any
    // memory is taken; 0 when there is no packed root or it says nothing usable (the
    // unpacking then refuses it by itself).
    unsigned long long ClaimedUnpackedSize() const;

    // Empty when the header has no such key.
    std::string GetHead(const std::string& sKey) const;
    std::string GetHead(int nHeadName) const { return GetHead(FGetHeadName(nHeadName)); }

    const std::string& GetKey() const { return m_sKey; }
    void SetKey(const std::string& sKey) { m_sKey = sKey; }

    // The document: magic, header text, root.
    bool Save(CStream& stream, int nTimeout) const;
    bool Load(CStream& stream, int nTimeout);

    bool SetKeyAndCompress(const std::string& sKey);
    bool SetKeyAndUncompress(const std::string& sKey);
    // Replaces the root by its compressed (and with bScramble, key-scrambled) form.
    // False when it is compressed already or is an error document.
    bool Compress(bool bScramble);
    // False when there is no compressed root; a wrong key raises before anything changes.
    bool Uncompress();

    // Byte i XOR key byte (i mod key length); the same call undoes it.
    static void Scramble(void* pData, size_t nLen, const std::string& sKey);
    // The check phrase scrambled with the key, as 60 uppercase hexadecimal digits.
    static std::string EncodeCheckText(const std::string& sKey);
    // Decodes TestStr with the key; an ill-formed text decodes to an empty string.
    static std::string DecodeCheckText(const std::string& sText, const std::string& sKey);

    // The header as it is written, blank line included.
    std::string HeaderText() const;

private:
    void ReadHeader(CStream& stream, int nTimeout);

    std::map<std::string, std::string> m_mHeader;
    std::string m_sKey;
};

}  // namespace Strata
