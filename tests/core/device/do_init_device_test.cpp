// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/device/device_messages.h"
#include "core/device/do_detect_device.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/wxcrt.h>

#include "core/app_data.h"
#include "core/device/fake_device_service.h"
#include "core/util/zl_app_path.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using glidepath_test::FakeDeviceEntry;
using glidepath_test::FakeDeviceService;

// Checks how one device is opened: what the device's init result and status become in the record
// and the message, and what happens to its folder below the working folder. Each test goes through
// Open, which makes a fake device, runs DoInitDevice on a fresh record and hands back a copy. The
// folder tests first plant files or links, then open a device and look at what is left on disk.
// The fake notes the folder passed to each init, which tells where the database folder was put.
const char kUdid[] = "00008030-001A35E03C38802E";

// Names directly inside the folder, without descending. A set makes the comparison independent of
// the order in which the file system lists them.
std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// The parent folders are made as needed, so a test can plant a deep file in one call.
void Touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  glidepath_test::WriteFile(wxString::FromUTF8(file.string()), "x");
}

class DoInitDeviceTest : public testing::Test {
 protected:
  // The documents folder is redirected before the working folder is asked for, and both start anew
  // for each test.
  void SetUp() override {
    documents_ = fs::path(glidepath_test::UseTemporaryDocuments().utf8_string());
    working_ = fs::path(ZLAppPath::GetTemporaryDir().utf8_string());
  }

  // Opens one device as detection does; `record_out` receives the record.
  int Open(const FakeDeviceEntry& entry, wxString* error, DeviceContext* record_out = nullptr) {
    // A device that could not be made is a null table, and the record then carries a null device
    // into DoInitDevice.
    PodDevice* table = entry.create_fails ? nullptr : fake_.Create(entry);
    Device device(table);
    DeviceContext record;
    record.id = wxString::FromUTF8(entry.value);
    record.type = wxString::FromUTF8(entry.type);
    record.device = table != nullptr ? &device : nullptr;
    // Set before the call, so a record that is still connected afterwards means success, and a
    // failure has to clear it.
    record.connected = true;
    const int result = DoInitDevice(&record, error);
    if (table != nullptr) fake_.table()->FreeDevice(fake_.table(), table);
    // The device is a local of this function and its table is already freed, so the copy handed
    // out must not point to it.
    record.device = nullptr;
    if (record_out != nullptr) *record_out = record;
    return result;
  }

  fs::path documents_;
  fs::path working_;
  FakeDeviceService fake_{{}};
};

TEST_F(DoInitDeviceTest, MapsInitResultsAndKeepsOnlyTheFirstMessage) {
  struct Case {
    int init;
    // Unset when the fake device is given no status; the expected status then follows from the
    // init result.
    std::optional<int> status;
    // Results 0, 1, 3 and 4 come back as they are; the others in the table, 2, 5 and -1, come back
    // as 1.
    int returned;
    bool connected;
    const char* message;
  };
  const char kPasscode[] = "Device is protected by passcode,unlock it first.";
  const char kDenied[] =
      "The device was told not to trust this computer: unplug it, plug it in again, unlock it, "
      "tap Trust, then click Refresh.";
  const Case cases[] = {
      {0, std::nullopt, 0, true, ""},
      {3, std::nullopt, 3, false, "No device detected, try to connect it."},
      {4, POD_STATUS_PASSCODE, 4, false, kPasscode},
      // The pairing that follows says what the device waits for.
      {4, POD_STATUS_TRUST_PENDING, 4, false, ""},
      {4, POD_STATUS_TRUST_DENIED, 4, false, kDenied},
      // A device that cannot say why keeps the passcode advice.
      {4, POD_STATUS_FAILED, 4, false, kPasscode},
      // Only result 4 asks for the reason.
      {1, POD_STATUS_TRUST_PENDING, 1, false, "Device connect failed."},
      {1, std::nullopt, 1, false, "Device connect failed."},
      {1, POD_STATUS_SECURE_SESSION_FAILED, 1, false, kSecureSessionFailedMessage},
      {2, std::nullopt, 1, false, "Device connect failed."},
      {5, std::nullopt, 1, false, "Device connect failed."},
      {-1, std::nullopt, 1, false, "Device connect failed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.init << " status " << c.status.value_or(-1));
    // Each case runs twice. With no earlier message the case's own one appears; with one, it must
    // survive, even when the opening succeeds.
    for (const wxString& earlier : {wxString(), wxString("Earlier failure.")}) {
      FakeDeviceEntry entry{kUdid};
      entry.init_result = c.init;
      entry.status = c.status;
      wxString error = earlier;
      DeviceContext record;
      EXPECT_EQ(Open(entry, &error, &record), c.returned);
      EXPECT_EQ(record.connected, c.connected);
      // A status the device gives is recorded whatever the init result: init 1 with
      // POD_STATUS_TRUST_PENDING keeps that status although the message is the general connect
      // failure. Without one, init 2 ends as POD_STATUS_FAILED.
      EXPECT_EQ(record.status, c.status.value_or(c.init == 0   ? POD_STATUS_READY
                                                 : c.init == 3 ? POD_STATUS_GONE
                                                 : c.init == 4 ? POD_STATUS_PASSCODE
                                                               : POD_STATUS_FAILED));
      EXPECT_EQ(error, earlier.empty() ? wxString(c.message) : earlier);
    }
  }
}

TEST_F(DoInitDeviceTest, DeviceTheLibraryCouldNotMakeIsAConnectFailure) {
  // A path entry needs no init, but it still fails when there is no device behind it.
  for (const char* type : {"udid", "path"}) {
    FakeDeviceEntry entry{kUdid, type};
    entry.create_fails = true;
    wxString error;
    DeviceContext record;
    EXPECT_EQ(Open(entry, &error, &record), 1) << type;
    EXPECT_FALSE(record.connected);
    EXPECT_EQ(error, "Device connect failed.");
  }
}

TEST_F(DoInitDeviceTest, PathEntryIsUsableWithoutWorkingFolderOrInit) {
  // Taken before the opening, so that a folder made for the path entry would show up as a
  // difference.
  const std::set<std::string> before = Entries(working_);
  wxString error;
  DeviceContext record;
  EXPECT_EQ(Open(FakeDeviceEntry{"/media/phone", "path"}, &error, &record), 0);
  EXPECT_TRUE(record.connected);
  EXPECT_TRUE(error.empty());
  EXPECT_TRUE(fake_.init_folders.empty());
  EXPECT_EQ(Entries(working_), before);
}

// Everything but the thumbnail cache goes, so that the next detection shows
// the thumbnails at once.
TEST_F(DoInitDeviceTest, ReplacesWhatAnEarlierRunLeftInTheWorkingFolder) {
  Touch(working_ / kUdid / "database" / "stale.sqlite");
  Touch(working_ / kUdid / "photo" / "old.jpg");
  Touch(working_ / kUdid / "thumbnails" / "0a1b2c.jpg");
  wxString error;
  ASSERT_EQ(Open(FakeDeviceEntry{kUdid}, &error), 0);
  ASSERT_EQ(fake_.init_folders.size(), 1u);
  EXPECT_EQ(fs::path(fake_.init_folders[0]), working_ / kUdid / "database");
  // The photo folder is gone altogether, while the database folder is there again, made new and
  // empty for the init.
  EXPECT_EQ(Entries(working_ / kUdid), (std::set<std::string>{"database", "thumbnails"}));
  EXPECT_TRUE(fs::is_empty(working_ / kUdid / "database"));
  EXPECT_TRUE(fs::exists(working_ / kUdid / "thumbnails" / "0a1b2c.jpg"));
}

TEST_F(DoInitDeviceTest, LinkInPlaceOfTheThumbnailCacheIsRemovedNotFollowed) {
  const fs::path elsewhere = documents_ / "elsewhere";
  Touch(elsewhere / "keep.txt");
  Touch(working_ / kUdid / "database" / "stale.sqlite");
  fs::create_directory_symlink(elsewhere, working_ / kUdid / "thumbnails");
  wxString error;
  ASSERT_EQ(Open(FakeDeviceEntry{kUdid}, &error), 0);
  EXPECT_TRUE(fs::exists(elsewhere / "keep.txt"));
  // Only a real folder is kept as the thumbnail cache. The link itself is deleted, and the file
  // behind it stays because the delete does not go through it.
  EXPECT_EQ(Entries(working_ / kUdid), std::set<std::string>{"database"});
}

TEST_F(DoInitDeviceTest, SymbolicLinkInPlaceOfTheWorkingFolderIsNotFollowed) {
  const fs::path elsewhere = documents_ / "elsewhere";
  Touch(elsewhere / "keep.txt");
  fs::create_directory_symlink(elsewhere, working_ / kUdid);
  wxString error;
  ASSERT_EQ(Open(FakeDeviceEntry{kUdid}, &error), 0);
  EXPECT_TRUE(fs::exists(elsewhere / "keep.txt"));
  // is_symlink looks at the entry itself, so this shows that the link was replaced by a real
  // folder and not merely filled through.
  EXPECT_FALSE(fs::is_symlink(working_ / kUdid));
  EXPECT_TRUE(fs::is_directory(working_ / kUdid / "database"));
}

TEST_F(DoInitDeviceTest, PlainIdentifiersNameTheirFolderUnchanged) {
  // Letters of either case, digits, hyphens and underscores pass unchanged.
  for (const char* id : {kUdid, "f0e1d2c3b4a5968778695a4b3c2d1e0f00112233", "a_b"}) {
    EXPECT_EQ(GetDeviceFolderName(id), id);
  }
}

// Device identifiers come from outside: none may make the recursive delete or
// the folder creation reach anything but one folder right below the working
// folder, nor one of the program's own files there.
TEST_F(DoInitDeviceTest, IdentifierCannotReachOutsideItsOwnFolder) {
  // One file for each place a bad identifier might hit: beside the working folder's parents, at an
  // absolute path, in the program's own options folder, and in or next to an unrelated folder.
  const std::vector<fs::path> sentinels = {
      documents_ / "victim" / "keep.txt", documents_ / "abs" / "keep.txt",
      working_ / "options" / "options.xml", working_ / "language.txt",
      working_ / "keep-me" / "keep.txt"};
  for (const fs::path& file : sentinels) Touch(file);

  // Joining an absolute path to a folder with fs::path drops the folder, so that case needs no
  // dots to get out. The 300 letters exceed the 255 bytes that common file systems allow for one
  // name.
  const std::vector<std::string> ids = {"",
                                        ".",
                                        "..",
                                        "../victim",
                                        "../../victim",
                                        "keep-me/..",
                                        "keep-me/../..",
                                        (documents_ / "abs").string(),
                                        "options",
                                        "OPTIONS",
                                        "a/b",
                                        "a\\b",
                                        "x\\..\\..",
                                        "dev ice",
                                        "d\xC3\xA9vice",
                                        std::string(300, 'a')};
  std::set<wxString> folder_names;
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    // The fake adds to this list at each init; emptied here, its first entry belongs to the
    // current identifier.
    fake_.init_folders.clear();
    wxString error;
    ASSERT_EQ(Open(FakeDeviceEntry{id}, &error), 0);
    ASSERT_EQ(fake_.init_folders.size(), 1u);
    const fs::path database(fake_.init_folders[0]);
    EXPECT_EQ(database.filename(), "database");
    // Two steps up from the database folder must be the working folder itself, which proves that
    // the device folder lies exactly one level below it.
    EXPECT_EQ(database.parent_path().parent_path(), working_);
    const wxString name = wxString::FromUTF8(database.parent_path().filename().string());
    EXPECT_EQ(name, GetDeviceFolderName(wxString::FromUTF8(id)));
    // wxIsalnum alone may also accept accented letters, hence the ASCII test beside it.
    EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](wxUniChar c) {
      return (wxIsalnum(c) && c.IsAscii()) || c == '-' || c == '_';
    }));
    EXPECT_NE(name.Lower(), "options");
    folder_names.insert(name);
    for (const fs::path& file : sentinels) EXPECT_TRUE(fs::exists(file)) << file;
  }
  // Different identifiers must get different folders, or one device's opening would clear
  // another's. Replacing each bad character by an underscore would not do: a/b and a\b would both
  // become a_b, and the set would hold fewer than the 16 names.
  EXPECT_EQ(folder_names.size(), ids.size());
}

}  // namespace
