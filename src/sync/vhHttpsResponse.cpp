/*
 * Reads one HTTP/1.1 response from an IvhHttpsTransport into the header tree, body bytes, body
 * text and raw text of CvhHttpsResponse. Read clears the object and runs a short-lived CReader,
 * which reads header lines byte by byte. It then picks the body framing from the status and
 * headers: no body, chunked, or Content-Length. SvhHttpsLimits caps line length, header count and
 * body size. The reader sets m_bClosed when the transport returns 0, and the client uses that to
 * drop the connection.
 */
#include "sync/vhHttpsResponse.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

#include "strata/TextUtil.h"

namespace {
const char* const kWhite = " \t\r\n";

// Compares ASCII case-insensitively and also requires equal length, so "Chunked" matches "chunked"
// but "chunked2" does not.
bool SameName(const char* szA, const char* szB)
{
    for (; *szA && *szB; ++szA, ++szB) {
        if (std::tolower(static_cast<unsigned char>(*szA)) !=
            std::tolower(static_cast<unsigned char>(*szB)))
            return false;
    }
    return *szA == *szB;
}

}  // namespace

// One response's reading state: the byte source, the limits and the callbacks.
class CvhHttpsResponse::CReader {
public:
    CReader(CvhHttpsResponse& oOut, IvhHttpsTransport& oIn, const SvhHttpsLimits& oLimits,
            const FnSize& fnTotal, const FnSize& fnProgress)
        : m_oOut(oOut), m_oIn(oIn), m_oLimits(oLimits), m_fnTotal(fnTotal), m_fnProgress(fnProgress)
    {
    }

    void Run()
    {
        ReadHeaders();
        const int nStatus = m_oOut.GetStatus();
        // These statuses carry no body, so nothing after the headers is read.
        if ((nStatus >= 100 && nStatus < 200) || nStatus == 204 || nStatus == 304)
            return;
        const Strata::CTcpDataTreeItem* pEncoding = m_oOut.FindHeader("Transfer-Encoding");
        // The whole value must be "chunked"; a list such as "gzip, chunked" does not match.
        if (pEncoding && SameName(pEncoding->GetText().c_str(), "chunked")) {
            ReadChunks();
            return;
        }
        const Strata::CTcpDataTreeItem* pLength = m_oOut.FindHeader("Content-Length");
        // When neither header is present no body is read, even if the server goes on sending until
        // it closes.
        if (pLength)
            ReadLength(pLength->GetText());
    }

private:
    // One byte into c; false when the peer has closed.
    bool Next(unsigned char& c)
    {
        // After a close, no further Receive is attempted.
        if (m_oOut.m_bClosed)
            return false;
        if (m_oIn.Receive(&c, 1) == 0) {
            m_oOut.m_bClosed = true;
            return false;
        }
        return true;
    }

    void ReadHeaders()
    {
        std::string sName, sValue;
        bool bColon = false;
        size_t nLineBytes = 0, nLines = 0;
        unsigned char c;
        while (Next(c)) {
            // m_sRaw keeps every header byte as received, carriage returns included.
            m_oOut.m_sRaw.push_back(static_cast<char>(c));
            // A carriage return is neither counted nor stored, so both "\r\n" and "\n" end a line.
            if (c == '\r')
                continue;
            if (c != '\n') {
                if (++nLineBytes > m_oLimits.nMaxLine)
                    throw std::runtime_error("Header line too long");
                if (bColon)
                    sValue.push_back(static_cast<char>(c));
                else if (c == ':')
                    bColon = true;
                else
                    sName.push_back(static_cast<char>(c));
                continue;
            }
            m_oIn.Poll();
            // An empty line ends the headers. A close before that line also ends them, keeping
            // whatever was read.
            if (nLineBytes == 0)
                return;
            if (++nLines > m_oLimits.nMaxHeaders)
                throw std::runtime_error("Too many header lines");
            // A line without ":" becomes FirstLine, which is how the status line is stored. The
            // name is not trimmed but the value is, so "Content-Length:  12 " stores "12". Lines
            // with an empty name or a NUL byte in the name are dropped, but they still count
            // toward nMaxHeaders.
            if (!bColon) {
                m_oOut.m_oHeader.AddChild("FirstLine", sName);
            } else if (!sName.empty() && sName.find('\0') == std::string::npos) {
                Strata::Trim(sValue, kWhite);
                m_oOut.m_oHeader.AddChild(sName, sValue);
            }
            sName.clear();
            sValue.clear();
            bColon = false;
            nLineBytes = 0;
        }
    }

    // Appends up to nWanted bytes in pieces; stops early when the peer closes.
    void ReadBody(uint64_t nWanted)
    {
        uint64_t nDone = 0;
        unsigned char buf[kPiece];
        // Progress is reported as 0 before the first byte, and then as the running total after
        // each piece that delivered bytes.
        if (m_fnProgress)
            m_fnProgress(0);
        while (nDone < nWanted && !m_oOut.m_bClosed) {
            // Reads in pieces of at most kPiece bytes and keeps receiving until each piece is full
            // or the peer closes.
            const size_t nPiece = static_cast<size_t>(std::min<uint64_t>(kPiece, nWanted - nDone));
            size_t nGot = 0;
            try {
                while (nGot < nPiece) {
                    const size_t n = m_oIn.Receive(buf + nGot, nPiece - nGot);
                    if (n == 0) {
                        m_oOut.m_bClosed = true;
                        break;
                    }
                    nGot += n;
                    m_oIn.Poll();
                }
            } catch (...) {
                // If reading fails or is cancelled, the bytes already read stay in the body before
                // the error is passed on.
                Append(buf, nGot);  // what came stays readable
                throw;
            }
            Append(buf, nGot);
            nDone += nGot;
            if (m_fnProgress && nGot > 0)
                m_fnProgress(nDone);
        }
    }

    // One piece to the body bytes, and up to its first zero byte to the texts.
    void Append(const unsigned char* p, size_t n)
    {
        m_oOut.m_vBody.insert(m_oOut.m_vBody.end(), p, p + n);
        // Each piece is cut at its own first zero byte, so text after a zero in a later piece is
        // still appended.
        const size_t nText = std::find(p, p + n, 0) - p;
        m_oOut.m_sBodyText.append(reinterpret_cast<const char*>(p), nText);
        m_oOut.m_sRaw.append(reinterpret_cast<const char*>(p), nText);
    }

    void ReadLength(const std::string& sLength)
    {
        uint64_t nLength = 0;
        for (char c : sLength) {
            // Parsing stops at the first non-digit, so "12abc" reads 12 and an empty value reads a
            // 0-byte body. Checking against nMaxBody after each digit stops a huge value early.
            if (c < '0' || c > '9')
                break;
            nLength = nLength * 10 + static_cast<uint64_t>(c - '0');
            if (nLength > m_oLimits.nMaxBody)
                throw std::runtime_error("Body too large");
        }
        if (m_fnTotal)
            m_fnTotal(nLength);
        ReadBody(nLength);
    }

    void ReadChunks()
    {
        uint64_t nTotal = 0;
        for (;;) {
            unsigned char c;
            // Skips the line end after the previous chunk's data, plus any stray spaces.
            do {
                if (!Next(c))
                    return;
            } while (c == '\r' || c == '\n' || c == ' ');
            const uint64_t nSize = ReadChunkSize(c, nTotal);
            // A zero-size chunk ends the body; trailer lines after it are not read.
            if (nSize == 0)
                return;
            nTotal += nSize;
            if (m_fnTotal)
                m_fnTotal(nSize);
            ReadBody(nSize);
            if (m_oOut.m_bClosed)
                return;
        }
    }

    // The rest of a chunk-size line whose first byte is c: hexadecimal digits, then
    // optionally white space and an extension after ";", up to the line feed.
    uint64_t ReadChunkSize(unsigned char c, uint64_t nTotal)
    {
        enum { DIGITS, AFTER, EXTENSION } eAt = DIGITS;
        if (Strata::HexDigitValue(c) < 0)
            throw std::runtime_error("Bad chunk size");
        uint64_t nSize = 0;
        size_t nLineBytes = 0;
        for (;;) {
            if (++nLineBytes > m_oLimits.nMaxLine)
                throw std::runtime_error("Bad chunk size");
            if (c == '\n')
                break;
            if (eAt == DIGITS && Strata::HexDigitValue(c) >= 0) {
                nSize = nSize * 16 + static_cast<uint64_t>(Strata::HexDigitValue(c));
                // Each size is checked against the room left, so nTotal never exceeds nMaxBody and
                // the subtraction cannot wrap. For example, with nMaxBody 100 and nTotal 90, "b"
                // (11) raises. A line "1a;ext\r\n" gives 26, and "1a 2" raises because digits
                // after a blank are rejected.
                if (nSize > m_oLimits.nMaxBody - nTotal)
                    throw std::runtime_error("Body too large");
            } else if (eAt != EXTENSION) {
                if (c == ';')
                    eAt = EXTENSION;
                else if (c == ' ' || c == '\t')
                    eAt = AFTER;
                else if (c != '\r')
                    throw std::runtime_error("Bad chunk size");
            }
            // A close in the middle of the line returns the size read so far.
            if (!Next(c))
                break;
        }
        return nSize;
    }

    CvhHttpsResponse& m_oOut;
    IvhHttpsTransport& m_oIn;
    const SvhHttpsLimits& m_oLimits;
    const FnSize& m_fnTotal;
    const FnSize& m_fnProgress;
};

CvhHttpsResponse::CvhHttpsResponse()
{
    m_oHeader.SetName("ServerHeader");
}

void CvhHttpsResponse::Clear()
{
    while (Strata::CTcpDataTreeItem* p = m_oHeader.GetFirstChild())
        p->Remove();
    m_vBody.clear();
    // shrink_to_fit releases the memory held by a large earlier body.
    m_vBody.shrink_to_fit();
    m_sBodyText.clear();
    m_sRaw.clear();
    m_bClosed = false;
}

void CvhHttpsResponse::Read(IvhHttpsTransport& oIn, const SvhHttpsLimits& oLimits,
                            const FnSize& fnTotal, const FnSize& fnProgress)
{
    Clear();
    CReader(*this, oIn, oLimits, fnTotal, fnProgress).Run();
}

int CvhHttpsResponse::GetStatus() const
{
    const Strata::CTcpDataTreeItem* pFirst = m_oHeader.FindChild("FirstLine");
    if (!pFirst)
        return 0;
    const std::string sLine = pFirst->GetText();
    const size_t nSpace = sLine.find(' ');
    if (nSpace == std::string::npos)
        return 0;
    int nStatus = 0;
    // Reads up to three digits after the first space, so "HTTP/1.1 404 Not Found" gives 404; a
    // non-digit among them gives 0.
    for (size_t i = nSpace + 1; i < sLine.size() && i < nSpace + 4; ++i) {
        if (sLine[i] < '0' || sLine[i] > '9')
            return 0;
        nStatus = nStatus * 10 + (sLine[i] - '0');
    }
    return nStatus;
}

const Strata::CTcpDataTreeItem* CvhHttpsResponse::FindHeader(const char* szName) const
{
    // Returns the first match in the order the headers were received.
    for (const Strata::CTcpDataTreeItem* p = m_oHeader.GetFirstChild(); p; p = p->GetNext()) {
        if (IsHeader(p, szName))
            return p;
    }
    return nullptr;
}

bool CvhHttpsResponse::IsHeader(const Strata::CTcpDataTreeItem* pItem, const char* szName)
{
    // Items without a name never match.
    return pItem->GetName() && SameName(pItem->GetName(), szName);
}
