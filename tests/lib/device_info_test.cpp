// SPDX-License-Identifier: GPL-3.0-or-later
// Device information of folder devices: from the property list at their root,
// or from the file system, with the media space summed from the catalogues.
#include <glidepath/local_files.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include "device_fixture.h"
#include "path_rules.h"
#include "plist_values.h"

namespace {

using device_test::FolderDevice;
using device_test::StringValue;
using device_test::TempFolder;
using device_test::UintValue;
using glidepath::PlistHandle;

// Checks what GetInfo answers for a folder, with and without a readable DeviceInfo.plist at its
// root. InfoPlist wraps a case's keys into a whole property list, AddMedia gives the folder a
// fixed amount of media, and RootInfoTest compares the answer with the case. The folder is filled
// before the device is opened, and a PlistHandle holds each dictionary returned. The last tests
// cover the file system's figures and folders that give no device.
std::string InfoPlist(const std::string& body) {
  return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + body + "</dict></plist>";
}

// 300 bytes of audio, 1000 of video and 20 of pictures on every device.
void AddMedia(const TempFolder& dir) {
  // Items 1 and 3 make the 300 bytes of audio (100 + 200) and item 2 the 1000 of video. No such
  // files are written, so these sums can come only from the sizes in the database.
  dir.Database("iTunes_Control/iTunes/MediaLibrary.sqlitedb",
               std::string(device_test::kLibrarySchema) +
                   "INSERT INTO base_location VALUES (1, 'iTunes_Control/Music/F00');"
                   "INSERT INTO item VALUES (1, 1, 1, NULL, NULL, NULL, NULL),"
                   " (2, 256, 1, NULL, NULL, NULL, NULL), (3, 2, 1, NULL, NULL, NULL, NULL);"
                   "INSERT INTO item_extra VALUES (1, 'a', 'A.mp3', 1, 100, 1),"
                   " (2, 'b', 'B.m4v', 1, 1000, 2), (3, 'c', 'C.mp3', 1, 200, 4);");
  // Together with the synced picture below this makes 12 + 8 = 20 bytes, so both picture folders
  // have to be counted.
  dir.Write("DCIM/100APPLE/IMG_0001.JPG", std::string(12, 'j'));
  dir.Write("PhotoData/Sync/100SYNCD/IMG_0002.JPG", std::string(8, 'j'));
}

struct InfoCase {
  // Also becomes the test's name suffix, so it may hold only letters, digits and underscores and
  // must be unique.
  const char* name;
  std::string plist;
  std::string device_name, type, version, serial;
  uint64_t capacity, available, photos, others;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// raw bytes.
void PrintTo(const InfoCase& c, std::ostream* out) { *out << c.name; }

class RootInfoTest : public testing::TestWithParam<InfoCase> {};

TEST_P(RootInfoTest, TenKeysFromTheRootList) {
  const InfoCase& c = GetParam();
  TempFolder dir;
  AddMedia(dir);
  dir.Write("DeviceInfo.plist", c.plist);
  FolderDevice device(dir.path());
  PlistHandle info(device->GetInfo(device.get()));
  ASSERT_TRUE(info);
  // The count is the same for each case, even the one whose list has only three keys.
  EXPECT_EQ(plist_dict_get_size(info.get()), 10u);
  EXPECT_EQ(StringValue(info.get(), "DeviceName"), c.device_name);
  EXPECT_EQ(StringValue(info.get(), "Type"), c.type);
  EXPECT_EQ(StringValue(info.get(), "Version"), c.version);
  EXPECT_EQ(StringValue(info.get(), "SerialNumber"), c.serial);
  EXPECT_EQ(UintValue(info.get(), "Catacity"), c.capacity);
  EXPECT_EQ(UintValue(info.get(), "Available"), c.available);
  EXPECT_EQ(UintValue(info.get(), "Audio"), 300u);
  EXPECT_EQ(UintValue(info.get(), "Video"), 1000u);
  EXPECT_EQ(UintValue(info.get(), "Photos"), c.photos);
  EXPECT_EQ(UintValue(info.get(), "Others"), c.others);
}

// The media counted is 300 + 1000 + 20 = 1320, so the first case leaves 100000 - 40000 - 1320 =
// 58680 for Others, and its ProductType wins over DeviceClass. In the second, the reported 5000 +
// 700 = 5700 replaces the 20 counted picture bytes, which leaves 60000 - 7000 = 53000. The third
// has only 100 bytes in use, less than its media, so Others must stop at 0 rather than wrap around
// as an unsigned number.
INSTANTIATE_TEST_SUITE_P(
    Cases, RootInfoTest,
    testing::Values(InfoCase{"complete",
                             InfoPlist("<key>DeviceName</key><string>Demo iPhone</string>"
                                       "<key>ProductType</key><string>iPhone14,2</string>"
                                       "<key>DeviceClass</key><string>iPhone</string>"
                                       "<key>ProductVersion</key><string>17.5.1</string>"
                                       "<key>SerialNumber</key><string>SN1</string>"
                                       "<key>TotalDiskCapacity</key><integer>100000</integer>"
                                       "<key>AmountDataAvailable</key><integer>40000</integer>"),
                             "Demo iPhone", "iPhone14,2", "17.5.1", "SN1", 100000, 40000, 20,
                             100000 - 40000 - 1320},
                    InfoCase{"class_when_no_product_type_and_reported_photo_space",
                             InfoPlist("<key>DeviceName</key><string>Pad</string>"
                                       "<key>DeviceClass</key><string>iPad</string>"
                                       "<key>TotalDiskCapacity</key><integer>100000</integer>"
                                       "<key>AmountDataAvailable</key><integer>40000</integer>"
                                       "<key>PhotoUsage</key><integer>5000</integer>"
                                       "<key>CameraUsage</key><integer>700</integer>"),
                             "Pad", "iPad", "", "", 100000, 40000, 5700, 100000 - 40000 - 7000},
                    InfoCase{"more_media_than_used_space",
                             InfoPlist("<key>DeviceName</key><string>Full</string>"
                                       "<key>TotalDiskCapacity</key><integer>1000</integer>"
                                       "<key>AmountDataAvailable</key><integer>900</integer>"),
                             "Full", "", "", "", 1000, 900, 20, 0}),
    [](const testing::TestParamInfo<InfoCase>& info) { return info.param.name; });

TEST(FolderInfoTest, WithoutARootListTheFileSystemAnswers) {
  // The empty string stands for no file at all; the other is a file that does not parse. Both must
  // lead to the same fallback.
  for (const char* root_list : {"", "not a property list"}) {
    SCOPED_TRACE(root_list);
    TempFolder dir;
    if (*root_list != '\0') dir.Write("DeviceInfo.plist", root_list);
    FolderDevice device(dir.path());
    PlistHandle info(device->GetInfo(device.get()));
    ASSERT_TRUE(info);
    struct statvfs fs;
    ASSERT_EQ(statvfs(dir.path().c_str(), &fs), 0);
    EXPECT_EQ(StringValue(info.get(), "DeviceName"), glidepath::BaseName(dir.path()));
    // f_blocks counts units of f_frsize, and widening it first keeps the product in 64 bits.
    EXPECT_EQ(UintValue(info.get(), "Catacity"), uint64_t{fs.f_blocks} * fs.f_frsize);
    // Other programs may use the disk meanwhile.
    EXPECT_NEAR(static_cast<double>(UintValue(info.get(), "Available")),
                static_cast<double>(uint64_t{fs.f_bavail} * fs.f_frsize), 256.0 * (1 << 20));
    EXPECT_EQ(UintValue(info.get(), "Audio"), 0u);
  }
}

TEST(FolderInfoTest, AFolderThatIsNotThereIsNoDevice) {
  TempFolder dir;
  // Creating the device still gives an object to call; the missing folder shows only in what its
  // methods return.
  FolderDevice device(dir / "missing");
  EXPECT_EQ(device->Init(device.get(), dir.path().c_str()), 3);
  EXPECT_EQ(device->GetInfo(device.get()), nullptr);
  EXPECT_EQ(device->GetMusicList(device.get(), 0, 0), nullptr);
  // This folder exists, so only the unknown type can be the reason for the null answer.
  FolderDevice odd(dir.path(), "bluetooth");
  EXPECT_EQ(odd->GetInfo(odd.get()), nullptr);
}

}  // namespace
