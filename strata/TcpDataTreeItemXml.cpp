// CTcpDataTreeItem's XML form: writing a tree as XML text and reading elements from it.
#include <expat.h>

#include <cstring>
#include <string>
#include <vector>

#include "strata/Exceptions.h"
#include "strata/TcpDataTreeItem.h"
#include "strata/TcpDataTreeItemDetail.h"

namespace Strata {

using TreeItemDetail::SafeStrLen;

namespace {

// The name an item without one is given when it is written.
const char kNoName[] = "NoName";

inline bool IsXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

void CTcpDataTreeItem::ToXmlAt(std::string& sOut, int nDepth, bool bSkipEmpty)
{
    if (bSkipEmpty && !m_pChild && !m_pAttr && !m_pData)
        return;
    if (!m_szName)
        SetNameBytes(kNoName, sizeof kNoName - 1);
    const size_t nIndent = static_cast<size_t>(nDepth) * 2;
    sOut.append(nIndent, ' ');
    sOut += '<';
    sOut.append(m_szName, m_nNameLen);
    for (const CTcpDataTreeItem* a = m_pAttr; a && a->m_szName; a = a->m_pNext) {
        sOut += ' ';
        sOut.append(a->m_szName, a->m_nNameLen);
        sOut += "='";
        if (a->m_pData)
            sOut.append(a->m_pData, a->m_nDataLen);
        sOut += '\'';
    }
    sOut += '>';
    if (m_pData)
        sOut += GetText();
    else if (m_pChild)
        sOut += '\n';
    for (CTcpDataTreeItem* c = m_pChild; c; c = c->m_pNext)
        c->ToXmlAt(sOut, nDepth + 1, bSkipEmpty);
    if (!m_pData && m_pChild)
        sOut.append(nIndent, ' ');
    sOut += "</";
    sOut.append(m_szName, m_nNameLen);
    sOut += ">\n";
}

std::string CTcpDataTreeItem::ToXml(bool bSkipEmpty)
{
    std::string s;
    ToXmlAt(s, 0, bSkipEmpty);
    return s;
}

// Parse state of one LoadXml call. Texts are gathered per open element and stored
// when the element ends, so long texts that arrive in many pieces cost linear time.
struct CTcpDataTreeItem::CXmlLoader {
    XML_Parser m_pXmlParser = nullptr;
    CTcpDataTreeItem* m_pRoot = nullptr;
    CTcpDataTreeItem* m_pXmlCurrent = nullptr;
    std::vector<std::string> m_aTexts;  // text so far of each open element
    // Character data between two tags. The parser hands it over in pieces of its own choice
    // (an entity, a line feed, a buffer end each start a new one), so the white-space rule
    // is applied to the whole run: "AT&amp;T" stays "AT&T" and a line break inside a text
    // stays where it is.
    std::string m_sRun;
    std::exception_ptr m_pError;
    bool m_bTooDeep = false;

    ~CXmlLoader()
    {
        if (m_pXmlParser)
            XML_ParserFree(m_pXmlParser);
    }

    void Fail()
    {
        m_pError = std::current_exception();
        XML_StopParser(m_pXmlParser, XML_FALSE);
    }

    // Adds the pending run to the current element's text: a run of white space only changes
    // nothing; otherwise its leading white space is dropped, a single space separates it from
    // earlier text that does not end in one, and the rest is appended as it stands.
    void FlushRun()
    {
        if (m_sRun.empty())
            return;
        if (m_pXmlCurrent && !m_aTexts.empty()) {
            size_t i = 0;
            while (i < m_sRun.size() && IsXmlSpace(m_sRun[i]))
                ++i;
            if (i < m_sRun.size()) {
                std::string& sText = m_aTexts.back();
                if (!sText.empty() && sText.back() != ' ')
                    sText += ' ';
                sText.append(m_sRun, i, std::string::npos);
            }
        }
        m_sRun.clear();
    }

    // Texts of elements still open when parsing stops are kept as far as they came.
    void StoreOpenTexts()
    {
        FlushRun();
        CTcpDataTreeItem* p = m_pXmlCurrent;
        for (size_t i = m_aTexts.size(); i-- > 0 && p; p = p->m_pParent) {
            p->SetTextBytes(m_aTexts[i].data(), m_aTexts[i].size());
        }
        m_aTexts.clear();
    }

    static void XMLCALL OnStart(void* pData, const XML_Char* szName, const XML_Char** aAttrs)
    {
        auto* self = static_cast<CXmlLoader*>(pData);
        try {
            self->FlushRun();
            if (self->m_aTexts.size() >= static_cast<size_t>(kMaxDepth)) {
                self->m_bTooDeep = true;
                XML_StopParser(self->m_pXmlParser, XML_FALSE);
                return;
            }
            CTcpDataTreeItem* pParent = self->m_pXmlCurrent ? self->m_pXmlCurrent : self->m_pRoot;
            CTcpDataTreeItem* p = pParent->AddChild(szName, "");
            self->m_pXmlCurrent = p;
            self->m_aTexts.emplace_back();
            for (const XML_Char** a = aAttrs; a && a[0]; a += 2)
                p->SetAttr(a[0], a[1]);
        } catch (...) {
            self->Fail();
        }
    }

    static void XMLCALL OnEnd(void* pData, const XML_Char*)
    {
        auto* self = static_cast<CXmlLoader*>(pData);
        try {
            self->FlushRun();
            if (!self->m_pXmlCurrent)
                return;
            const std::string& s = self->m_aTexts.back();
            self->m_pXmlCurrent->SetTextBytes(s.data(), s.size());
            self->m_aTexts.pop_back();
            CTcpDataTreeItem* pParent = self->m_pXmlCurrent->m_pParent;
            self->m_pXmlCurrent = pParent == self->m_pRoot ? nullptr : pParent;
        } catch (...) {
            self->Fail();
        }
    }

    static void XMLCALL OnText(void* pData, const XML_Char* s, int nLen)
    {
        auto* self = static_cast<CXmlLoader*>(pData);
        if (!self->m_pXmlCurrent || nLen <= 0)
            return;
        try {
            self->m_sRun.append(s, static_cast<size_t>(nLen));
        } catch (...) {
            self->Fail();
        }
    }

    static int XMLCALL OnExternalEntity(XML_Parser, const XML_Char*, const XML_Char*,
                                        const XML_Char*, const XML_Char*)
    {
        return XML_STATUS_OK;  // never fetched
    }

    static void XMLCALL OnElementDecl(void* pData, const XML_Char*, XML_Content* pModel)
    {
        XML_FreeContentModel(static_cast<CXmlLoader*>(pData)->m_pXmlParser, pModel);
    }

    static void XMLCALL OnAttlistDecl(void*, const XML_Char*, const XML_Char*, const XML_Char*,
                                      const XML_Char*, int)
    {
    }

    static void XMLCALL OnEntityDecl(void*, const XML_Char*, int, const XML_Char*, int,
                                     const XML_Char*, const XML_Char*, const XML_Char*,
                                     const XML_Char*)
    {
    }

    static void XMLCALL OnXmlDecl(void*, const XML_Char*, const XML_Char*, int) {}

    // Any encoding expat does not know is read as Windows-1251 (Cyrillic).
    static int XMLCALL OnUnknownEncoding(void*, const XML_Char*, XML_Encoding* pInfo)
    {
        static const int kCp1251High[128] = {
            0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  //
            0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  //
            0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
            -1,     0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  //
            0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  //
            0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  //
            0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  //
            0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  //
        };
        for (int i = 0; i < 128; ++i)
            pInfo->map[i] = i;
        for (int i = 0; i < 64; ++i)
            pInfo->map[128 + i] = kCp1251High[i];
        for (int i = 0; i < 64; ++i)
            pInfo->map[192 + i] = 0x0410 + i;  // А..я in order
        pInfo->data = nullptr;
        pInfo->convert = nullptr;
        pInfo->release = nullptr;
        return XML_STATUS_OK;
    }
};

bool CTcpDataTreeItem::LoadXmlBytes(const char* pText, size_t nLeft)
{
    CXmlLoader oLoader;
    oLoader.m_pXmlParser = XML_ParserCreate(nullptr);
    if (!oLoader.m_pXmlParser)
        return false;
    XML_Parser p = oLoader.m_pXmlParser;
    oLoader.m_pRoot = this;
    XML_SetUserData(p, &oLoader);
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_ALWAYS);
    XML_SetElementHandler(p, &CXmlLoader::OnStart, &CXmlLoader::OnEnd);
    XML_SetCharacterDataHandler(p, &CXmlLoader::OnText);
    XML_SetExternalEntityRefHandler(p, &CXmlLoader::OnExternalEntity);
    XML_SetElementDeclHandler(p, &CXmlLoader::OnElementDecl);
    XML_SetAttlistDeclHandler(p, &CXmlLoader::OnAttlistDecl);
    XML_SetEntityDeclHandler(p, &CXmlLoader::OnEntityDecl);
    XML_SetXmlDeclHandler(p, &CXmlLoader::OnXmlDecl);
    XML_SetUnknownEncodingHandler(p, &CXmlLoader::OnUnknownEncoding, nullptr);

    // expat takes an int length; larger texts go in as several pieces.
    XML_Status nStatus = XML_STATUS_OK;
    do {
        const int nPiece = nLeft > (1u << 30) ? (1 << 30) : static_cast<int>(nLeft);
        nLeft -= static_cast<size_t>(nPiece);
        nStatus = XML_Parse(p, pText, nPiece, nLeft == 0);
        pText += nPiece;
    } while (nStatus == XML_STATUS_OK && nLeft > 0);

    if (nStatus == XML_STATUS_OK)
        return true;
    oLoader.StoreOpenTexts();
    if (oLoader.m_pError)
        std::rethrow_exception(oLoader.m_pError);
    char aWhere[96];
    std::snprintf(aWhere, sizeof aWhere, "\nat line %lu char %lu",
                  static_cast<unsigned long>(XML_GetCurrentLineNumber(p)),
                  static_cast<unsigned long>(XML_GetCurrentColumnNumber(p)));
    std::string sMessage =
        oLoader.m_bTooDeep ? "elements nested too deeply" : XML_ErrorString(XML_GetErrorCode(p));
    throw CException(sMessage + aWhere);
}

bool CTcpDataTreeItem::LoadXml(const char* szText)
{
    return LoadXmlBytes(szText ? szText : "", SafeStrLen(szText));
}

bool CTcpDataTreeItem::LoadXml(const std::string& sText)
{
    return LoadXmlBytes(sText.data(), sText.size());
}

}  // namespace Strata
