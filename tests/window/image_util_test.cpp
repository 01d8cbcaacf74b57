// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/image_util.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "support/test_support.h"

namespace {

// Exercises the ImageUtil functions on small images painted in known colours, so that each
// expected pixel can be worked out by hand. The archive tests share a fixture that writes a fresh
// zip before each test, points ImageUtil at it and takes the override away afterwards. They read
// members back both as a bitmap and as a pointer that the caller owns. The slicing and tiling
// tests need no archive and pass their bitmaps in directly.
wxImage Solid(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
  wxImage image(w, h);
  image.SetRGB(wxRect(0, 0, w, h), r, g, b);
  return image;
}

class ImageUtilTest : public testing::Test {
 protected:
  // wxFileSystem takes ownership of the handler, so nothing deletes it here; once for the suite is
  // enough.
  static void SetUpTestSuite() { wxFileSystem::AddHandler(new wxArchiveFSHandler); }

  void SetUp() override {
    const wxString archive = glidepath_test::MakeTempFolder() + "/default.zip";
    wxFFileOutputStream file(archive);
    wxZipOutputStream zip(file);
    wxImage image = Solid(7, 5, 10, 20, 30);
    // One odd pixel tells a real decode from a bitmap that merely has the right size.
    image.SetRGB(0, 0, 200, 100, 50);
    zip.PutNextEntry("image/tool/tool_bg.png");
    image.SaveFile(zip, wxBITMAP_TYPE_PNG);
    zip.PutNextEntry("broken.png");
    zip.Write("not a picture", 13);
    // Closing the zip writes its central directory, without which no member can be found; it has
    // to come before the file is closed.
    zip.Close();
    file.Close();
    ImageUtil::SetArchivePathOverride(archive);
  }
  void TearDown() override { ImageUtil::SetArchivePathOverride(wxString()); }
};

TEST_F(ImageUtilTest, LoadsAMemberOfTheArchive) {
  const wxBitmap bitmap = ImageUtil::GetBitmapResource("image/tool/tool_bg.png");
  ASSERT_TRUE(bitmap.IsOk());
  EXPECT_EQ(bitmap.GetSize(), wxSize(7, 5));
  const wxImage image = bitmap.ConvertToImage();
  EXPECT_EQ(image.GetRed(0, 0), 200);
  EXPECT_EQ(image.GetBlue(3, 3), 30);

  std::unique_ptr<wxBitmap> owned(ImageUtil::GetBitmapResourceP("image/tool/tool_bg.png"));
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(owned->GetSize(), wxSize(7, 5));
}

TEST_F(ImageUtilTest, MissingOrUndecodableMembersGiveNoBitmap) {
  wxLogNull quiet;
  for (const char* name : {"image/tool/missing.png", "broken.png", ""}) {
    EXPECT_FALSE(ImageUtil::GetBitmapResource(name).IsOk()) << name;
    EXPECT_EQ(ImageUtil::GetBitmapResourceP(name), nullptr) << name;
  }
  ImageUtil::SetArchivePathOverride("/nonexistent/default.zip");
  EXPECT_FALSE(ImageUtil::GetBitmapResource("image/tool/tool_bg.png").IsOk());
}

TEST(ImageUtilSliceTest, CutsTheRequestedRectangle) {
  wxImage source = Solid(20, 10, 0, 0, 0);
  // Red covers x 5 to 8 and y 2 to 4, exactly the rectangle cut below; an offset of one pixel
  // would bring in black.
  source.SetRGB(wxRect(5, 2, 4, 3), 255, 0, 0);
  const wxBitmap piece = ImageUtil::GetBackgroundImageFromPosition(wxBitmap(source), 5, 2, 4, 3);
  ASSERT_EQ(piece.GetSize(), wxSize(4, 3));
  const wxImage image = piece.ConvertToImage();
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(image.GetRed(x, y), 255) << x << "," << y;
  }
}

TEST(ImageUtilTileTest, CoversTheBigBitmapWithClippedPieces) {
  // A 10 x 10 tile with a marked top-left pixel over 25 x 12: pieces start at
  // x 0, 10, 20 and y 0, 10, the last column 5 and the last row 2 wide.
  wxImage tile = Solid(10, 10, 0, 255, 0);
  tile.SetRGB(0, 0, 255, 0, 0);
  wxBitmap big(wxImage(Solid(25, 12, 0, 0, 255)));
  ASSERT_TRUE(ImageUtil::FillBigBitmapWithSmallBitmap(big, wxBitmap(tile)));
  const wxImage result = big.ConvertToImage();
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 25; ++x) {
      const bool corner = x % 10 == 0 && y % 10 == 0;
      EXPECT_EQ(result.GetRed(x, y), corner ? 255 : 0) << x << "," << y;
      EXPECT_EQ(result.GetGreen(x, y), corner ? 0 : 255) << x << "," << y;
    }
  }
  // An invalid small bitmap is expected to count as success, not as an error.
  wxBitmap untouched(wxImage(Solid(4, 4, 1, 2, 3)));
  EXPECT_TRUE(ImageUtil::FillBigBitmapWithSmallBitmap(untouched, wxBitmap()));
}

}  // namespace
