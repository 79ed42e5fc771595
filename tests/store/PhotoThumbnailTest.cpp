// Contact photos: the size of the thumbnail, its format and the sync mark.
#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include "StoreFixture.h"
#include "store/vhExStd.h"
#include "store/vhPhotoThumbnail.h"
#include "strata/TcpDataTreeItem.h"

namespace {

// Each test gets its own temporary folder, removed in TearDown. wxImage handlers are global, so
// FindHandler keeps the PNG handler from being added twice across tests.
class PhotoThumbnailTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = vhtest::MakeTempDir("vh-photo-");
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
    }
    void TearDown() override
    {
        // The error_code form of remove_all does not throw, so a folder that cannot be removed
        // does not fail the test.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // Writes a w by h PNG of one solid colour and returns its path. The size is in the file name,
    // so each case has its own file.
    std::string Picture(int w, int h)
    {
        wxImage img(w, h);
        img.SetRGB(wxRect(0, 0, w, h), 200, 40, 40);
        const std::string path =
            (m_dir / ("p" + std::to_string(w) + "x" + std::to_string(h) + ".png")).string();
        EXPECT_TRUE(img.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
        return path;
    }
    std::filesystem::path m_dir;
};

TEST_F(PhotoThumbnailTest, ScaledToFitAJpegOf160HighOr152Wide)
{
    struct Case {
        int w, h, tw, th;
    };
    // The picture is scaled, ratio kept, to fit 152 wide and 160 high. 400x200 is held by its
    // width: 152/400 gives 76 high. 50x30 is enlarged: 152/50 is 3.04, and 30 times that is 91.2,
    // so 91. 1000x3 would scale to 0.456 high, yet a side never drops below 1 pixel.
    const Case cases[] = {
        {400, 400, 160, 160}, {400, 200, 152, 76}, {200, 400, 80, 160}, {160, 160, 160, 160},
        {50, 30, 152, 91},    {1000, 3, 152, 1},  // would lose its height altogether
        {3, 1000, 1, 160},
    };
    for (const Case& c : cases) {
        Strata::CTcpDataTreeItem photo;
        photo.SetName("photo");
        photo.SetAttr("google-etag", "\"etag-from-google\"");
        MakePhotoThumbnail(Picture(c.w, c.h), &photo);
        ASSERT_TRUE(photo.IsBinary());
        ASSERT_GT(photo.GetDataLen(), 2);
        EXPECT_EQ(static_cast<unsigned char>(photo.GetData()[0]), 0xFF);
        EXPECT_EQ(static_cast<unsigned char>(photo.GetData()[1]), 0xD8) << "a JPEG";
        // The etag attribute stays on the photo with an empty value. FindAttr shows it is still
        // there and not removed.
        EXPECT_EQ(photo.GetAttr("google-etag"), "");
        EXPECT_NE(photo.FindAttr("google-etag"), nullptr);

        wxMemoryInputStream in(photo.GetData(), static_cast<size_t>(photo.GetDataLen()));
        wxImage back(in, wxBITMAP_TYPE_JPEG);
        ASSERT_TRUE(back.IsOk());
        EXPECT_EQ(back.GetWidth(), c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(back.GetHeight(), c.th) << c.w << "x" << c.h;
    }
}

TEST_F(PhotoThumbnailTest, UndecodableFileLeavesThePhotoAsItWas)
{
    // Two kinds of failure: a file whose bytes are no picture, and a path with no file at all.
    vhtest::WriteFile(m_dir / "not-a-picture.jpg", "GIF? no, just text");
    for (const std::string& path :
         {(m_dir / "not-a-picture.jpg").string(), (m_dir / "missing.png").string()}) {
        Strata::CTcpDataTreeItem photo;
        photo.SetName("photo");
        photo.SetBinary(3, "old");
        photo.SetAttr("google-etag", "e1");
        try {
            MakePhotoThumbnail(path, &photo);
            ADD_FAILURE() << path;
        } catch (const vhExStd& e) {
            EXPECT_STRNE(e.what(), "") << path;
        }
        // Data and etag are checked after the throw. The photo must be left untouched when no
        // picture could be read.
        EXPECT_EQ(std::string(photo.GetData(), 3), "old");
        EXPECT_EQ(photo.GetAttr("google-etag"), "e1");
    }
}

}  // namespace
