// SPDX-License-Identifier: GPL-3.0-or-later
// The staged theme archive, skin description and URL file, checked against the member list
// that the build itself reads (assets/theme/members.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/xml/xml.h>
#include <wx/zipstrm.h>

namespace {

// Set when the test is built; the paths below are appended with their own leading slash.
const std::string kStage = GLIDEPATH_STAGE_DIR;

// The size is the one at normal scale; the denser variants are derived from it and have no entry
// of their own.
struct Member {
  std::string path;
  int width = 0;
  int height = 0;
  std::string use;  // strip, sliced, opaque or once
};

// Fields are split at white space, so the two unused ones are still read to keep the later ones in
// place. A line that ends early leaves a size of 0 or an empty use, which the member test does not
// accept.
std::vector<Member> ReadManifest() {
  std::vector<Member> members;
  std::ifstream in(GLIDEPATH_THEME_MANIFEST);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Member m;
    std::string drawing, object_id;
    fields >> m.path >> drawing >> object_id >> m.width >> m.height >> m.use;
    members.push_back(m);
  }
  return members;
}

// The list is read on the first call, and the same vector then serves both the archive test and
// the generator of the member tests.
const std::vector<Member>& Manifest() {
  static const std::vector<Member> members = ReadManifest();
  return members;
}

// Member name -> raw bytes, read once from the staged archive.
const std::map<std::string, std::string>& Archive() {
  // An archive that cannot be opened gives an empty map, so each lookup then fails in the test
  // that made it.
  static const std::map<std::string, std::string> entries = [] {
    std::map<std::string, std::string> out;
    wxFFileInputStream file(kStage + "/Themes/default.zip");
    if (!file.IsOk()) return out;
    wxZipInputStream zip(file);
    std::unique_ptr<wxZipEntry> entry;
    // GetNextEntry hands over ownership of the entry, and null ends the loop. The comma makes the
    // new entry, not the reset, the condition.
    while (entry.reset(zip.GetNextEntry()), entry) {
      std::string bytes;
      char buffer[4096];
      while (zip.Read(buffer, sizeof buffer).LastRead() > 0) bytes.append(buffer, zip.LastRead());
      // The raw name: GetName() would turn the separators into the local ones.
      out[entry->GetInternalName().ToStdString()] = bytes;
    }
    return out;
  }();
  return entries;
}

// The stream only refers to the bytes, which is enough because the image is decoded before the
// return. It needs the PNG handler that main registers.
wxImage Decode(const std::string& bytes) {
  wxMemoryInputStream stream(bytes.data(), bytes.size());
  return wxImage(stream, wxBITMAP_TYPE_PNG);
}

// An unknown path gives an invalid image rather than an error, so callers check IsOk before
// reading pixels.
wxImage ArchiveImage(const std::string& path) {
  const auto it = Archive().find(path);
  return it == Archive().end() ? wxImage() : Decode(it->second);
}

// Entries of the skin description: path of element names -> (x, y, width, fourth).
using FaceRect = std::array<long, 4>;

// The loop walks the siblings and the recursion goes down, each level adding its name: a
// text-normal-colour inside menu inside face becomes /face/menu/text-normal-colour.
void CollectFace(const wxXmlNode* node, const std::string& parent,
                 std::map<std::string, FaceRect>& out) {
  for (; node; node = node->GetNext()) {
    if (node->GetType() != wxXML_ELEMENT_NODE) continue;
    const std::string path = parent + "/" + node->GetName().ToStdString();
    // An element without attributes gets no entry, but its children are still visited below.
    if (const wxXmlAttribute* attr = node->GetAttributes()) {
      FaceRect rect{};
      for (; attr; attr = attr->GetNext()) {
        const std::string name = attr->GetName().ToStdString();
        // Any name other than x, y and width lands in the last slot. Colours use the same form,
        // with red, green and blue in the first three slots.
        const int field = name == "x" ? 0 : name == "y" ? 1 : name == "width" ? 2 : 3;
        rect[field] = std::atol(attr->GetValue().ToStdString().c_str());
      }
      out[path] = rect;
    }
    CollectFace(node->GetChildren(), path, out);
  }
}

std::map<std::string, FaceRect> ReadFace() {
  std::map<std::string, FaceRect> out;
  wxXmlDocument doc;
  if (doc.Load(kStage + "/Themes/face.xml")) CollectFace(doc.GetRoot(), "", out);
  return out;
}

// A missing entry gives four zeros, which the check of sliced members rejects because its left cap
// must be wider than 0.
FaceRect ExportCrop() {
  const auto face = ReadFace();
  const auto it = face.find("/face/base-button/export-button-crop");
  return it == face.end() ? FaceRect{} : it->second;
}

// Relative luminance as WCAG defines it: each channel is made linear, then weighted. The weights
// add up to 1, so black gives 0 and white gives 1.
double Luminance(unsigned char r, unsigned char g, unsigned char b) {
  auto channel = [](unsigned char c) {
    const double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

// The lowest contrast ratio between a text colour and the pixels of an area.
double LowestContrast(const FaceRect& colour, const wxImage& image, const wxRect& area) {
  const double text = Luminance(colour[0], colour[1], colour[2]);
  // The highest ratio there is, white against black: 1.05 / 0.05. Each pixel can only lower it.
  double lowest = 21.0;
  for (int y = area.GetTop(); y <= area.GetBottom(); ++y) {
    for (int x = area.GetLeft(); x <= area.GetRight(); ++x) {
      const double back = Luminance(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
      // The lighter of the two goes on top, so light text on dark and dark text on light are
      // measured alike. White text on a luminance of 0.18 gives 1.05 / 0.23, about 4.57, just
      // above the floor for text.
      lowest = std::min(lowest, (std::max(text, back) + 0.05) / (std::min(text, back) + 0.05));
    }
  }
  return lowest;
}

bool FullyOpaque(const wxImage& image) {
  // Without an alpha channel, a mask is the other way an image can have transparent pixels.
  if (!image.HasAlpha()) return !image.HasMask();
  const unsigned char* alpha = image.GetAlpha();
  return std::all_of(alpha, alpha + image.GetWidth() * image.GetHeight(),
                     [](unsigned char a) { return a == 255; });
}

// True when columns first..last all equal column first (colour and alpha).
bool ColumnsEqual(const wxImage& image, int first, int last) {
  // Comparing with the first column, not the neighbour, is enough for equality across the range. A
  // range of one column is equal by definition.
  for (int x = first + 1; x <= last; ++x) {
    for (int y = 0; y < image.GetHeight(); ++y) {
      if (image.GetRed(x, y) != image.GetRed(first, y) ||
          image.GetGreen(x, y) != image.GetGreen(first, y) ||
          image.GetBlue(x, y) != image.GetBlue(first, y) ||
          (image.HasAlpha() && image.GetAlpha(x, y) != image.GetAlpha(first, y))) {
        return false;
      }
    }
  }
  return true;
}

// The member drawn at `scale` times its size for dense screens.
std::string Scaled(const std::string& path, int scale) {
  return path.substr(0, path.size() - 4) + "@" + std::to_string(scale) + "x.png";
}

TEST(ThemeArchive, HoldsExactlyTheListedMembersEachAtThreeScales) {
  std::set<std::string> listed;
  for (const Member& m : Manifest()) listed.insert(m.path);
  // Must come before the scaled names are added, while the set and the list should still have the
  // same size. The set alone would swallow a duplicate.
  ASSERT_EQ(listed.size(), Manifest().size()) << "a member is listed twice";
  for (const Member& m : Manifest()) {
    listed.insert(Scaled(m.path, 2));
    listed.insert(Scaled(m.path, 3));
  }

  std::set<std::string> stored;
  for (const auto& entry : Archive()) stored.insert(entry.first);
  // Comparing whole sets fails in both directions: for a listed member that is absent and for a
  // stored one that nobody listed.
  EXPECT_EQ(stored, listed);
}

class ThemeMember : public testing::TestWithParam<Member> {};

TEST_P(ThemeMember, IsAPngOfItsListedSizeFitForItsUse) {
  const Member& m = GetParam();
  const wxImage image = ArchiveImage(m.path);
  ASSERT_TRUE(image.IsOk()) << m.path << " is missing or not a PNG";
  ASSERT_EQ(image.GetWidth(), m.width) << m.path;
  ASSERT_EQ(image.GetHeight(), m.height) << m.path;
  // The dense variants are checked for size only; the checks by use below look at the normal one.
  for (int scale : {2, 3}) {
    const wxImage dense = ArchiveImage(Scaled(m.path, scale));
    ASSERT_TRUE(dense.IsOk()) << Scaled(m.path, scale);
    EXPECT_EQ(dense.GetSize(), wxSize(m.width * scale, m.height * scale)) << Scaled(m.path, scale);
  }

  // A strip is repeated sideways, so all its columns must be the same, not just the first and
  // last.
  if (m.use == "strip") {
    EXPECT_TRUE(FullyOpaque(image)) << m.path;
    EXPECT_TRUE(ColumnsEqual(image, 0, m.width - 1)) << m.path << " does not repeat seamlessly";
  } else if (m.use == "opaque") {
    EXPECT_TRUE(FullyOpaque(image)) << m.path;
  } else if (m.use == "sliced") {
    const FaceRect crop = ExportCrop();
    // The crop splits the width into left cap, middle and right cap. With a left of 10 and a
    // middle of 20, columns 10 to 29 must be equal and the right cap starts at 30, so the bitmap
    // must be at least 31 wide.
    const long left = crop[0], text_top = crop[1], middle = crop[2];
    ASSERT_GT(left, 0);
    ASSERT_GT(middle, 0);
    ASSERT_LT(left + middle, m.width) << "no right cap left in " << m.path;
    EXPECT_TRUE(ColumnsEqual(image, left, left + middle - 1))
        << "the middle slice of " << m.path << " changes across; stretched it would show steps";
    EXPECT_TRUE(text_top >= 0 && text_top < m.height / 2) << "text top " << text_top;
  } else {
    EXPECT_EQ(m.use, "once") << "unknown use in members.txt";
  }
}

INSTANTIATE_TEST_SUITE_P(Members, ThemeMember, testing::ValuesIn(Manifest()),
                         [](const testing::TestParamInfo<Member>& info) {
                           std::string name = info.param.path;
                           for (char& c : name) {
                             // Test names may hold only letters, digits and underscores, so
                             // image/tool/tool_bg.png becomes image_tool_tool_bg_png. The cast is
                             // needed because isalnum is undefined for negative values.
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST(SkinDescription, DefinesTheFourKeys) {
  const auto face = ReadFace();
  for (const char* key : {"/face/menu/text-normal-colour", "/face/menu/text-current-colour",
                          "/face/base-button/export-button-crop", "/face/base-button/textcolour"}) {
    EXPECT_EQ(face.count(key), 1u) << key;
  }
}

// A colour of the skin description and the theme bitmap it is drawn on.
struct ColourPair {
  const char* colour;
  const char* bitmap;
  /// Where on the bitmap: empty for all of it; the export looks' text area
  /// comes from the crop rectangle.
  wxRect area;
  /// 4.5:1 for text (WCAG AA), 3:1 for a focus ring.
  double floor;
};

// Empty, which the test reads as the whole bitmap.
const wxRect kWhole;
// A marker, not a real area. It is empty too, and only its position of -1 tells it from kWhole.
const wxRect kUnderExportText(-1, -1, 0, 0);

class SkinContrast : public testing::TestWithParam<ColourPair> {};

TEST_P(SkinContrast, MeetsItsFloorOnEveryPixelUnderIt) {
  const ColourPair& pair = GetParam();
  const auto face = ReadFace();
  // Stops the test here when the colour is missing; the lookup with at() further down would throw.
  ASSERT_EQ(face.count(pair.colour), 1u) << pair.colour;
  const wxImage image = ArchiveImage(pair.bitmap);
  ASSERT_TRUE(image.IsOk()) << pair.bitmap;
  // The export marker is empty as well, so it first becomes the whole image here and is then
  // replaced below.
  wxRect area = pair.area.IsEmpty() ? wxRect(image.GetSize()) : pair.area;
  if (pair.area == kUnderExportText) {
    // The text sits on the stretched middle slice, from its top down to 4
    // pixels above the bottom edge.
    const FaceRect crop = ExportCrop();
    // With a crop of left 10, top 5 and middle 20 on a bitmap 30 high, this is columns 10 to 29
    // and 30 - 4 - 5 = 21 rows, 5 to 25.
    area = wxRect(crop[0], crop[1], crop[2], image.GetHeight() - 4 - crop[1]);
  }
  EXPECT_GE(LowestContrast(face.at(pair.colour), image, area), pair.floor)
      << pair.colour << " on " << pair.bitmap;
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, SkinContrast,
    testing::Values(
        ColourPair{"/face/menu/text-normal-colour", "image/tool/menu_bar_bg.png", kWhole, 4.5},
        ColourPair{"/face/menu/text-current-colour", "image/tool/menu_bar_bg.png", kWhole, 4.5},
        ColourPair{"/face/base-button/textcolour", "image/tool/export-normal.png", kUnderExportText,
                   4.5},
        ColourPair{"/face/base-button/textcolour", "image/tool/export-current.png",
                   kUnderExportText, 4.5},
        ColourPair{"/face/base-button/textcolour", "image/tool/export-pressed.png",
                   kUnderExportText, 4.5},
        ColourPair{"/face/base-button/focus-colour", "image/tool/tool_bg.png", kWhole, 3.0},
        ColourPair{"/face/title/textcolour", "image/title/title_bg.png", kWhole, 4.5},
        ColourPair{"/face/status/textcolour", "image/status/status_bg.png", kWhole, 4.5},
        // The About box's texts, centred on the light lower part of its picture.
        ColourPair{"/face/dialog/textcolour", "image/dialog/info_bg.png", wxRect(40, 158, 340, 85),
                   4.5},
        ColourPair{"/face/device-info/capacity-colour", "image/client/client_bg.png", kWhole, 4.5}),
    [](const testing::TestParamInfo<ColourPair>& info) {
      // Both parts are needed for a unique name: one colour is paired with several bitmaps, and
      // one bitmap with two colours.
      std::string name = std::string(info.param.colour) + "_on_" + info.param.bitmap;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(UrlFile, HoldsSixAddressesInOneGroup) {
  wxXmlDocument doc;
  ASSERT_TRUE(doc.Load(kStage + "/option.cfg", "UTF-8"));
  ASSERT_NE(doc.GetRoot(), nullptr);
  // Entries are read by position: the group must be the root's very first child.
  const wxXmlNode* group = doc.GetRoot()->GetChildren();
  ASSERT_NE(group, nullptr);
  // A comment placed before the group would be the first child and fail here.
  ASSERT_EQ(group->GetType(), wxXML_ELEMENT_NODE);

  std::vector<std::string> entries;
  for (const wxXmlNode* e = group->GetChildren(); e; e = e->GetNext()) {
    // A comment between the addresses would be a node as well and could shift the positions of
    // those after it.
    ASSERT_EQ(e->GetType(), wxXML_ELEMENT_NODE) << "only entries belong in the group";
    entries.push_back(e->GetNodeContent().ToStdString());
  }
  ASSERT_EQ(entries.size(), 6u);
  for (const std::string& address : entries) {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(address.rfind("https://", 0), 0u) << address;
  }
  // The program appends the ending to the fifth entry itself.
  EXPECT_EQ(entries[4].find("-update.xml"), std::string::npos) << entries[4];
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Must stay alive until the tests have run, since it shuts the toolkit down when it goes out of
  // scope.
  wxInitializer toolkit;
  // A status of its own, apart from the 0 or 1 that RUN_ALL_TESTS returns.
  if (!toolkit.IsOk()) return 2;
  // wxImage takes ownership of the handler. Without it no PNG of the archive could be decoded.
  wxImage::AddHandler(new wxPNGHandler);
  return RUN_ALL_TESTS();
}
