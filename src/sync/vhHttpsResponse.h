#pragma once
// Reading one HTTP/1.1 response (status line, headers, body) from a byte source. No
// network and no toolkit here: the HTTPS client feeds it from its TLS connection, tests and
// the fuzz target from memory.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "strata/TcpDataTreeItem.h"

// Where the response bytes come from.
class IvhHttpsTransport {
public:
    virtual ~IvhHttpsTransport() = default;
    // Up to nLen bytes, at least one; 0 when the peer has closed. A failure raises (the
    // client raises std::runtime_error "Could not read from socket").
    virtual size_t Receive(void* pBuffer, size_t nLen) = 0;
    // Called after every receive; raises to end the transfer (the client's cancel check).
    virtual void Poll() {}
};

// What a response may cost at most. A server that sends more is refused, so a broken or
// hostile answer never grows memory without bound.
struct SvhHttpsLimits {
    size_t nMaxLine = 64 * 1024;       // bytes of one header or chunk-size line
    size_t nMaxHeaders = 256;          // lines before the empty one
    uint64_t nMaxBody = 256ull << 20;  // body bytes; raised for program downloads
};

class CvhHttpsResponse {
public:
    // Bytes read per piece of the body.
    static constexpr size_t kPiece = 10000;
    using FnSize = std::function<void(uint64_t)>;

    CvhHttpsResponse();

    // Forgets the last response: header children, body bytes and texts.
    void Clear();

    // Clears, then reads one response from oIn.
    // Headers: carriage returns are skipped; a line without a colon becomes the child
    // FirstLine (the status line), any other adds a child named by the bytes before the first
    // colon with the rest, trimmed of white space, as its text (repeated headers repeat; a
    // line with nothing before the colon is dropped). An empty line ends them.
    // Body: chunked when Transfer-Encoding is "chunked"; else Content-Length bytes or until
    // the peer closes; none without either, and none for status 1xx, 204 and 304. Header
    // names match in any letter case, the first of a name counts.
    // fnTotal (may be empty) gets the announced size once, or each chunk's size; fnProgress
    // 0 and then the running count of the current chunk.
    // Raises std::runtime_error: "Header line too long", "Too many header lines" (past the
    // limits), "Body too large" (an announced length or the chunks' sum past nMaxBody,
    // before anything of it is read), "Bad chunk size" (a chunk-size line that is not
    // hexadecimal); the transport's and Poll's failures pass through. What was read so far
    // stays readable.
    void Read(IvhHttpsTransport& oIn, const SvhHttpsLimits& oLimits, const FnSize& fnTotal,
              const FnSize& fnProgress);

    // The status code of the FirstLine ("HTTP/1.1 302 Found" gives 302), 0 without one.
    int GetStatus() const;
    // The first header of that name, in any letter case; null when there is none.
    const Strata::CTcpDataTreeItem* FindHeader(const char* szName) const;
    // True when pItem is a header named szName, in any letter case.
    static bool IsHeader(const Strata::CTcpDataTreeItem* pItem, const char* szName);

    // Named ServerHeader: the child FirstLine and one child per header.
    Strata::CTcpDataTreeItem m_oHeader;
    // The body exactly as received.
    std::vector<unsigned char> m_vBody;
    // The body as text: each piece read up to its first zero byte.
    std::string m_sBodyText;
    // Status and header lines as received, then the body text.
    std::string m_sRaw;
    // The peer closed the connection while the response was read.
    bool m_bClosed = false;

private:
    class CReader;
};
