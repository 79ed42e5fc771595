/*
 * Tests CvhHttpsResponse::Read without a network by feeding it bytes from memory through a test
 * transport. Headers land in a tree whose first child is the status line as FirstLine. The body is
 * kept as raw bytes, as text up to the first NUL, and, after the head, in a raw copy. The total
 * and progress callbacks are checked as well. Limits from SvhHttpsLimits are tested with endless
 * answers: the transport counts every byte it handed out, so each case bounds how far Read got
 * before it threw.
 */
#include "sync/vhHttpsResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Answer bytes from memory: a fixed prefix, then sFiller repeated without end (or the end of
// the data when sFiller is empty). Counts what it delivered, so a test sees how far a reader
// went before it gave up.
class CMemoryTransport : public IvhHttpsTransport {
public:
    // sFiller defaults to empty, which makes the data end after the prefix.
    explicit CMemoryTransport(std::string sPrefix, std::string sFiller = std::string())
        : m_sPrefix(std::move(sPrefix)), m_sFiller(std::move(sFiller))
    {
    }
    // Fills up to nLen bytes, the prefix first and then the filler cycled by its offset modulo its
    // size: with prefix "ab" and filler "xy" the stream is a b x y x y... Returns 0 only when the
    // prefix is used up and there is no filler, which is how the end of data looks.
    size_t Receive(void* pBuffer, size_t nLen) override
    {
        char* p = static_cast<char*>(pBuffer);
        size_t n = 0;
        while (n < nLen) {
            if (m_nDelivered < m_sPrefix.size()) {
                p[n++] = m_sPrefix[m_nDelivered++];
            } else if (!m_sFiller.empty()) {
                p[n++] = m_sFiller[(m_nDelivered++ - m_sPrefix.size()) % m_sFiller.size()];
            } else {
                break;
            }
        }
        return n;
    }
    uint64_t Delivered() const { return m_nDelivered; }

private:
    std::string m_sPrefix;
    std::string m_sFiller;
    uint64_t m_nDelivered = 0;
};

// Lists every header as name=text| in order, so repeats, order and dropped lines all show in one
// string.
std::string HeaderDump(const Strata::CTcpDataTreeItem& oHeader)
{
    std::string s;
    for (const Strata::CTcpDataTreeItem* p = oHeader.GetFirstChild(); p; p = p->GetNext())
        s += std::string(p->GetName()) + "=" + p->GetText() + "|";
    return s;
}

TEST(HttpsResponseTest, ReadsHeadersAndBodies)
{
    using namespace std::string_literals;
    struct Case {
        const char* szName;
        std::string sAnswer;
        std::string sHeaders;
        std::string sBody;
        std::vector<uint64_t> vTotals;
    };
    // In the second case "a " with a trailing space is ten bytes and B is eleven, so the totals
    // are one per chunk: {5, 10, 11}. A cut final chunk still reports its announced 8 while the
    // body keeps only "abc". 304 ignores its length. HTTP/1.0 with bare LF line ends also parses.
    const Case cases[] = {
        {"headers: first colon splits, values trimmed, repeats kept, nameless dropped",
         "HTTP/1.1 200 OK\r\nA:  x:y \t\r\nA: 2\r\n: dropped\r\ncontent-length: 3\r\n\r\nabcdef",
         "FirstLine=HTTP/1.1 200 OK|A=x:y|A=2|content-length=3|",
         "abc",
         {3}},
        {"chunked with extension and both letter cases",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;name=v\r\nhello\r\n"
         "a \r\n0123456789\r\nB\r\nabcdefghijk\r\n0\r\n\r\n",
         "FirstLine=HTTP/1.1 200 OK|Transfer-Encoding=chunked|",
         "hello0123456789abcdefghijk",
         {5, 10, 11}},
        {"chunked wins over a length",
         "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nTransfer-Encoding: "
         "Chunked\r\n\r\n2\r\nok\r\n0\r\n",
         "FirstLine=HTTP/1.1 200 OK|Content-Length=1|Transfer-Encoding=Chunked|",
         "ok",
         {2}},
        {"the last chunk cut by the peer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n8\r\nabc",
         "FirstLine=HTTP/1.1 200 OK|Transfer-Encoding=chunked|",
         "abc",
         {8}},
        {"not modified carries no body whatever its length says",
         "HTTP/1.1 304 Not Modified\r\nContent-Length: 10\r\n\r\n",
         "FirstLine=HTTP/1.1 304 Not Modified|Content-Length=10|",
         "",
         {}},
        {"a length longer than the data: what came",
         "HTTP/1.0 200 OK\nContent-Length: 99\n\nxy",
         "FirstLine=HTTP/1.0 200 OK|Content-Length=99|",
         "xy",
         {99}},
        {"binary body",
         "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab\0c"s,
         "FirstLine=HTTP/1.1 200 OK|Content-Length=4|",
         "ab\0c"s,
         {4}},
        {"nothing at all", "", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        CMemoryTransport oIn(c.sAnswer);
        CvhHttpsResponse oResponse;
        std::vector<uint64_t> vTotals;
        uint64_t nProgress = 0;
        oResponse.Read(
            oIn, SvhHttpsLimits(), [&](uint64_t n) { vTotals.push_back(n); },
            [&](uint64_t n) { nProgress = n; });
        EXPECT_EQ(HeaderDump(oResponse.m_oHeader), c.sHeaders);
        EXPECT_EQ(std::string(oResponse.m_vBody.begin(), oResponse.m_vBody.end()), c.sBody);
        const std::string sText = c.sBody.substr(0, c.sBody.find('\0'));
        EXPECT_EQ(oResponse.m_sBodyText, sText);
        // The raw text: the head exactly as received, then the body text.
        size_t nHead = c.sAnswer.find("\r\n\r\n");
        nHead = nHead != std::string::npos ? nHead + 4 : c.sAnswer.find("\n\n") + 2;
        EXPECT_EQ(oResponse.m_sRaw, c.sAnswer.substr(0, nHead) + sText);
        EXPECT_EQ(vTotals, c.vTotals);
        // Progress must reach the total only when the whole announced body arrived; in the cut
        // cases it never can.
        if (!vTotals.empty() && c.sBody.size() == vTotals.back()) {
            EXPECT_EQ(nProgress, vTotals.back());
        }
    }
    // The header tree's root is named "ServerHeader".
    EXPECT_EQ(std::string(CvhHttpsResponse().m_oHeader.GetName()), "ServerHeader");
}

TEST(HttpsResponseTest, HostileAnswersAreRefusedWithinTheirLimits)
{
    const std::string sOk = "HTTP/1.1 200 OK\r\n";
    const std::string sChunked = sOk + "Transfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* szName;
        std::string sPrefix;
        std::string sFiller;  // repeated without end
        uint64_t nMaxBody;
        const char* szError;
        // Upper bound on bytes taken: for an endless header line, at most the prefix plus nMaxLine
        // + 1, so the reader stops once a line passes the limit.
        uint64_t nMaxDelivered;  // bytes the reader may take before it refuses
    };
    const SvhHttpsLimits oDefault;
    const uint64_t nLine = oDefault.nMaxLine;
    // 40 hexadecimal is 64 bytes, 70 on the wire with "40\r\n" and the closing CRLF. With nMaxBody
    // 300, five chunks make 320, so the refusal comes within 5 * 70 bytes. "1g" fails on its
    // second character, and an endless extension is bounded by the line limit.
    const Case cases[] = {
        {"endless header line", sOk + "X-Long: ", "a", oDefault.nMaxBody, "Header line too long",
         sOk.size() + nLine + 1},
        {"endless headers", sOk, "X: y\r\n", oDefault.nMaxBody, "Too many header lines",
         sOk.size() + 6 * oDefault.nMaxHeaders},
        {"2 GiB announced", sOk + "Content-Length: 2147483648\r\n\r\n", "b", oDefault.nMaxBody,
         "Body too large", sOk.size() + 30},
        {"announced length past 64 bits", sOk + "Content-Length: 99999999999999999999999\r\n\r\n",
         "b", oDefault.nMaxBody, "Body too large", sOk.size() + 60},
        {"2 GiB chunk", sChunked + "80000000\r\n", "b", oDefault.nMaxBody, "Body too large",
         sChunked.size() + 10},
        {"chunks adding up past the limit", sChunked, "40\r\n" + std::string(64, 'c') + "\r\n", 300,
         "Body too large", sChunked.size() + 5 * 70},
        {"chunk size that is not hexadecimal", sChunked + "zz\r\n", "", oDefault.nMaxBody,
         "Bad chunk size", sChunked.size() + 1},
        {"chunk size with a stray letter", sChunked + "1g\r\n", "", oDefault.nMaxBody,
         "Bad chunk size", sChunked.size() + 2},
        {"endless chunk extension", sChunked + "1;", "e", oDefault.nMaxBody, "Bad chunk size",
         sChunked.size() + nLine + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        CMemoryTransport oIn(c.sPrefix, c.sFiller);
        CvhHttpsResponse oResponse;
        SvhHttpsLimits oLimits;
        oLimits.nMaxBody = c.nMaxBody;
        try {
            oResponse.Read(oIn, oLimits, nullptr, nullptr);
            // Read must throw in every case; a return means it stopped without hitting a limit.
            ADD_FAILURE() << "read without end";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.szError);
        }
        EXPECT_LE(oIn.Delivered(), c.nMaxDelivered);
        EXPECT_LE(oResponse.m_vBody.size(), c.nMaxBody);
    }

    // The caller may raise the limit (program downloads): then the body is read.
    CMemoryTransport oIn(sOk + "Content-Length: 2147483648\r\n\r\n0123456789");
    CvhHttpsResponse oResponse;
    SvhHttpsLimits oLimits;
    // 3ull << 30 is 3 GiB, so the announced 2 GiB passes. The transport then ends after ten bytes,
    // and the body is what came, with m_bClosed set.
    oLimits.nMaxBody = 3ull << 30;
    oResponse.Read(oIn, oLimits, nullptr, nullptr);
    EXPECT_EQ(oResponse.m_sBodyText, "0123456789");
    EXPECT_TRUE(oResponse.m_bClosed);
}

}  // namespace
