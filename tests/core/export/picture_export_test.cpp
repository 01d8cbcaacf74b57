// SPDX-License-Identifier: GPL-3.0-or-later
// Camera roll exports: hidden items shown or left out, what an export brings
// beside each photo (motion clip, edit, conversion to JPEG), what it leaves
// out and says so, and the whole road through the engine on a folder device.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "core/category.h"
#include "core/domain/option_data.h"
#include "core/export/export_engine.h"
#include "core/export/export_reader.h"
#include "core/export/picture_export.h"
#include "core/pictures/camera_roll_rules.h"
#include "core/pictures/jpeg_codec.h"
#include "demo_writers.h"
#include "device_fixture.h"
#include "heic_fixtures.h"
#include "picture_fixtures.h"
#include "plist_values.h"

namespace {

using device_test::Column;
using device_test::FolderDevice;
using device_test::TempFolder;
using glidepath::PlistHandle;

// Follows camera roll items from plist to exported file, one stage to a test. Picture and Group
// build small rolls and albums for the rules on hidden items; the next tests expand an export
// request into single files and check the text on what was left out. The last test writes a device
// folder with its photo library, lists it, and runs ExportEngine with Answers replying to its
// questions. The library and the files have to exist before the roll is listed, and hidden items
// are settled before the export list is made.
plist_t Picture(const std::string& path, bool hidden = false, bool favorite = false) {
  plist_t item = plist_new_dict();
  plist_dict_set_item(item, "path", plist_new_string(path.c_str()));
  plist_dict_set_item(item, "size", plist_new_uint(10));
  if (hidden) plist_dict_set_item(item, "hidden", plist_new_bool(1));
  if (favorite) plist_dict_set_item(item, "favorite", plist_new_bool(1));
  return item;
}

// Takes over the items given and stores their count under "number" beside the array, so a rule
// that removes items has to correct both. The caller owns the result until it is put into another
// plist.
plist_t Group(std::initializer_list<plist_t> items) {
  plist_t group = plist_new_dict();
  plist_t array = plist_new_array();
  for (plist_t item : items) plist_array_append_item(array, item);
  plist_dict_set_item(group, "number", plist_new_uint(items.size()));
  plist_dict_set_item(group, "item", array);
  return group;
}

TEST(CameraRollRulesTest, HiddenItemsComeAndGoInTheirPlace) {
  // The favourite "b" is also hidden, so hiding must take it out of the favourites as well as out
  // of the roll.
  PlistHandle roll(Group({Picture("a"), Picture("b", true, true), Picture("c", false, true)}));
  plist_dict_set_item(roll.get(), "trashed", plist_new_uint(2));
  plist_t albums = plist_new_array();
  // The album holds its own copies of the items, in another order than the roll, so its order can
  // be checked apart from the roll's.
  plist_t album = Group({Picture("c"), Picture("b", true)});
  plist_dict_set_item(album, "name", plist_new_string("Trip"));
  // From here the roll owns the album. The pointer stays good for the checks below because the
  // album is changed in place and lives as long as the roll.
  plist_array_append_item(albums, album);
  plist_dict_set_item(roll.get(), "albums", albums);

  camera_roll::ApplyShowHidden(roll.get(), false);
  EXPECT_EQ(Column(roll.get(), "path"), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(device_test::UintValue(roll.get(), "number"), 2u);
  EXPECT_EQ(Column(camera_roll::Favorites(roll.get()), "path"), std::vector<std::string>{"c"});
  EXPECT_EQ(Column(album, "path"), std::vector<std::string>{"c"});
  // Counts what hiding took away, here "b", next to the number of trashed items stored on the
  // roll. The album has a hidden count of its own.
  const camera_roll::LeftOut left_out = camera_roll::LeftOutOf(roll.get());
  EXPECT_EQ(left_out.hidden, 1);
  EXPECT_EQ(left_out.trashed, 2);
  EXPECT_EQ(camera_roll::LeftOutOf(album).hidden, 1);

  // Shown again, each in its own place, the album's order kept.
  camera_roll::ApplyShowHidden(roll.get(), true);
  // The hidden item returns between its old neighbours and not at the end, so its place has to
  // survive the time it was hidden.
  EXPECT_EQ(Column(roll.get(), "path"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(Column(album, "path"), (std::vector<std::string>{"c", "b"}));
  EXPECT_EQ(Column(camera_roll::Favorites(roll.get()), "path"),
            (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(camera_roll::LeftOutOf(roll.get()).hidden, 0);
}

struct Expected {
  std::string path, title;
  bool to_jpeg;
  uint64_t size;
  // Lets the vectors of files be compared as a whole, so a missing file, an extra one or a wrong
  // order fails too.
  bool operator==(const Expected& o) const {
    return path == o.path && title == o.title && to_jpeg == o.to_jpeg && size == o.size;
  }
};

// Used by GoogleTest to print a readable line when two lists differ, instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Expected& e) {
  return out << e.path << " as " << e.title << (e.to_jpeg ? " (jpeg) " : " ") << e.size;
}

TEST(PictureExportTest, EachPhotoBringsWhatTheOptionsSay) {
  ExportCatalogInfo request;
  request.type = kCategoryCameraRoll;
  // These counts are set by whoever made the request, since the items themselves are no longer in
  // it; Expand has to pass them on to the report.
  request.left_out_hidden = 3;
  request.left_out_trashed = 2;
  // The size of 130 covers the still and its 30 bytes of motion, so the expanded still must count
  // 100. This keeps the sum right when both files are exported.
  ExportItemInfo live("D/IMG_1.HEIC", "", "IMG_1", 130);
  live.picture.motion = "D/IMG_1.MOV";
  live.picture.motion_size = 30;
  ExportItemInfo edited("D/IMG_2.JPG", "", "IMG_2", 50);
  edited.picture.edited = "M/IMG_2/Adjustments/FullSizeRender.jpg";
  // Unlike the motion clip, the edit is not part of the item's size: the original stays at 50 and
  // the edit counts 40 by itself.
  edited.picture.edited_size = 40;
  ExportItemInfo cloud("D/IMG_3.HEIC", "", "IMG_3", 70);
  cloud.picture.cloud = true;
  request.items = {live, edited, cloud};
  const std::string render = "M/IMG_2/Adjustments/FullSizeRender.jpg";
  // In the options, the first flag leaves out motion clips, the second value chooses originals,
  // edits or both, and the last flag asks for JPEG. Conversion marks only the HEIC file, as the
  // JPG and the edit need none. With kEditedOnly a photo without an edit keeps its original, so
  // IMG_1 is still there.
  const struct {
    const char* name;
    picture_export::PictureOptions options;
    std::vector<Expected> files;
  } cases[] = {
      {"as they are",
       {},
       {{"D/IMG_1.HEIC", "IMG_1", false, 100},
        {"D/IMG_1.MOV", "IMG_1", false, 30},
        {"D/IMG_2.JPG", "IMG_2", false, 50}}},
      {"stills only, converted, edits too",
       {true, kEditedBoth, true},
       {{"D/IMG_1.HEIC", "IMG_1", true, 100},
        {"D/IMG_2.JPG", "IMG_2", false, 50},
        {render, "IMG_2 (edited)", false, 40}}},
      {"edits in place of originals",
       {false, kEditedOnly, false},
       {{"D/IMG_1.HEIC", "IMG_1", false, 100},
        {"D/IMG_1.MOV", "IMG_1", false, 30},
        {render, "IMG_2 (edited)", false, 40}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExportCatalogInfo expanded;
    ExportReport report;
    ASSERT_TRUE(picture_export::Expand(request, c.options, &expanded, &report));
    std::vector<Expected> files;
    for (const ExportItemInfo& item : expanded.items) {
      files.push_back(
          {item.path.utf8_string(), item.title.utf8_string(), item.picture.to_jpeg, item.size});
    }
    EXPECT_EQ(files, c.files);
    // The cloud photo yields no file under any of the options, but it has to be counted each time.
    EXPECT_EQ(report.left_out_cloud, 1);
    EXPECT_EQ(report.left_out_hidden, 3);
    EXPECT_EQ(report.left_out_trashed, 2);
  }
  // Other categories are exported as they are.
  request.type = kCategoryMusic;
  ExportCatalogInfo untouched;
  ExportReport report;
  EXPECT_FALSE(picture_export::Expand(request, {}, &untouched, &report));
}

TEST(PictureExportTest, TheReportSaysWhatWasLeftOut) {
  const struct {
    int hidden, trashed, cloud;
    const char* text;
  } cases[] = {
      {3, 2, 0, "3 hidden and 2 recently deleted items were left out"},
      {1, 0, 0, "1 hidden items were left out"},
      {0, 4, 0, "4 recently deleted items were left out"},
      {0, 0, 12,
       "12 photos are only in iCloud: turn off Optimize iPhone Storage or download them on the "
       "phone"},
      {0, 0, 0, ""},
  };
  for (const auto& c : cases) {
    ExportReport report;
    report.left_out_hidden = c.hidden;
    report.left_out_trashed = c.trashed;
    report.left_out_cloud = c.cloud;
    EXPECT_EQ(ExportReportLeftOut(report).utf8_string(), c.text);
    // The flag and the text must agree: the text is empty exactly when the flag is false.
    EXPECT_EQ(report.LeftOutAny(), *c.text != '\0');
  }
}

// Answers a clash by asking for a new name, which is where "IMG_0001 (1).jpg" comes from, and
// never stops the export.
class Answers : public ExportExchange {
 public:
  void CurrentFile(const ExportPosition&) override {}
  void FileExists(FileExistData& question) override { question.action = kCopyRuleRename; }
  void ProgressStep(const ExportProgress&) override {}
  void Finished(const ExportSummary&) override {}
  bool StopRequested() override { return false; }
};

std::string In(const std::string& file) { return "DCIM/100APPLE/" + file; }

// Returns -1 when the file cannot be read, which no expected time equals, so a missing file fails
// the comparison.
int64_t ModifiedTime(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtime) : -1;
}

// A Live Photo in HEIC, an edited photo, a broken HEIC and one only in
// iCloud, through the engine with every option at work and a clash.
TEST(PictureExportTest, ACameraRollExportsWhole) {
  TempFolder device_dir, out;
  picture_test::HeicPhoto photo;
  // The date in the EXIF block differs on purpose from the one in the library, so the times
  // checked at the end show which of the two was used.
  photo.exif = picture_test::ExifTiff(1, "2024:02:03 04:05:06");
  device_dir.MakeFolder("DCIM/100APPLE");
  ASSERT_TRUE(picture_test::WriteHeic(device_dir / In("IMG_0001.HEIC"),
                                      picture_test::PhotoLike(96, 64), photo));
  device_dir.Write(In("IMG_0001.MOV"), "motion");
  device_dir.Write(In("IMG_0002.JPG"), picture_test::Jpeg(picture_test::PhotoLike(40, 30)));
  device_dir.Write("PhotoData/Mutations/DCIM/100APPLE/IMG_0002/Adjustments/FullSizeRender.jpg",
                   "render");
  device_dir.Write(In("IMG_0003.HEIC"), "not a photo at all");
  // Four assets but only three photos on the device: IMG_0004.HEIC is in the library and is never
  // written to the folder. That makes it the one counted as left in iCloud.
  std::vector<demo::LibraryAsset> assets(4);
  const char* files[] = {"IMG_0001.HEIC", "IMG_0002.JPG", "IMG_0003.HEIC", "IMG_0004.HEIC"};
  for (size_t i = 0; i < assets.size(); ++i) {
    assets[i].folder = "DCIM/100APPLE";
    assets[i].file = files[i];
    // The photos are a minute apart, so a file that was given another photo's date would be
    // noticed.
    assets[i].taken = 1600000000 + static_cast<int64_t>(i) * 60;
  }
  assets[0].subtype = 2;
  assets[3].size = 999;  // only in iCloud
  ASSERT_TRUE(demo::WritePhotoLibrary(device_dir / "PhotoData/Photos.sqlite",
                                      demo::PhotoSchema::kIos13, assets, {}));
  // A JPEG of the converted photo's name is there already.
  out.Write("IMG_0001.jpg", "earlier");

  FolderDevice device(device_dir.path());
  PlistHandle roll(device->GetCameraRollList(device.get(), 0, 0));
  camera_roll::ApplyShowHidden(roll.get(), false);
  ExportCatalogInfo request;
  request.type = kCategoryCameraRoll;
  request.folder = wxString::FromUTF8(out.path());
  export_reader::GetPictureExportList(request.items, roll.get());
  ExportSettings settings;
  // Motion clips stay in, edits come beside their originals, and HEIC is converted.
  settings.pictures = {false, kEditedBoth, true};
  // With two workers the conversions may end in any order; the checks below look only at the
  // finished folder and the totals.
  settings.conversion_workers = 2;
  Answers answers;
  ExportEngine engine(device.get(), answers, settings);
  const ExportSummary summary = engine.Run(request);

  // The names are in byte order: a space sorts before a dot, and "MOV" before "jpg".
  EXPECT_EQ(out.List(""),
            (std::vector<std::string>{"IMG_0001 (1).jpg", "IMG_0001.MOV", "IMG_0001.jpg",
                                      "IMG_0002 (edited).jpg", "IMG_0002.JPG", "IMG_0003.HEIC"}));
  // Six files are in the folder, but "IMG_0001.jpg" was there before, which leaves five. The photo
  // that could not be converted counts as exported, not as failed.
  EXPECT_EQ(summary.exported, 5);
  EXPECT_EQ(summary.failed, 0);
  EXPECT_EQ(summary.report.left_out_cloud, 1);
  // The renamed copy must not have touched the file that was there first.
  EXPECT_EQ(out.Read("IMG_0001.jpg"), "earlier");
  const std::string converted = out.Read("IMG_0001 (1).jpg");
  pictures::RgbImage image;
  EXPECT_TRUE(pictures::DecodeJpeg(reinterpret_cast<const uint8_t*>(converted.data()),
                                   converted.size(), 96, &image));
  EXPECT_EQ(image.width, 96);
  // The photo that would not convert is kept as the device has it.
  EXPECT_EQ(out.Read("IMG_0003.HEIC"), "not a photo at all");
  // Files take the day the photo was taken.
  EXPECT_EQ(ModifiedTime(out / "IMG_0001 (1).jpg"), 1600000000);
  // The clip has no asset of its own and takes the date of its photo.
  EXPECT_EQ(ModifiedTime(out / "IMG_0001.MOV"), 1600000000);
  EXPECT_EQ(out.Read("IMG_0002 (edited).jpg"), "render");
}

}  // namespace
