// The built-in pictures: every name the windows use resolves to a real picture of the
// size it is shown at, in every form the windows ask for.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include <wx/log.h>
#include <wx/mstream.h>

#include "wxExt/src/wxExtResources.h"

namespace {

// Each case pairs a picture name with the side length in pixels it must have, so every picture
// checked here is square.
struct CPictureCase {
    const char* m_pszName;
    int m_nSize;
};

// The parameterised test runs once per entry, and the pairwise test compares each two entries, so
// these 19 entries give 171 pairs.
const CPictureCase s_aPictures[] = {
    {"01VARNHOLT", 32},  {"CLOSE", 24},       {"USB24", 24},       {"SYNC24", 24},
    {"SYNC32", 32},      {"GOOGLE", 24},      {"OUTLOOK", 24},     {"NOTE", 24},
    {"CONTACT", 24},     {"INTERNET", 24},    {"VISA", 24},        {"EDIT", 32},
    {"PROFILE", 32},     {"BOOK-CLOSED", 16}, {"BOOK-OPENED", 16}, {"TRASH", 16},
    {"BGMETALL", 128},   {"VARNHOLT128", 128}, {"NoPicture", 128},
};

// A blank square, a fully transparent picture or a flat fill all fail this: a picture
// shows at least two clearly different opaque colours.
bool HasDistinctOpaqueColours(const wxImage& image)
{
    // The first opaque pixel found becomes the reference, and every later opaque pixel is measured
    // against it.
    bool haveFirst = false;
    unsigned char r0 = 0, g0 = 0, b0 = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            // Pixels with alpha below 200 are skipped, so a transparent border or a soft edge
            // cannot supply the second colour.
            if (image.HasAlpha() && image.GetAlpha(x, y) < 200)
                continue;
            const unsigned char r = image.GetRed(x, y), g = image.GetGreen(x, y),
                                b = image.GetBlue(x, y);
            if (!haveFirst) {
                haveFirst = true;
                // The distance is the sum of the absolute channel differences. For example,
                // (100,100,100) against (120,130,110) gives 20+30+10 = 60, which just reaches the
                // bar.
                r0 = r, g0 = g, b0 = b;
            } else if (std::abs(r - r0) + std::abs(g - g0) + std::abs(b - b0) >= 60)
                return true;
        }
    // This is reached when there are fewer than two opaque pixels, or when every opaque pixel lies
    // within 59 of the first.
    return false;
}

bool SamePixels(const wxImage& a, const wxImage& b)
{
    // n is taken from a alone, but it is used only after the size check has passed, so it holds
    // for b too. RGB data is 3 bytes per pixel and alpha is 1, so a 24×24 picture compares 1728
    // and 576 bytes.
    const size_t n = static_cast<size_t>(a.GetWidth()) * a.GetHeight();
    if (a.GetSize() != b.GetSize() || a.HasAlpha() != b.HasAlpha())
        return false;
    return std::memcmp(a.GetData(), b.GetData(), n * 3) == 0 &&
           (!a.HasAlpha() || std::memcmp(a.GetAlpha(), b.GetAlpha(), n) == 0);
}

class ResourcesTest : public ::testing::TestWithParam<CPictureCase> {};

TEST_P(ResourcesTest, ResolvesToARealPictureOfItsSize)
{
    const CPictureCase& c = GetParam();
    const wxSize size(c.m_nSize, c.m_nSize);

    // The three forms are checked in turn, and each ASSERT ends the case at the first form that
    // fails to load. The icon gets only the validity and size checks.
    const wxImage image = g_wxExt_GetImage(c.m_pszName);
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(size, image.GetSize());
    EXPECT_TRUE(HasDistinctOpaqueColours(image));

    const wxBitmap bitmap = g_wxExt_GetBitmap(c.m_pszName);
    ASSERT_TRUE(bitmap.IsOk());
    EXPECT_EQ(size, bitmap.GetSize());
    EXPECT_TRUE(HasDistinctOpaqueColours(bitmap.ConvertToImage()));

    const wxIcon icon = g_wxExt_GetIcon(c.m_pszName);
    ASSERT_TRUE(icon.IsOk());
    EXPECT_EQ(size, icon.GetSize());

    // The PNG bytes decode to the very same picture.
    std::string png;
    ASSERT_TRUE(g_wxExt_GetPng(c.m_pszName, png));
    ASSERT_GT(png.size(), 8u);
    // The first 8 bytes must be the standard signature that every PNG file starts with.
    EXPECT_EQ(0, png.compare(0, 8, "\x89PNG\r\n\x1a\n", 8));
    wxMemoryInputStream in(png.data(), png.size());
    wxImage decoded;
    ASSERT_TRUE(decoded.LoadFile(in, wxBITMAP_TYPE_PNG));
    // SamePixels fails when only one side has alpha. A PNG decoded without alpha therefore gets a
    // fully opaque channel added, and it can then match only an image whose alpha is all opaque.
    if (!decoded.HasAlpha())
        decoded.InitAlpha();
    EXPECT_TRUE(SamePixels(image, decoded));
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_'.
// For example, "BOOK-CLOSED" gives "nBOOK_CLOSED".
INSTANTIATE_TEST_SUITE_P(EveryName, ResourcesTest, ::testing::ValuesIn(s_aPictures),
                         [](const ::testing::TestParamInfo<CPictureCase>& info) {
                             std::string name = info.param.m_pszName;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return "n" + name;
                         });

TEST(ResourcesLookupTest, NoTwoNamesShareAPicture)
{
    // Catches a name wired to another name's file, e.g. both tree folders to one icon.
    for (const CPictureCase& a : s_aPictures)
        for (const CPictureCase& b : s_aPictures) {
            // Skipping every pair whose first address is not lower drops the self pair and the
            // reversed order, so each unordered pair is compared once.
            if (&a >= &b)
                continue;
            SCOPED_TRACE(std::string(a.m_pszName) + " / " + b.m_pszName);
            EXPECT_FALSE(SamePixels(g_wxExt_GetImage(a.m_pszName), g_wxExt_GetImage(b.m_pszName)));
        }
}

TEST(ResourcesLookupTest, UnknownNameGivesNothing)
{
    // wxLogNull keeps wx log output quiet for this scope, while the failing lookups below run.
    wxLogNull quiet;
    // "SYNC" and "BOOK" are prefixes of listed names, so a lookup that matched by prefix would
    // fail here.
    for (const char* name : {"", "NOSUCHPICTURE", "SYNC", "BOOK"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(g_wxExt_GetImage(name).IsOk());
        EXPECT_FALSE(g_wxExt_GetBitmap(name).IsOk());
        EXPECT_FALSE(g_wxExt_GetIcon(name).IsOk());
        // The string is pre-filled so that the emptiness check proves GetPng clears its output
        // when it fails.
        std::string png = "stale";
        EXPECT_FALSE(g_wxExt_GetPng(name, png));
        EXPECT_TRUE(png.empty());
    }
}

TEST(ResourcesLookupTest, NamesIgnoreCase)
{
    EXPECT_TRUE(SamePixels(g_wxExt_GetImage("NoPicture"), g_wxExt_GetImage("NOPICTURE")));
    EXPECT_TRUE(SamePixels(g_wxExt_GetImage("TRASH"), g_wxExt_GetImage("trash")));
}

TEST(ResourcesLookupTest, ChangingAPictureLeavesTheCachedOneAlone)
{
    wxImage first = g_wxExt_GetImage("CLOSE");
    const wxImage original = first.Copy();
    // This zeroes all 1728 RGB bytes of the 24×24 picture. A fresh lookup must still give the old
    // pixels, so the caller's image and any kept copy must not share a buffer.
    std::memset(first.GetData(), 0, 3 * 24 * 24);
    EXPECT_TRUE(SamePixels(original, g_wxExt_GetImage("CLOSE")));
}

TEST(ResourcesLookupTest, MetalBackgroundTilesWithoutSeams)
{
    // Where two tiles meet, the step in brightness is no larger than inside a tile.
    const wxImage tile = g_wxExt_GetImage("BGMETALL");
    ASSERT_TRUE(tile.IsOk());
    const int w = tile.GetWidth(), h = tile.GetHeight();
    auto step = [&](int x1, int y1, int x2, int y2) {
        return std::abs(tile.GetGreen(x1, y1) - tile.GetGreen(x2, y2));
    };
    double inside = 0, acrossX = 0, acrossY = 0;
    for (int i = 0; i < h; ++i) {
        // The inside sum compares the two middle columns. The across sum compares the last column
        // with the first, which is where two tiles placed side by side meet.
        inside += step(w / 2 - 1, i, w / 2, i);
        acrossX += step(w - 1, i, 0, i);
    }
    double insideY = 0;
    for (int i = 0; i < w; ++i) {
        insideY += step(i, h / 2 - 1, i, h / 2);
        acrossY += step(i, h - 1, i, 0);
    }
    // The seam may be up to twice the interior step plus one per row. For 128 rows with an
    // interior sum of 300, the seam sum may reach 728.
    EXPECT_LE(acrossX, 2 * inside + h);
    EXPECT_LE(acrossY, 2 * insideY + w);
}

}  // namespace
