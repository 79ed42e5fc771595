// Escaping of text for HTML pages; the apostrophe only where a caller asks for it.
#include <gtest/gtest.h>

#include <string>

#include "store/vhHtmlEscape.h"

namespace {

TEST(HtmlEscapeTest, ReplacesMarkupCharactersOnly)
{
    struct Case {
        const char* szIn;
        const char* szWithApostrophe;
        const char* szWithout;
    };
    const Case aCases[] = {
        {"", "", ""},
        {"plain text", "plain text", "plain text"},
        {"R&D <\"x\">", "R&amp;D &lt;&quot;x&quot;&gt;", "R&amp;D &lt;&quot;x&quot;&gt;"},
        {"it's", "it&#39;s", "it's"},
        // Already escaped text is escaped again: values are text, never markup.
        {"&amp;", "&amp;amp;", "&amp;amp;"},
        {"Мария \xF0\x9F\x94\x91", "Мария \xF0\x9F\x94\x91", "Мария \xF0\x9F\x94\x91"},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.szIn);
        EXPECT_EQ(g_f_EscapeHtml(c.szIn, true), c.szWithApostrophe);
        EXPECT_EQ(g_f_EscapeHtml(c.szIn, false), c.szWithout);
    }
    EXPECT_EQ(g_f_EscapeHtml(std::string("a\0<", 3)), std::string("a\0&lt;", 6));
}

}  // namespace
