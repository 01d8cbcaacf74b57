// SPDX-License-Identifier: GPL-3.0-or-later
// The USB back end with the real libimobiledevice, against simulated devices
// (usbsim.py) serving the demo device's media area. Every test ends by
// checking that the served folder is exactly as it was.
#include <fcntl.h>
#include <glidepath/local_files.h>
#include <glidepath/usb_stack.h>
#include <gtest/gtest.h>
#include <libimobiledevice/afc.h>
#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <future>
#include <mutex>
#include <regex>
#include <thread>
#include <vector>

#include "demo_writers.h"
#include "device_fixture.h"
#include "file_copy.h"
#include "plist_values.h"
#include "usb_device.h"
#include "usb_simulator.h"

namespace {

using device_test::FolderDevice;
using device_test::SimDevice;
using device_test::TempFolder;
using device_test::UsbSimulator;

constexpr const char* kPhone = "00008030-000A11CE00000001";
constexpr const char* kTablet = "00008030-000B0B0000000002";
// Bigger than one read request, and not a multiple of it.
constexpr const char* kBigFile = "DCIM/101APPLE/IMG_9001.MOV";
constexpr size_t kBigSize = 3 * (1u << 20) + 12345;

std::string Pattern(size_t size) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>(i * 13 + i / 4099);
  return text;
}

using Getter = plist_t (*)(PodDevice*, uint32_t, uint32_t);
const std::pair<const char*, Getter PodDevice::*> kGetters[] = {
    {"music", &PodDevice::GetMusicList},           {"playlists", &PodDevice::GetPlaylistList},
    {"movies", &PodDevice::GetMovieList},          {"podcasts", &PodDevice::GetPodcastList},
    {"tvshows", &PodDevice::GetTVShowList},        {"audiobooks", &PodDevice::GetAudiobookList},
    {"voicememos", &PodDevice::GetVoiceMemoList},  {"ringtones", &PodDevice::GetRingtoneList},
    {"photos", &PodDevice::GetPhotoList},          {"books", &PodDevice::GetBookList},
    {"cameraroll", &PodDevice::GetCameraRollList},
};

// When the demo device's first voice memo was recorded: its name says
// 2024-03-12 08:15, local time.
time_t FirstMemoRecorded() {
  struct tm recorded = {};
  recorded.tm_year = 2024 - 1900;
  recorded.tm_mon = 2;
  recorded.tm_mday = 12;
  recorded.tm_hour = 8;
  recorded.tm_min = 15;
  recorded.tm_isdst = -1;
  return mktime(&recorded);
}

std::string Xml(plist_t node) {
  if (node == nullptr) return "(none)";
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(node, &xml, &length);
  std::string text(xml, length);
  free(xml);
  return text;
}

std::string CatalogXml(const FolderDevice& device, Getter PodDevice::*getter) {
  glidepath::PlistHandle catalog((device.get()->*getter)(device.get(), 0, 0));
  return Xml(catalog.get());
}

// A simulator whose first device is opened as a USB device.
struct OpenedDevice {
  explicit OpenedDevice(const std::vector<SimDevice>& devices)
      : sim(devices), device(devices.front().udid, "usb") {}
  bool Open() { return sim.ready() && device->Init(device.get(), work.path().c_str()) == 0; }
  UsbSimulator sim;
  TempFolder work;
  FolderDevice device;
};

struct Report {
  uint64_t total, done;
  uint8_t state;
};
std::vector<Report> g_reports;
int g_stop_at = -1;  // the callback answers -1 on this call (counted from 1)

int Record(uint64_t total, uint64_t done, uint8_t state, void*) {
  g_reports.push_back({total, done, state});
  return static_cast<int>(g_reports.size()) == g_stop_at ? -1 : 0;
}

// The demo device's media area, written once for all tests, plus one file
// bigger than a read request.
class UsbDeviceTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    media_ = new TempFolder();
    device_test::ToolRun demo =
        device_test::RunProgram(GLIDEPATH_DEMO_DEVICE_TOOL, {"--out", *media_ / "media"});
    ASSERT_EQ(demo.status, 0) << demo.err;
    media_->Write(std::string("media/") + kBigFile, Pattern(kBigSize));
    snapshot_ = new std::string(device_test::TreeSnapshot(media()));
  }
  static void TearDownTestSuite() {
    delete media_;
    delete snapshot_;
  }
  void SetUp() override {
    g_reports.clear();
    g_stop_at = -1;
  }
  void TearDown() override { EXPECT_EQ(device_test::TreeSnapshot(media()), *snapshot_); }

  static std::string media() { return *media_ / "media"; }
  static std::string MediaFile(const std::string& path) { return media_->Read("media/" + path); }

  static TempFolder* media_;
  static std::string* snapshot_;
};

TempFolder* UsbDeviceTest::media_ = nullptr;
std::string* UsbDeviceTest::snapshot_ = nullptr;

// What the user meets with each kind of device, and what Init leaves in the
// working folder: the databases of an opened device, nothing otherwise.
TEST_F(UsbDeviceTest, InitTellsEachStateApart) {
  struct Case {
    const char* udid;
    const char* state;
    std::vector<std::pair<std::string, std::string>> settings;
    bool unplug_first;
    int result;
    int status;
  };
  const Case cases[] = {
      {"00008030-00000000000000A1", "trusted", {}, false, 0, POD_STATUS_READY},
      // Without a pair record the opening asks nothing: the pairing finds out.
      {"00008030-00000000000000A2", "locked", {}, false, 4, POD_STATUS_TRUST_PENDING},
      {"00008030-00000000000000A3", "pending", {}, false, 4, POD_STATUS_TRUST_PENDING},
      {"00008030-00000000000000A4", "denied", {}, false, 4, POD_STATUS_TRUST_PENDING},
      // Unplugged between the listing and the opening.
      {"00008030-00000000000000A5", "trusted", {}, true, 3, POD_STATUS_GONE},
      // Unplugged during the lockdown session, as the media service is asked for.
      {"00008030-00000000000000A6",
       "trusted",
       {{"vanish_service", "\"lockdown\""}, {"vanish_at", "6"}},
       false,
       3,
       POD_STATUS_GONE},
      // Unplugged while the databases are copied.
      {"00008030-00000000000000A7",
       "trusted",
       {{"vanish_service", "\"afc\""}, {"vanish_at", "4"}},
       false,
       3,
       POD_STATUS_GONE},
  };
  std::vector<SimDevice> devices;
  for (const Case& c : cases) devices.push_back({c.udid, media(), c.state, c.settings});
  UsbSimulator sim(devices);
  ASSERT_TRUE(sim.ready());

  glidepath::PlistHandle list;
  {
    PodDeviceService* service = CreatePodDeviceService();
    list.reset(service->GetDeviceList(service));
    FreePodDeviceService(service);
  }
  std::vector<std::string> listed;
  for (uint32_t i = 0; i < plist_array_get_size(list.get()); ++i) {
    plist_t entry = plist_array_get_item(list.get(), i);
    if (glidepath::DictString(entry, "type") == "usb")
      listed.push_back(glidepath::DictString(entry, "value"));
  }
  ASSERT_EQ(listed.size(), std::size(cases));
  for (size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(listed[i], cases[i].udid);

  for (const Case& c : cases) {
    if (c.unplug_first) sim.Unplug(c.udid);
    TempFolder work;
    FolderDevice device(c.udid, "usb");
    int result = -1;
    // An unplug never leaves the caller waiting.
    ASSERT_TRUE(device_test::FinishesWithin<int>(
        std::chrono::seconds(60),
        [&device, &work] { return device->Init(device.get(), work.path().c_str()); }, &result))
        << c.udid;
    EXPECT_EQ(result, c.result) << c.udid;
    EXPECT_EQ(device->GetStatus(device.get()), c.status) << c.udid;
    std::vector<std::string> left = work.List("");
    if (c.result == 0) {
      EXPECT_EQ(left, (std::vector<std::string>{"MediaLibrary.sqlitedb", "Photos.sqlite",
                                                "Recordings.db"}));
    } else {
      // Nothing copied; a copy cut short leaves nothing under its name.
      for (const std::string& name : left) EXPECT_EQ(name.find(".sqlitedb"), 0u) << name;
      EXPECT_EQ(device->GetMusicList(device.get(), 0, 0), nullptr) << c.udid;
    }
  }
  EXPECT_TRUE(sim.WriteAttempts().empty());
}

// "Trust This Computer?" answered after the first opening: once paired, the
// next opening succeeds.
TEST_F(UsbDeviceTest, ADeviceTrustedAfterwardsOpensOnTheNextTry) {
  UsbSimulator sim({{kPhone, media(), "pending"}});
  ASSERT_TRUE(sim.ready());
  TempFolder work;
  FolderDevice device(kPhone, "usb");
  EXPECT_EQ(device->Init(device.get(), work.path().c_str()), 4);
  EXPECT_EQ(device->GetStatus(device.get()), POD_STATUS_TRUST_PENDING);
  // Before it is trusted the device still tells its name.
  glidepath::PlistHandle info(device->GetInfo(device.get()));
  EXPECT_EQ(glidepath::DictString(info.get(), "DeviceName"), "Simulated iPhone");

  sim.Set(kPhone, "state", "\"trusted\"");
  EXPECT_EQ(device->Init(device.get(), work.path().c_str()), 4);
  EXPECT_EQ(glidepath::DevicePairing(kPhone).Step(), glidepath::PairingStep::kPaired);
  EXPECT_EQ(device->Init(device.get(), work.path().c_str()), 0);
  EXPECT_EQ(device->GetStatus(device.get()), POD_STATUS_READY);
  glidepath::PlistHandle music(device->GetMusicList(device.get(), 0, 0));
  EXPECT_FALSE(device_test::Items(music.get()).empty());
}

TEST_F(UsbDeviceTest, InformationComesFromTheDevicesOwnValues) {
  OpenedDevice opened({{kPhone,
                        media(),
                        "trusted",
                        {{"name", "\"Ada's iPhone\""},
                         {"product_type", "\"iPhone15,3\""},
                         {"product_version", "\"17.4\""},
                         {"serial", "\"F2LX1234ABCD\""},
                         {"capacity", "256000000000"},
                         {"available", "100000000000"}}}});
  ASSERT_TRUE(opened.Open());
  FolderDevice& device = opened.device;
  glidepath::PlistHandle info(device->GetInfo(device.get()));
  EXPECT_EQ(device_test::StringValue(info.get(), "DeviceName"), "Ada's iPhone");
  EXPECT_EQ(device_test::StringValue(info.get(), "Type"), "iPhone15,3");
  EXPECT_EQ(device_test::StringValue(info.get(), "Version"), "17.4");
  EXPECT_EQ(device_test::StringValue(info.get(), "SerialNumber"), "F2LX1234ABCD");
  EXPECT_EQ(device_test::UintValue(info.get(), "Catacity"), 256000000000u);
  EXPECT_EQ(device_test::UintValue(info.get(), "Available"), 100000000000u);
  uint64_t parts = 0;
  for (const char* key : {"Audio", "Video", "Photos", "Others", "Available"})
    parts += device_test::UintValue(info.get(), key);
  EXPECT_EQ(parts, 256000000000u);
  EXPECT_GT(device_test::UintValue(info.get(), "Audio"), 0u);
}

// Over USB the catalogues come from the databases copied into the working
// folder and the folders read through AFC; they match what the same media
// area gives as a folder device.
TEST_F(UsbDeviceTest, EveryCatalogueMatchesTheFolderDevice) {
  UsbSimulator sim({{kPhone, media()}, {kTablet, media(), "trusted", {{"name", "\"iPad\""}}}});
  ASSERT_TRUE(sim.ready());
  FolderDevice folder(media());
  ASSERT_EQ(folder->Init(folder.get(), ""), 0);
  for (const char* udid : {kPhone, kTablet}) {
    TempFolder work;
    FolderDevice usb(udid, "usb");
    ASSERT_EQ(usb->Init(usb.get(), work.path().c_str()), 0);
    for (const auto& getter : kGetters) {
      std::string expected = CatalogXml(folder, getter.second);
      EXPECT_NE(expected, "(none)") << getter.first;
      // The demo device has the optional keys, so they are compared too.
      if (getter.second == &PodDevice::GetMusicList) {
        for (const char* key : {"<key>track</key>", "<key>year</key>", "<key>added</key>"}) {
          EXPECT_NE(expected.find(key), std::string::npos) << key;
        }
      }
      if (getter.second == &PodDevice::GetCameraRollList) {
        EXPECT_NE(expected.find("<key>taken</key>"), std::string::npos);
      }
      EXPECT_EQ(CatalogXml(usb, getter.second), expected) << udid << " " << getter.first;
    }
    // A voice memo's date is when it was recorded, as the recordings
    // database says, not when its file was last written.
    glidepath::PlistHandle memos(usb->GetVoiceMemoList(usb.get(), 0, 0));
    ASSERT_FALSE(device_test::Items(memos.get()).empty());
    plist_t first = device_test::Items(memos.get())[0];
    EXPECT_EQ(device_test::StringValue(first, "title"), "20240312 081500");
    EXPECT_EQ(device_test::UintValue(first, "added"), static_cast<uint64_t>(FirstMemoRecorded()));
  }
  EXPECT_TRUE(sim.WriteAttempts().empty());
}

TEST_F(UsbDeviceTest, ExportFileIsByteExactReportsProgressAndStops) {
  OpenedDevice opened({{kPhone, media()}});
  ASSERT_TRUE(opened.Open());
  TempFolder out;
  FolderDevice& device = opened.device;

  EXPECT_EQ(device->ExportFile(device.get(), kBigFile, (out / "big.mov").c_str(), Record), 0);
  EXPECT_TRUE(out.Read("big.mov") == MediaFile(kBigFile));
  ASSERT_GE(g_reports.size(), 4u);
  for (size_t i = 0; i + 1 < g_reports.size(); ++i) {
    EXPECT_EQ(g_reports[i].total, kBigSize);
    EXPECT_EQ(g_reports[i].state, 0);
    if (i > 0) {
      EXPECT_GT(g_reports[i].done, g_reports[i - 1].done);
    }
  }
  EXPECT_EQ(g_reports.back().state, 1);
  EXPECT_EQ(g_reports.back().done, kBigSize);

  g_reports.clear();
  g_stop_at = 2;
  EXPECT_EQ(device->ExportFile(device.get(), kBigFile, (out / "stopped.mov").c_str(), Record),
            glidepath::kCopyAbandoned);
  EXPECT_EQ(g_reports.size(), 2u);
  EXPECT_EQ(out.List(""), std::vector<std::string>{"big.mov"});

  // Small files, a name beyond ASCII, a missing file.
  EXPECT_EQ(device->ExportFile(device.get(), "Recordings/20240312 081500.m4a",
                               (out / "memo.m4a").c_str(), nullptr),
            0);
  EXPECT_TRUE(out.Read("memo.m4a") == MediaFile("Recordings/20240312 081500.m4a"));
  EXPECT_EQ(device->ExportFile(device.get(), "DCIM/100APPLE/IMG_9999.JPG",
                               (out / "none.jpg").c_str(), nullptr),
            glidepath::kCopyNoSource);
  EXPECT_FALSE(out.Exists("none.jpg"));
}

TEST_F(UsbDeviceTest, ExportDirectoryCopiesAWholeBookFolder) {
  OpenedDevice opened({{kPhone, media()}});
  ASSERT_TRUE(opened.Open());
  TempFolder out;
  FolderDevice& device = opened.device;
  const std::string book = "Books/Purchases/8F3A2C1E-harbour.epub";
  EXPECT_EQ(device->ExportDirectory(device.get(), book.c_str(), (out / "book").c_str()), 0);
  EXPECT_EQ(device_test::TreeSnapshot(out / "book", false),
            device_test::TreeSnapshot(media() + "/" + book, false));
  EXPECT_NE(device->ExportDirectory(device.get(), "Books/Nothing", (out / "none").c_str()), 0);
  EXPECT_FALSE(out.Exists("none"));
}

// Ranged reads on both kinds of device give the same bytes as the file; over
// USB only the asked range travels.
TEST_F(UsbDeviceTest, RangedReadsOnBothKindsOfDevice) {
  OpenedDevice opened({{kPhone, media()}});
  ASSERT_TRUE(opened.Open());
  UsbSimulator& sim = opened.sim;
  FolderDevice& usb = opened.device;
  FolderDevice folder(media());
  const std::string content = MediaFile(kBigFile);
  struct Case {
    uint64_t offset;
    uint32_t length;
  };
  const Case cases[] = {{0, 16},
                        {2 * (1u << 20) + 7, 70000},
                        {kBigSize - 10, 100},
                        {kBigSize, 10},
                        {kBigSize + 100, 10},
                        {5, 0},
                        {1000, 3 * (1u << 20)}};
  for (const FolderDevice* device : {&usb, &folder}) {
    for (const Case& c : cases) {
      uint64_t before = sim.Stats(kPhone)["afc_bytes"];
      std::string buffer(c.length, '\0');
      uint32_t got = 99;
      EXPECT_EQ(
          (*device)->ReadFileRange(device->get(), kBigFile, c.offset, c.length, &buffer[0], &got),
          0)
          << c.offset;
      std::string expected = c.offset < content.size() ? content.substr(c.offset, c.length) : "";
      EXPECT_EQ(got, expected.size()) << c.offset;
      EXPECT_TRUE(buffer.substr(0, got) == expected) << c.offset;
      if (device == &usb) {
        EXPECT_EQ(sim.Stats(kPhone)["afc_bytes"] - before, expected.size());
      }
    }
    uint32_t got = 99;
    char byte;
    EXPECT_EQ((*device)->ReadFileRange(device->get(), "DCIM/none.jpg", 0, 1, &byte, &got),
              glidepath::kCopyNoSource);
    EXPECT_EQ((*device)->ReadFileRange(device->get(), "../../etc/passwd", 0, 1, &byte, &got),
              glidepath::kCopyBadPath);
    EXPECT_EQ(got, 0u);
  }
}

// Faults of the link while a file is exported or read in part: what the
// caller is told, what is left on disk, and whether the device is still
// there for the next file.
TEST_F(UsbDeviceTest, LinkFaultsNeverLeaveAPartialCopy) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> settings;
    int result;
    int status_after;
  };
  const Case cases[] = {
      {"failing read", {{"fail_read_after", "1500000"}}, glidepath::kCopyBroken, POD_STATUS_READY},
      {"cut mid-read", {{"cut_read_after", "1500000"}}, glidepath::kCopyBroken, POD_STATUS_GONE},
      {"cut at the first byte", {{"cut_read_after", "0"}}, glidepath::kCopyBroken, POD_STATUS_GONE},
      {"slow link", {{"bandwidth", "4000000"}, {"latency_ms", "5"}}, 0, POD_STATUS_READY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::string, std::string>> settings = c.settings;
    settings.emplace_back("fault_match", "\"DCIM/101APPLE\"");
    OpenedDevice opened({{kPhone, media(), "trusted", settings}});
    ASSERT_TRUE(opened.Open());
    TempFolder out;
    UsbSimulator& sim = opened.sim;
    FolderDevice& device = opened.device;
    int result = -1;
    ASSERT_TRUE(device_test::FinishesWithin<int>(
        std::chrono::seconds(60),
        [&device, &out] {
          return device->ExportFile(device.get(), kBigFile, (out / "big.mov").c_str(), Record);
        },
        &result));
    EXPECT_EQ(result, c.result);
    if (c.result == 0) {
      EXPECT_TRUE(out.Read("big.mov") == MediaFile(kBigFile));
    } else {
      EXPECT_TRUE(out.List("").empty());
      for (const Report& report : g_reports) EXPECT_EQ(report.state, 0);
    }
    EXPECT_EQ(device->GetStatus(device.get()), c.status_after);

    // The same fault in the middle of a ranged read.
    std::string buffer(2u << 20, '\0');
    uint32_t got = 99;
    bool alive = c.status_after == POD_STATUS_READY;
    EXPECT_EQ(device->ReadFileRange(device.get(), kBigFile, 1000000, 1u << 20, &buffer[0], &got),
              c.result == 0 ? 0
              : alive       ? glidepath::kCopyBroken
                            : glidepath::kCopyNoSource);
    EXPECT_EQ(got, c.result == 0 ? 1u << 20 : 0u);

    // A file the fault does not touch still comes whole while the device is
    // there; once it is gone, plugging it in again brings it back.
    const char* small = "DCIM/100APPLE/IMG_0002.JPG";
    if (!alive) {
      EXPECT_NE(device->ExportFile(device.get(), small, (out / "small.jpg").c_str(), nullptr), 0);
      EXPECT_FALSE(out.Exists("small.jpg"));
      sim.Set(kPhone, "cut_read_after", "null");
      sim.Plug(kPhone);
      ASSERT_TRUE(opened.Open());
    }
    EXPECT_EQ(device->ExportFile(device.get(), small, (out / "small.jpg").c_str(), nullptr), 0);
    EXPECT_TRUE(out.Read("small.jpg") == MediaFile(small));
    EXPECT_TRUE(sim.WriteAttempts().empty());
  }
}

// A device that stops answering in the middle of a file and is then pulled
// out, or whose connection the program's end interrupts from another thread:
// the copy ends at once, with nothing left, and the device counts as gone.
// (One that is never pulled out keeps the copy waiting for libimobiledevice's
// own time limit, 60 s.)
TEST_F(UsbDeviceTest, AStalledDevicePulledOutOrInterruptedEndsTheCopy) {
  for (const bool interrupt : {false, true}) {
    SCOPED_TRACE(interrupt ? "interrupted" : "pulled out");
    OpenedDevice opened(
        {{kPhone,
          media(),
          "trusted",
          {{"stall_read_after", "1500000"}, {"fault_match", "\"DCIM/101APPLE\""}}}});
    ASSERT_TRUE(opened.Open());
    TempFolder out;
    FolderDevice& device = opened.device;
    std::string target = out / "big.mov";
    auto copy = std::async(std::launch::async, [&device, target] {
      return device->ExportFile(device.get(), kBigFile, target.c_str(), nullptr);
    });
    auto stalled = [&opened] {
      std::vector<std::string> log = opened.sim.Log();
      return std::any_of(log.begin(), log.end(),
                         [](const std::string& line) { return line.rfind("stall ", 0) == 0; });
    };
    // The simulator logs the stall from its own process: looked for until a deadline.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!stalled() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(stalled());
    if (interrupt) {
      ASSERT_NE(device->Interrupt, nullptr);
      device->Interrupt(device.get());
    } else {
      opened.sim.Unplug(kPhone);
    }
    ASSERT_EQ(copy.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(copy.get(), glidepath::kCopyBroken);
    EXPECT_TRUE(out.List("").empty());
    EXPECT_EQ(device->GetStatus(device.get()), POD_STATUS_GONE);
    EXPECT_TRUE(opened.sim.WriteAttempts().empty());
  }
}

// Unplugged at the `after`-th request from now while the catalogues are
// read: the reading ends, nothing half read is shown, and the device is
// known to be gone.
void ExpectUnplugEndsCatalogueReading(const SimDevice& phone, int after) {
  OpenedDevice opened({phone});
  ASSERT_TRUE(opened.Open());
  UsbSimulator& sim = opened.sim;
  FolderDevice& device = opened.device;
  sim.Set(phone.udid, "vanish_service", "\"afc\"");
  sim.Set(phone.udid, "vanish_at", std::to_string(sim.Stats(phone.udid)["afc_requests"] + after));
  plist_t roll = nullptr;
  ASSERT_TRUE(device_test::FinishesWithin<plist_t>(
      std::chrono::seconds(60), [&device] { return device->GetCameraRollList(device.get(), 0, 0); },
      &roll));
  EXPECT_EQ(roll, nullptr);
  EXPECT_EQ(device->GetStatus(device.get()), POD_STATUS_GONE);
  EXPECT_EQ(device->GetMusicList(device.get(), 0, 0), nullptr);
}

TEST_F(UsbDeviceTest, UnplugDuringCatalogueReadingEndsCleanly) {
  ExpectUnplugEndsCatalogueReading({kPhone, media()}, 20);
}

// A camera roll with more pictures the library does not fully know, and more
// edited ones, than one batch holds, so that their stats and listings go over
// several connections; the library and the folders disagree here and there.
void WriteLargeCameraRoll(const TempFolder& media) {
  std::vector<demo::LibraryAsset> assets;
  for (int i = 0; i < 300; ++i) {
    char path[64];
    snprintf(path, sizeof path, "DCIM/%dAPPLE/IMG_%04d.%s", 100 + i / 200, i,
             i % 7 == 6 ? "MOV" : "JPG");
    const std::string content(100 + i, static_cast<char>('a' + i % 26));
    // Every fifth is in the library only (its original in iCloud); every
    // fourth the library does not know; of the rest it knows the date of all
    // and the size of every other one.
    if (i % 5 != 4) media.Write(path, content);
    if (i % 4 == 3) continue;
    demo::LibraryAsset asset;
    const std::string whole = path;
    asset.folder = whole.substr(0, whole.rfind('/'));
    asset.file = whole.substr(whole.rfind('/') + 1);
    asset.taken = 1600000000 + i * 3600;
    asset.kind = i % 7 == 6 ? 1 : 0;
    asset.duration = asset.kind == 1 ? 4.5 : 0;
    asset.favorite = i % 11 == 0;
    asset.size = i % 2 == 0 ? content.size() : 0;
    assets.push_back(asset);
  }
  // Renders of edited pictures, more than one batch of listings; one whose
  // first render is a folder, and one with an empty Adjustments folder.
  for (int i = 0; i < 100; i += 1 + (i % 5 == 3)) {
    char adjustments[96];
    snprintf(adjustments, sizeof adjustments,
             "PhotoData/Mutations/DCIM/100APPLE/IMG_%04d/Adjustments", i);
    media.Write(std::string(adjustments) + "/FullSizeRender.jpg", std::string(70 + i, 'r'));
    if (i == 10) media.Write(std::string(adjustments) + "/FullSizeRender.heic/x", "not a render");
  }
  media.Write("PhotoData/Mutations/DCIM/100APPLE/IMG_0150/Adjustments/Adjustments.plist", "");
  // A folder named like a picture, and synced photos the library never knows.
  media.Write("DCIM/102APPLE/IMG_0400.JPG/IMG_0401.JPG", "inside");
  for (int i = 0; i < 80; ++i) {
    media.Write("PhotoData/Sync/100SYNCD/IMG_" + std::to_string(5000 + i) + ".JPG",
                std::string(50 + i, 's'));
  }
  ASSERT_TRUE(demo::WritePhotoLibrary(media / "PhotoData/Photos.sqlite", demo::PhotoSchema::kIos16,
                                      assets, {}));
}

TEST_F(UsbDeviceTest, ALargeCameraRollPartlyInTheLibraryMatchesTheFolderDevice) {
  TempFolder media;
  WriteLargeCameraRoll(media);
  UsbSimulator sim({{kPhone, media.path(), "trusted", {{"latency_ms", "1"}}}});
  ASSERT_TRUE(sim.ready());
  FolderDevice folder(media.path());
  ASSERT_EQ(folder->Init(folder.get(), ""), 0);
  TempFolder work;
  FolderDevice usb(kPhone, "usb");
  ASSERT_EQ(usb->Init(usb.get(), work.path().c_str()), 0);
  for (Getter PodDevice::*getter : {&PodDevice::GetCameraRollList, &PodDevice::GetPhotoList}) {
    const std::string expected = CatalogXml(folder, getter);
    EXPECT_EQ(CatalogXml(usb, getter), expected);
  }
  glidepath::PlistHandle roll(usb->GetCameraRollList(usb.get(), 0, 0));
  glidepath::PlistHandle synced(usb->GetPhotoList(usb.get(), 0, 0));
  // 240 files, 45 known in iCloud only and the one in the folder named like
  // a picture.
  EXPECT_EQ(device_test::Items(roll.get()).size(), 286u);
  EXPECT_EQ(device_test::Items(synced.get()).size(), 80u);
  size_t edited = 0;
  for (plist_t item : device_test::Items(roll.get())) {
    const std::string render = device_test::StringValue(item, "edited");
    if (render.empty()) continue;
    ++edited;
    EXPECT_EQ(render.substr(render.rfind('/')), "/FullSizeRender.jpg");
  }
  EXPECT_EQ(edited, 80u);
  EXPECT_EQ(usb->GetStatus(usb.get()), POD_STATUS_READY);
  EXPECT_TRUE(sim.WriteAttempts().empty());
}

// Unplugged while the stats of a large camera roll are in flight on several
// connections: every one of them ends as well.
TEST_F(UsbDeviceTest, UnplugWhileManyStatsAreInFlightEndsCleanly) {
  TempFolder media;
  WriteLargeCameraRoll(media);
  ExpectUnplugEndsCatalogueReading({kPhone, media.path(), "trusted", {{"latency_ms", "1"}}}, 40);
}

// Nothing the library does asks the device to change anything.
TEST_F(UsbDeviceTest, TheLibraryNeverAsksToWrite) {
  OpenedDevice opened({{kPhone, media()}});
  ASSERT_TRUE(opened.Open());
  TempFolder out;
  FolderDevice& device = opened.device;
  for (const auto& getter : kGetters)
    plist_free((device.get()->*getter.second)(device.get(), 0, 0));
  EXPECT_EQ(device->ExportDirectory(device.get(), "Books", (out / "books").c_str()), 0);
  EXPECT_EQ(opened.sim.Stats(kPhone)["writes"], 0u);
  EXPECT_TRUE(opened.sim.WriteAttempts().empty());
}

// Whatever a client asks, the simulated device changes nothing and logs the
// attempt.
TEST_F(UsbDeviceTest, TheSimulatedDeviceRefusesAndLogsWrites) {
  UsbSimulator sim({{kPhone, media()}});
  ASSERT_TRUE(sim.ready());
  idevice_t phone = nullptr;
  ASSERT_EQ(idevice_new_with_options(&phone, kPhone, IDEVICE_LOOKUP_USBMUX), IDEVICE_E_SUCCESS);
  lockdownd_client_t lockdown = nullptr;
  ASSERT_EQ(lockdownd_client_new_with_handshake(phone, &lockdown, "test"), LOCKDOWN_E_SUCCESS);
  EXPECT_NE(lockdownd_set_value(lockdown, nullptr, "DeviceName", plist_new_string("x")),
            LOCKDOWN_E_SUCCESS);
  lockdownd_service_descriptor_t service = nullptr;
  ASSERT_EQ(lockdownd_start_service(lockdown, AFC_SERVICE_NAME, &service), LOCKDOWN_E_SUCCESS);
  lockdownd_client_free(lockdown);
  afc_client_t afc = nullptr;
  ASSERT_EQ(afc_client_new(phone, service, &afc), AFC_E_SUCCESS);
  lockdownd_service_descriptor_free(service);

  uint64_t handle = 0;
  for (afc_file_mode_t mode : {AFC_FOPEN_RW, AFC_FOPEN_WRONLY, AFC_FOPEN_WR, AFC_FOPEN_APPEND}) {
    EXPECT_NE(afc_file_open(afc, "/DCIM/100APPLE/IMG_0001.JPG", mode, &handle), AFC_E_SUCCESS);
  }
  EXPECT_NE(afc_make_directory(afc, "/Evil"), AFC_E_SUCCESS);
  EXPECT_NE(afc_remove_path(afc, "/DCIM/100APPLE/IMG_0001.JPG"), AFC_E_SUCCESS);
  EXPECT_NE(afc_rename_path(afc, "/Books", "/Gone"), AFC_E_SUCCESS);
  EXPECT_NE(afc_truncate(afc, "/Recordings/Recordings.db", 0), AFC_E_SUCCESS);
  EXPECT_NE(afc_set_file_time(afc, "/Books", 0), AFC_E_SUCCESS);
  // Reading is still allowed, and nothing can be read from outside the media area.
  ASSERT_EQ(afc_file_open(afc, "/DCIM/100APPLE/IMG_0001.JPG", AFC_FOPEN_RDONLY, &handle),
            AFC_E_SUCCESS);
  uint32_t written = 0;
  EXPECT_NE(afc_file_write(afc, handle, "x", 1, &written), AFC_E_SUCCESS);
  EXPECT_EQ(afc_file_close(afc, handle), AFC_E_SUCCESS);
  EXPECT_NE(afc_file_open(afc, "/../../../etc/passwd", AFC_FOPEN_RDONLY, &handle), AFC_E_SUCCESS);
  afc_client_free(afc);
  idevice_free(phone);

  std::vector<std::string> attempts = sim.WriteAttempts();
  EXPECT_EQ(attempts.size(), 11u);
  EXPECT_EQ(sim.Stats(kPhone)["writes"], attempts.size());
  for (const char* expected : {"lockdown SetValue", "MakeDir /Evil", "RenamePath /Books",
                               "RemovePath /DCIM/100APPLE/IMG_0001.JPG", "FileWrite"}) {
    EXPECT_TRUE(std::any_of(attempts.begin(), attempts.end(), [expected](const std::string& line) {
      return line.find(expected) != std::string::npos;
    })) << expected;
  }
}

// Plugging and unplugging reach those who listen for device events; a
// device plugged in again comes back under the same identifier.
struct EventLog {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> events;
};

void RecordEvent(const idevice_event_t* event, void* user) {
  auto* log = static_cast<EventLog*>(user);
  std::lock_guard<std::mutex> lock(log->mutex);
  log->events.push_back(std::to_string(event->event) + " " + event->udid);
  log->changed.notify_all();
}

TEST_F(UsbDeviceTest, PlugAndUnplugAreAnnounced) {
  UsbSimulator sim({{kPhone, media()}, {kTablet, media(), "trusted", {{"plugged", "false"}}}});
  ASSERT_TRUE(sim.ready());
  EventLog log;
  ASSERT_EQ(idevice_event_subscribe(RecordEvent, &log), IDEVICE_E_SUCCESS);
  auto wait_for = [&log](size_t count) {
    std::unique_lock<std::mutex> lock(log.mutex);
    return log.changed.wait_for(lock, std::chrono::seconds(20),
                                [&log, count] { return log.events.size() >= count; });
  };
  EXPECT_TRUE(wait_for(1));
  sim.Plug(kTablet);
  EXPECT_TRUE(wait_for(2));
  sim.Unplug(kPhone);
  EXPECT_TRUE(wait_for(3));
  sim.Plug(kPhone);
  EXPECT_TRUE(wait_for(4));
  idevice_event_unsubscribe();
  std::lock_guard<std::mutex> lock(log.mutex);
  const std::string add = std::to_string(IDEVICE_DEVICE_ADD) + " ";
  const std::string remove = std::to_string(IDEVICE_DEVICE_REMOVE) + " ";
  EXPECT_EQ(log.events,
            (std::vector<std::string>{add + kPhone, add + kTablet, remove + kPhone, add + kPhone}));
  EXPECT_EQ(glidepath::ListUsbDevices(), (std::vector<std::string>{kPhone, kTablet}));
}

TEST_F(UsbDeviceTest, TheDeviceToolWorksOverUsb) {
  UsbSimulator sim(
      {{kPhone, media()}, {kTablet, media(), "locked", {{"name", "\"Locked iPad\""}}}});
  ASSERT_TRUE(sim.ready());
  device_test::ToolRun list = device_test::RunProgram(GLIDEPATH_DEVICE_TOOL, {"list"});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, std::string("usb\t") + kPhone + "\tSimulated iPhone\nusb\t" + kTablet +
                          "\tLocked iPad\n");

  device_test::ToolRun info = device_test::RunProgram(GLIDEPATH_DEVICE_TOOL, {"info", kPhone});
  ASSERT_EQ(info.status, 0) << info.err;
  glidepath::PlistHandle parsed(glidepath::ParsePlist(info.out));
  EXPECT_EQ(device_test::StringValue(parsed.get(), "DeviceName"), "Simulated iPhone");
  EXPECT_EQ(device_test::StringValue(parsed.get(), "Type"), "iPhone14,2");

  FolderDevice folder(media());
  for (const auto& getter : kGetters) {
    device_test::ToolRun catalog =
        device_test::RunProgram(GLIDEPATH_DEVICE_TOOL, {"catalog", kPhone, getter.first});
    ASSERT_EQ(catalog.status, 0) << catalog.err;
    EXPECT_EQ(catalog.out, CatalogXml(folder, getter.second)) << getter.first;
  }

  device_test::ToolRun locked = device_test::RunProgram(GLIDEPATH_DEVICE_TOOL, {"info", kTablet});
  EXPECT_EQ(locked.status, 1);
  EXPECT_NE(locked.err.find("does not trust this computer yet: run 'glidepath-device pair"),
            std::string::npos)
      << locked.err;
  EXPECT_TRUE(sim.WriteAttempts().empty());
}

// Exporting over USB gives, file for file and byte for byte, what the same
// media area gives as a folder device, and asks the device to change nothing.
TEST_F(UsbDeviceTest, TheDeviceToolExportsOverUsbAsFromAFolder) {
  UsbSimulator sim({{kPhone, media()}});
  ASSERT_TRUE(sim.ready());
  TempFolder out;
  for (const auto& getter : kGetters) {
    const std::string category = getter.first;
    SCOPED_TRACE(category);
    // Each run remembers what it exported in a memory of its own.
    device_test::ToolRun usb = device_test::RunProgram(
        GLIDEPATH_DEVICE_TOOL, {"export", kPhone, category, out / ("usb-" + category), "--memory",
                                out / ("usb-" + category + ".sqlite")});
    device_test::ToolRun folder = device_test::RunProgram(
        GLIDEPATH_DEVICE_TOOL, {"export", media(), category, out / ("folder-" + category),
                                "--memory", out / ("folder-" + category + ".sqlite")});
    EXPECT_EQ(usb.status, folder.status) << usb.err;
    // The time each took is the one line that may differ.
    const std::regex time(" in [0-9.]+ s\n");
    EXPECT_EQ(std::regex_replace(usb.out, time, ""), std::regex_replace(folder.out, time, ""));
    EXPECT_NE(usb.out.find(" exported, 0 skipped, 0 failed\n"), std::string::npos) << usb.out;
    EXPECT_EQ(usb.out.find("\n0 exported"), std::string::npos) << usb.out;
    EXPECT_EQ(device_test::TreeSnapshot(out / ("usb-" + category), false),
              device_test::TreeSnapshot(out / ("folder-" + category), false));
  }
  // Exported memos carry the date they were recorded on, by both roads.
  for (const char* road : {"usb-voicememos", "folder-voicememos"}) {
    struct stat st;
    ASSERT_EQ(stat((out / road + "/Team meeting.m4a").c_str(), &st), 0) << road;
    EXPECT_EQ(st.st_mtime, FirstMemoRecorded()) << road;
  }
  EXPECT_EQ(sim.Stats(kPhone)["writes"], 0u);
  EXPECT_TRUE(sim.WriteAttempts().empty());
}

// Ctrl-C or a termination request during an export over a slow link: the
// tool ends with 128 + the signal, says so, and leaves no temporary behind.
TEST_F(UsbDeviceTest, TheDeviceToolStopsOnSignalsLeavingNothingHalfDone) {
  UsbSimulator sim({{kPhone, media(), "trusted", {{"bandwidth", "1000000"}}}});
  ASSERT_TRUE(sim.ready());
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    TempFolder out;
    const pid_t child = fork();
    if (child == 0) {
      const int log = open((out / "log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(log, 1);
      dup2(log, 2);
      execl(GLIDEPATH_DEVICE_TOOL, GLIDEPATH_DEVICE_TOOL, "export", kPhone, "cameraroll",
            (out / "export").c_str(), "--memory", (out / "memory.sqlite").c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // The export runs, and heeds signals, once its first picture is there.
    auto copying = [&out] {
      for (const std::string& name : out.List("export")) {
        if (name[0] != '.') return true;
      }
      return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!copying() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(copying());
    kill(child, signal);
    int status = 0;
    pid_t ended = 0;
    ASSERT_TRUE(device_test::FinishesWithin<pid_t>(
        std::chrono::seconds(30), [child, &status] { return waitpid(child, &status, 0); }, &ended));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    EXPECT_NE(out.Read("log").find("stopped: interrupted;"), std::string::npos) << out.Read("log");
    // No temporary, and every picture there whole.
    int pictures = 0;
    for (const std::string& name : out.List("export")) {
      EXPECT_NE(name.rfind(".glidepath-", 0), 0u) << name;
      if (name.rfind("IMG_", 0) != 0) continue;
      ++pictures;
      const std::string folder = name.compare(0, 6, "IMG_90") == 0 ? "101APPLE" : "100APPLE";
      EXPECT_TRUE(out.Read("export/" + name) == MediaFile("DCIM/" + folder + "/" + name)) << name;
    }
    EXPECT_GT(pictures, 0);
    EXPECT_LT(pictures, 25) << "the export was not stopped";
  }
}

}  // namespace
