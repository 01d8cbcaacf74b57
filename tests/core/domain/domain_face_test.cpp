// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/domain/domain_face.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace {

// Loads small XML faces through DomainFace::LoadFace and checks both the entries left in
// gFaceConfigMap, keyed by element path, and what GetRect and GetColour answer for such paths.
// Load writes the text to a file in a temporary folder and captures standard error around the
// parse, so a test can compare the parser's messages as well as its result. The map is global and
// outlives a test, so SetUp empties it; the size checks depend on that.
class DomainFaceTest : public testing::Test {
 protected:
  void SetUp() override { gFaceConfigMap.clear(); }

  // Loads `xml` and returns what the parser wrote on standard error.
  std::string Load(const std::string& xml, int* result = nullptr) {
    const wxString path = glidepath_test::MakeTempFolder() + "/face.xml";
    glidepath_test::WriteFile(path, xml);
    testing::internal::CaptureStderr();
    const int r = DomainFace::LoadFace(path);
    if (result != nullptr) *result = r;
    return testing::internal::GetCapturedStderr();
  }
};

// Values are read as leading integers: " -3" gives -3, "12abc" gives 12 and "junk" gives 0.
// Attributes that are absent stay 0.
TEST_F(DomainFaceTest, AttributesFillTheRectangleByName) {
  int result = -1;
  EXPECT_EQ(Load("<face>\n"
                 " <menu>\n"
                 "  <text-normal-colour x=\"255\" y=\"128\" width=\"0\"/>\n"
                 "  <text-current-colour height=\"7\" x=\" -3\" y=\"12abc\" width=\"junk\"/>\n"
                 " </menu>\n"
                 " <base-button>\n"
                 "  <export-button-crop x=\"10\" y=\"6\" width=\"2\" height=\"30\"/>\n"
                 "  <odd depth=\"1\" extent=\"9\"/>\n"
                 " </base-button>\n"
                 "</face>\n",
                 &result),
            "");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(DomainFace::GetRect("/face/menu/text-normal-colour"), wxRect(255, 128, 0, 0));
  // The same entry read as a colour takes x, y and width as red, green and blue.
  EXPECT_EQ(DomainFace::GetColour("/face/menu/text-normal-colour"), wxColour(255, 128, 0));
  EXPECT_EQ(DomainFace::GetRect("/face/menu/text-current-colour"), wxRect(-3, 12, 0, 7));
  EXPECT_EQ(DomainFace::GetRect("/face/base-button/export-button-crop"), wxRect(10, 6, 2, 30));
  // Two names other than x, y and width: the later one fills the height.
  EXPECT_EQ(DomainFace::GetRect("/face/base-button/odd"), wxRect(0, 0, 0, 9));
  // Elements without attributes only add a level to the path.
  EXPECT_EQ(gFaceConfigMap.count("/face/menu"), 0u);
  // The two colours, the crop and the odd element; face, menu and base-button have no attributes
  // and so no entry.
  EXPECT_EQ(gFaceConfigMap.size(), 4u);
}

TEST_F(DomainFaceTest, LaterElementWithTheSamePathWins) {
  Load("<face><menu><c x=\"1\"/><c y=\"2\"/></menu></face>");
  // The later element replaces the whole rectangle instead of merging into it: x is back to 0, not
  // 1.
  EXPECT_EQ(DomainFace::GetRect("/face/menu/c"), wxRect(0, 2, 0, 0));
}

TEST_F(DomainFaceTest, SyntaxErrorKeepsEarlierEntriesAndPrintsOneLine) {
  const std::string err = Load("<face>\n<a x=\"1\"/>\n<b x=\"2\"></c>\n<d x=\"3\"/>\n</face>\n");
  EXPECT_EQ(DomainFace::GetRect("/face/a"), wxRect(1, 0, 0, 0));
  // The entry for b exists although its closing tag is the error, so entries are stored when the
  // start tag is read.
  EXPECT_EQ(DomainFace::GetRect("/face/b"), wxRect(2, 0, 0, 0));
  EXPECT_EQ(gFaceConfigMap.count("/face/d"), 0u);
  EXPECT_EQ(err.find("mismatched tag at line 3 ->"), 0u) << err;
  // The first newline is also the last character, so exactly one line was printed.
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  EXPECT_NE(err.find("face.xml\n"), std::string::npos) << err;
}

TEST_F(DomainFaceTest, TruncatedFileKeepsCompleteEntriesSilently) {
  EXPECT_EQ(Load("<face><a x=\"1\"/><b x=\"2\" y=\"3"), "");
  EXPECT_EQ(DomainFace::GetRect("/face/a"), wxRect(1, 0, 0, 0));
  // The text ends inside b's start tag, so that element never counts as read, and no message is
  // expected.
  EXPECT_EQ(gFaceConfigMap.count("/face/b"), 0u);
}

TEST_F(DomainFaceTest, LongFilesAreReadAcrossBlocks) {
  std::string xml = "<face>";
  for (int i = 0; i < 400; ++i) {
    xml += "<e" + std::to_string(i) + " x=\"" + std::to_string(i) + "\"/>";
  }
  xml += "</face>";
  // Guards the premise that the text is long; the 400 elements and the root come to 5793 bytes.
  ASSERT_GT(xml.size(), 3000u);
  EXPECT_EQ(Load(xml), "");
  EXPECT_EQ(gFaceConfigMap.size(), 400u);
  EXPECT_EQ(DomainFace::GetRect("/face/e399"), wxRect(399, 0, 0, 0));
}

TEST_F(DomainFaceTest, MissingFileOrKeyGivesZeroAndBlack) {
  gFaceConfigMap["/face/kept"] = std::make_unique<wxRect>(1, 2, 3, 4);
  // A failed load must leave entries from before it in place, as the next line checks.
  EXPECT_EQ(DomainFace::LoadFace("/nonexistent/face.xml"), -1);
  EXPECT_EQ(DomainFace::GetRect("/face/kept"), wxRect(1, 2, 3, 4));
  EXPECT_EQ(DomainFace::GetRect("/face/menu/none"), wxRect(0, 0, 0, 0));
  EXPECT_EQ(DomainFace::GetColour("/face/menu/none"), *wxBLACK);
}

TEST_F(DomainFaceTest, ColoursUseTheLowEightBitsAndAreOpaque) {
  // Modulo 256, 256 becomes 0, while 511 and -1 both become 255. The height of 9 must not end up
  // as the alpha.
  Load("<face><c x=\"256\" y=\"511\" width=\"-1\" height=\"9\"/></face>");
  const wxColour colour = DomainFace::GetColour("/face/c");
  EXPECT_EQ(colour, wxColour(0, 255, 255));
  EXPECT_EQ(colour.Alpha(), wxALPHA_OPAQUE);
}

}  // namespace
