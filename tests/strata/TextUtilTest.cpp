/*
 * Checks the text helpers: time of day and identifiers, trimming, replacing, splitting, Base64,
 * two URL encodings, e-mail and UTF-8 checks, and hex. Most tests are tables of inputs and
 * expected outputs, each run under SCOPED_TRACE so a failure names its input.
 */
#include "strata/TextUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Strata;

// True for an empty string too, since no character falls outside the set.
bool IsLowerHex(const std::string& s) { return s.find_first_not_of("0123456789abcdef") == std::string::npos; }

TEST(TextUtilTest, TimeOfDayHasMillisecondResolution) {
    int64_t nSec = 0;
    int64_t nUsec = 0;
    GetTimeOfDay(nSec, nUsec);
    const int64_t nNow =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_LE(nNow - nSec, 1);
    EXPECT_GE(nUsec, 0);
    EXPECT_LT(nUsec, 1000000);
    // The microseconds are always a whole number of milliseconds.
    EXPECT_EQ(nUsec % 1000, 0);
}

TEST(TextUtilTest, UniqueIdIsSecondsMillisecondsRandom) {
    int64_t nSec = 0;
    int64_t nUsec = 0;
    GetTimeOfDay(nSec, nUsec);
    const std::string sId = UniqueId("pre");
    ASSERT_EQ(sId.rfind("pre", 0), 0u);
    std::vector<std::string> vParts;
    // After the prefix the id holds seconds, milliseconds and a random part separated by dots, so
    // "pre12.345.678" splits into three numbers.
    Split(sId.substr(3), '.', vParts);
    ASSERT_EQ(vParts.size(), 3u);
    EXPECT_LE(std::stoll(vParts[0]) - nSec, 1);
    EXPECT_LT(std::stoll(vParts[1]), 1000);
    EXPECT_GE(std::stoll(vParts[2]), 0);
    for (const auto& s : vParts) {
        EXPECT_EQ(s.find_first_not_of("0123456789"), std::string::npos) << s;
    }

    // Many identifiers in the same millisecond still differ by their random part.
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        seen.insert(UniqueId());
    }
    // 2000 ids made in quick succession share their seconds and often their milliseconds, so only
    // the random part keeps them apart.
    EXPECT_EQ(seen.size(), 2000u);
}

TEST(TextUtilTest, MakeIdLengths) {
    // A length of 0 gives 10 characters, and anything above 32 is cut to 32; every id is lowercase
    // hex.
    for (auto [nAsk, nGot] : {std::pair<size_t, size_t>{0, 10}, {10, 10}, {1, 1}, {32, 32}, {40, 32}}) {
        SCOPED_TRACE(nAsk);
        const std::string s = MakeId(nAsk);
        EXPECT_EQ(s.size(), nGot);
        EXPECT_TRUE(IsLowerHex(s)) << s;
    }
    EXPECT_NE(MakeId(10), MakeId(10));
}

TEST(TextUtilTest, TrimFamily) {
    struct Case {
        const char* szIn;
        const char* szBoth;
        const char* szLeft;
        const char* szRight;
    };
    const Case cases[] = {
        {"  a b \t\r\n", "a b", "a b \t\r\n", "  a b"},
        {"     ", "", "", ""},
        {"", "", "", ""},
        {"x", "x", "x", "x"},
        {"\n\tx", "x", "x", "\n\tx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szIn);
        std::string s = c.szIn;
        // Default trimming removes spaces, tabs, CR and LF; Trim with a character set removes only
        // those characters.
        Trim(s);
        EXPECT_EQ(s, c.szBoth);
        s = c.szIn;
        TrimLeft(s);
        EXPECT_EQ(s, c.szLeft);
        s = c.szIn;
        TrimRight(s);
        EXPECT_EQ(s, c.szRight);
    }
    std::string s = "--a-b--";
    Trim(s, "-");
    EXPECT_EQ(s, "a-b");
}

TEST(TextUtilTest, Replacing) {
    std::string s = "a\\b\\c";
    ReplaceChar(s, '\\', '/');
    EXPECT_EQ(s, "a/b/c");

    struct Case {
        const char* szIn;
        const char* szFrom;
        const char* szTo;
        const char* szOut;
    };
    // Replacement continues after the inserted text, so turning "a" into "aa" in "aaa" ends at six
    // a's instead of looping; matches do not overlap, so "aaaa" gives "bb"; an empty pattern
    // changes nothing.
    const Case cases[] = {
        {"aaa", "a", "aa", "aaaaaa"},  // continues after the inserted text
        {"abcabc", "bc", "", "aa"},
        {"xyz", "q", "r", "xyz"},
        {"aaaa", "aa", "b", "bb"},
        {"abc", "", "z", "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szIn);
        std::string t = c.szIn;
        ReplaceAll(t, c.szFrom, c.szTo);
        EXPECT_EQ(t, c.szOut);
    }
}

TEST(TextUtilTest, SplitSkipsEmptyPiecesAndAppends) {
    using V = std::vector<std::string>;
    // Empty pieces before, between and after separators are dropped; spaces are kept inside
    // pieces.
    const std::pair<const char*, V> cases[] = {
        {",a,,b,", V{"a", "b"}},
        {"a", V{"a"}},
        {"", V{}},
        {",,,", V{}},
        {"one,two three", V{"one", "two three"}},
    };
    for (const auto& [szIn, want] : cases) {
        SCOPED_TRACE(szIn);
        V got;
        Split(szIn, ',', got);
        EXPECT_EQ(got, want);
    }
    V list{"kept"};
    Split("x;y", ';', list);
    // Split appends to the vector rather than clearing it.
    EXPECT_EQ(list, (V{"kept", "x", "y"}));
}

TEST(TextUtilTest, Base64Rfc4648Vectors) {
    // Padding with = fills the last group of 4: one input byte gives two characters and ==, and
    // two bytes give three characters and =.
    const std::pair<std::string, const char*> cases[] = {
        {"", ""},           {"f", "Zg=="},          {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"},
        {"ab", "YWI="},     {std::string("\xff\xfe\x00", 3), "//4A"},
    };
    for (const auto& [sIn, szOut] : cases) {
        SCOPED_TRACE(sIn);
        EXPECT_EQ(Base64Encode(sIn), szOut);
    }
}

TEST(TextUtilTest, UrlEncode) {
    // Letters, digits and -_.!*'(),$; pass through; every other byte, including %, + and bytes of
    // 0x80 and above, becomes % and two uppercase hex digits. The entities &amp;, &lt; and &gt;
    // are first turned back into their characters, so "a&amp;b" encodes its & as %26.
    const std::pair<std::string, const char*> cases[] = {
        {"x y", "x%20y"},
        {"1/2", "1%2F2"},
        {"AZaz09-_.!*'(),$;", "AZaz09-_.!*'(),$;"},
        {"\"#&:<=>?@[\\]^`{|}~", "%22%23%26%3A%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D%7E"},
        {"a&amp;b &lt;c&gt;", "a%26b%20%3Cc%3E"},
        {"&amp;gt;", "%26gt;"},  // entities are turned back once, in their order
        {"100%", "100%25"},
        {"%41%zz", "%2541%25zz"},
        {"a+b", "a%2Bb"},
        {std::string("\t\n\x7f\x00", 4), "%09%0A%7F%00"},
        {"\xc3\xa9\xe2\x82\xac", "%C3%A9%E2%82%AC"},
    };
    for (const auto& [sIn, szOut] : cases) {
        SCOPED_TRACE(sIn);
        EXPECT_EQ(UrlEncode(sIn), szOut);
    }
}

TEST(TextUtilTest, PercentEncode) {
    // Only letters, digits and -_.~ pass through; !, +, % and & are encoded, and entities stay
    // plain text.
    const std::pair<std::string, const char*> cases[] = {
        {"AZaz09-_.~", "AZaz09-_.~"},
        {"../a b", "..%2Fa%20b"},
        {"a&amp;b", "a%26amp%3Bb"},  // as it stands: no entity is read
        {"100%+!", "100%25%2B%21"},
        {std::string("\x00\xff", 2), "%00%FF"},
    };
    for (const auto& [sIn, szOut] : cases) {
        SCOPED_TRACE(sIn);
        EXPECT_EQ(PercentEncode(sIn), szOut);
    }
}

TEST(TextUtilTest, IsValidEmail) {
    // A one-letter part before the @, a one-letter part after the last dot, a domain without a dot
    // and an address without @ are refused.
    const std::pair<const char*, bool> cases[] = {
        {"ab@c.de", true},    {"john.smith@example.org", true}, {"ab@.de", true},
        {"a@c.de", false},    {"ab@c.d", false},                {"ab@cde", false},
        {"abc.de", false},    {"", false},                      {"ab.cd@ef", false},
        {"ab@c.d@e.fg", true},
    };
    for (const auto& [szIn, bValid] : cases) {
        SCOPED_TRACE(szIn);
        EXPECT_EQ(IsValidEmail(szIn), bValid);
    }
}

TEST(TextUtilTest, IsValidUtf8IsStrict) {
    // Strict checking refuses truncated sequences, stray continuation bytes, overlong forms, the
    // surrogates U+D800 to U+DFFF, code points above U+10FFFF and the bytes F5 and FF; a zero byte
    // inside the string is valid.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain ascii", true},
        {"\xc3\xa9", true},
        {"\xe2\x82\xac", true},
        {"\xf0\x9f\x98\x80", true},
        {"\xed\x9f\xbf", true},          // U+D7FF, just below the surrogates
        {"\xf4\x8f\xbf\xbf", true},      // U+10FFFF
        {"\xc3", false},                  // cut short by the end
        {"\x80", false},                  // stray continuation byte
        {"\xc3\x28", false},              // cut short by a non-continuation byte
        {"\xe2\x82", false},
        {"\xc0\xaf", false},              // overlong "/"
        {"\xc1\xbf", false},
        {"\xe0\x80\xaf", false},          // overlong, three bytes
        {"\xf0\x80\x80\xaf", false},      // overlong, four bytes
        {"\xed\xa0\x80", false},          // U+D800
        {"\xed\xbf\xbf", false},          // U+DFFF
        {"\xf4\x90\x80\x80", false},      // above U+10FFFF
        {"\xf5\x80\x80\x80", false},
        {"\xff", false},
        {std::string("a\0b", 3), true},
    };
    for (const auto& [sIn, bValid] : cases) {
        // PrintToString escapes the raw bytes, so the trace stays readable.
        SCOPED_TRACE(testing::PrintToString(sIn));
        EXPECT_EQ(IsValidUtf8(sIn), bValid);
    }
}

TEST(TextUtilTest, HexDecodesEitherCaseAndRefusesWhatIsNotWholeBytes)
{
    const std::string sBytes("\x00\x7f\x80\xff", 4);
    EXPECT_EQ(HexEncode(sBytes), "007f80ff");
    std::string sOut = "left over";
    EXPECT_TRUE(HexDecode("007F80fF", sOut));
    EXPECT_EQ(sOut, sBytes);
    // An odd length, a non-hex digit, a space or a sign makes HexDecode return false and clear the
    // output; empty input succeeds with empty output.
    for (const char* szBad : {"0", "0g", "zz", "00 1", "-1"}) {
        sOut = "left over";
        EXPECT_FALSE(HexDecode(szBad, sOut)) << szBad;
        EXPECT_TRUE(sOut.empty()) << szBad;
    }
    EXPECT_TRUE(HexDecode("", sOut));
    EXPECT_TRUE(sOut.empty());
}

}  // namespace
