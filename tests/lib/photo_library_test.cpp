// SPDX-License-Identifier: GPL-3.0-or-later
// The camera roll as the photo library enriches it: both schema generations,
// layouts the reader does not know or that fight it, Live Photo pairing,
// edits, hidden, recently deleted and iCloud-only items, and albums.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "demo_writers.h"
#include "device_fixture.h"
#include "plist_values.h"

namespace {

using device_test::Column;
using device_test::FolderDevice;
using device_test::Items;
using device_test::StringValue;
using device_test::TempFolder;
using device_test::UintValue;
using glidepath::PlistHandle;

constexpr const char* kFolder = "DCIM/100APPLE";
constexpr int64_t kTaken = 1700000000;

PlistHandle CameraRoll(const TempFolder& dir) {
  FolderDevice device(dir.path());
  return PlistHandle(device->GetCameraRollList(device.get(), 0, 0));
}

bool Flag(plist_t item, const char* key) {
  plist_t node = glidepath::DictItem(item, key);
  uint8_t value = 0;
  if (node != nullptr && plist_get_node_type(node) == PLIST_BOOLEAN) {
    plist_get_bool_val(node, &value);
  }
  return value != 0;
}

plist_t ItemAt(plist_t catalogue, const std::string& path) {
  for (plist_t item : Items(catalogue)) {
    if (StringValue(item, "path") == path) return item;
  }
  return nullptr;
}

std::string In(const std::string& file) { return std::string(kFolder) + "/" + file; }

// A camera roll of every kind of item, written for one schema generation.
void WriteShowcase(const TempFolder& dir, demo::PhotoSchema schema) {
  dir.Write(In("IMG_0001.HEIC"), std::string(1000, 'h'));
  dir.Write(In("IMG_0001.MOV"), std::string(300, 'm'));  // its motion clip
  dir.Write(In("IMG_0002.MOV"), std::string(5000, 'v'));
  dir.Write(In("IMG_0003.JPG"), std::string(40, 'j'));
  dir.Write("PhotoData/Mutations/DCIM/100APPLE/IMG_0003/Adjustments/FullSizeRender.jpg",
            std::string(33, 'e'));
  dir.Write(In("IMG_0004.JPG"), std::string(41, 'j'));  // hidden
  dir.Write(In("IMG_0005.JPG"), std::string(42, 'j'));  // recently deleted
  // IMG_0006.HEIC is only in iCloud.
  std::vector<demo::LibraryAsset> assets(6);
  const char* files[] = {"IMG_0001.HEIC", "IMG_0002.MOV", "IMG_0003.JPG",
                         "IMG_0004.JPG",  "IMG_0005.JPG", "IMG_0006.HEIC"};
  for (size_t i = 0; i < assets.size(); ++i) {
    assets[i].folder = kFolder;
    assets[i].file = files[i];
    assets[i].taken = kTaken + static_cast<int64_t>(i);
  }
  assets[0].subtype = 2;
  assets[0].favorite = true;
  assets[1].kind = 1;
  assets[1].duration = 67.4;
  assets[3].hidden = true;
  assets[4].trashed = true;
  assets[5].size = 777;
  // An album in its own order, one holding the hidden and the deleted item,
  // and two of the same name.
  const std::vector<demo::LibraryAlbum> albums = {
      {"Trip", {2, 0, 5}}, {"Mixed", {3, 4, 1}}, {"Trip", {1}}, {"Shared", {0}, 1505}};
  ASSERT_TRUE(demo::WritePhotoLibrary(dir / "PhotoData/Photos.sqlite", schema, assets, albums));
}

class PhotoSchemaTest : public testing::TestWithParam<demo::PhotoSchema> {};

TEST_P(PhotoSchemaTest, TheLibraryEnrichesTheCameraRoll) {
  TempFolder dir;
  WriteShowcase(dir, GetParam());
  PlistHandle roll = CameraRoll(dir);
  ASSERT_NE(roll.get(), nullptr);
  // The motion clip and the deleted photo are no items of their own; the
  // iCloud-only photo is.
  EXPECT_EQ(Column(roll.get(), "path"),
            (std::vector<std::string>{In("IMG_0001.HEIC"), In("IMG_0002.MOV"), In("IMG_0003.JPG"),
                                      In("IMG_0004.JPG"), In("IMG_0006.HEIC")}));
  EXPECT_EQ(UintValue(roll.get(), "trashed"), 1u);

  plist_t live = ItemAt(roll.get(), In("IMG_0001.HEIC"));
  EXPECT_EQ(StringValue(live, "live"), In("IMG_0001.MOV"));
  EXPECT_EQ(UintValue(live, "live-size"), 300u);
  EXPECT_EQ(UintValue(live, "size"), 1300u);  // both files
  EXPECT_TRUE(Flag(live, "favorite"));
  EXPECT_EQ(UintValue(ItemAt(roll.get(), In("IMG_0002.MOV")), "duration"), 67400u);
  plist_t edited = ItemAt(roll.get(), In("IMG_0003.JPG"));
  EXPECT_EQ(StringValue(edited, "edited"),
            "PhotoData/Mutations/DCIM/100APPLE/IMG_0003/Adjustments/FullSizeRender.jpg");
  EXPECT_EQ(UintValue(edited, "edited-size"), 33u);
  EXPECT_TRUE(Flag(ItemAt(roll.get(), In("IMG_0004.JPG")), "hidden"));
  plist_t cloud = ItemAt(roll.get(), In("IMG_0006.HEIC"));
  EXPECT_TRUE(Flag(cloud, "cloud"));
  EXPECT_EQ(UintValue(cloud, "size"), 777u);
  EXPECT_FALSE(Flag(live, "cloud"));

  // The user's own albums only, in the phone's order, deleted items left out.
  plist_t albums = glidepath::DictItem(roll.get(), "albums");
  ASSERT_NE(albums, nullptr);
  ASSERT_EQ(plist_array_get_size(albums), 3u);
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"Trip", {In("IMG_0003.JPG"), In("IMG_0001.HEIC"), In("IMG_0006.HEIC")}},
      {"Mixed", {In("IMG_0004.JPG"), In("IMG_0002.MOV")}},
      {"Trip", {In("IMG_0002.MOV")}}};
  for (uint32_t i = 0; i < 3; ++i) {
    plist_t album = plist_array_get_item(albums, i);
    EXPECT_EQ(StringValue(album, "name"), expected[i].first);
    EXPECT_EQ(Column(album, "path"), expected[i].second) << i;
    EXPECT_EQ(UintValue(album, "number"), expected[i].second.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Generations, PhotoSchemaTest,
                         testing::Values(demo::PhotoSchema::kIos13, demo::PhotoSchema::kIos16));

// Layouts the reader does not know, or that fight it: the folders alone, or
// what can be read, and never a query built from the database's own words.
TEST(PhotoSchemaTest, UnknownAndHostileLayoutsFallBackToTheFolders) {
  const std::string asset_table =
      "CREATE TABLE ZASSET (Z_PK INTEGER PRIMARY KEY, ZDIRECTORY TEXT, ZFILENAME TEXT, "
      "ZDATECREATED REAL, ZKINDSUBTYPE, ZHIDDEN, ZTRASHEDSTATE);"
      "INSERT INTO ZASSET VALUES (1, 'DCIM/100APPLE', 'IMG_0001.JPG', 700000000, 'two', 'yes', "
      "x'00'), (2, 'DCIM/100APPLE', 'IMG_0002.JPG', NULL, NULL, NULL, NULL);";
  const std::string album_table =
      "CREATE TABLE ZGENERICALBUM (Z_PK INTEGER PRIMARY KEY, ZKIND INTEGER, ZTITLE TEXT);"
      "INSERT INTO ZGENERICALBUM VALUES (5, 2, 'x''); DROP TABLE ZASSET; --');";
  const struct {
    const char* name;
    std::string sql;
    std::vector<std::string> albums;
  } cases[] = {
      {"no library tables", "CREATE TABLE Z_METADATA (Z_VERSION INTEGER);", {}},
      {"asset table without paths", "CREATE TABLE ZASSET (Z_PK INTEGER, ZKIND INTEGER);", {}},
      {"join table of another shape",
       asset_table + album_table + "CREATE TABLE Z_28ASSETS (Z_99ALBUMS, Z_3ASSETS);",
       {}},
      {"join table that is a view",
       asset_table + album_table +
           "CREATE VIEW Z_28ASSETS AS SELECT 5 AS Z_28ALBUMS, 1 AS Z_3ASSETS;",
       {}},
      {"album title that reads as SQL",
       asset_table + album_table +
           "CREATE TABLE Z_28ASSETS (Z_28ALBUMS, Z_3ASSETS, Z_FOK_3ASSETS);"
           "INSERT INTO Z_28ASSETS VALUES (5, 1, 1), (5, 99, 2), ('five', 'one', NULL);",
       {"x'); DROP TABLE ZASSET; --"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    dir.Write(In("IMG_0001.JPG"), "one");
    dir.Write(In("IMG_0002.JPG"), "two");
    dir.Database("PhotoData/Photos.sqlite", c.sql);
    PlistHandle roll = CameraRoll(dir);
    EXPECT_EQ(Column(roll.get(), "path"),
              (std::vector<std::string>{In("IMG_0001.JPG"), In("IMG_0002.JPG")}));
    plist_t albums = glidepath::DictItem(roll.get(), "albums");
    std::vector<std::string> names;
    for (uint32_t i = 0; albums != nullptr && i < plist_array_get_size(albums); ++i) {
      names.push_back(StringValue(plist_array_get_item(albums, i), "name"));
    }
    EXPECT_EQ(names, c.albums);
  }
}

// Which files are one Live Photo: the library's word where it has one for
// the still, else the same stem in the same folder (extensions in any case).
TEST(LivePhotoTest, PairingRules) {
  const struct {
    const char* name;
    std::vector<std::string> files;
    // Library rows: file -> (kind, subtype).
    std::map<std::string, std::pair<int, int>> library;
    std::map<std::string, std::string> pairs;  // still -> motion
  } cases[] = {
      {"library says Live",
       {"A/IMG_1.HEIC", "A/IMG_1.MOV"},
       {{"A/IMG_1.HEIC", {0, 2}}},
       {{"A/IMG_1.HEIC", "A/IMG_1.MOV"}}},
      {"library says still", {"A/IMG_2.HEIC", "A/IMG_2.MOV"}, {{"A/IMG_2.HEIC", {0, 0}}}, {}},
      {"no library: same stem, extensions in any case",
       {"A/IMG_3.jpg", "A/IMG_3.MoV"},
       {},
       {{"A/IMG_3.jpg", "A/IMG_3.MoV"}}},
      {"stems differ in case", {"A/IMG_4.JPG", "A/img_4.MOV"}, {}, {}},
      {"other folder", {"A/IMG_5.HEIC", "B/IMG_5.MOV"}, {}, {}},
      {"clip of another kind", {"A/IMG_6.HEIC", "A/IMG_6.MP4"}, {}, {}},
      {"clip the library lists as a video",
       {"A/IMG_7.HEIC", "A/IMG_7.MOV"},
       {{"A/IMG_7.MOV", {1, 0}}},
       {}},
      {"two stills, one clip",
       {"A/IMG_8.HEIC", "A/IMG_8.JPG", "A/IMG_8.MOV"},
       {},
       {{"A/IMG_8.HEIC", "A/IMG_8.MOV"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    for (const std::string& file : c.files) dir.Write("DCIM/" + file, "bytes");
    if (!c.library.empty()) {
      std::vector<demo::LibraryAsset> assets;
      for (const auto& row : c.library) {
        demo::LibraryAsset asset;
        asset.folder = "DCIM/" + row.first.substr(0, row.first.find('/'));
        asset.file = row.first.substr(row.first.find('/') + 1);
        asset.kind = row.second.first;
        asset.subtype = row.second.second;
        assets.push_back(asset);
      }
      ASSERT_TRUE(demo::WritePhotoLibrary(dir / "PhotoData/Photos.sqlite",
                                          demo::PhotoSchema::kIos16, assets, {}));
    }
    PlistHandle roll = CameraRoll(dir);
    std::map<std::string, std::string> pairs;
    size_t files = 0;
    for (plist_t item : Items(roll.get())) {
      ++files;
      const std::string motion = StringValue(item, "live");
      if (!motion.empty()) {
        pairs[StringValue(item, "path").substr(5)] = motion.substr(5);
        ++files;
      }
    }
    EXPECT_EQ(pairs, c.pairs);
    EXPECT_EQ(files, c.files.size());  // every file once, alone or paired
  }
}

}  // namespace
