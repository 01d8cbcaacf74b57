// SPDX-License-Identifier: GPL-3.0-or-later
// Thumbnails of a simulated USB device (usbsim.py) through the real
// libimobiledevice and the library's ranged read: what each picture becomes,
// how much of it crosses the link, and what a cut or failing link leaves
// behind (nothing: the placeholder stays).
#include <glidepath/pod_device.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/pictures/thumbnail_loader.h"
#include "device_fixture.h"
#include "picture_fixtures.h"
#include "usb_simulator.h"

namespace {

namespace fs = std::filesystem;
using device_test::FolderDevice;
using device_test::SimDevice;
using device_test::TempFolder;
using device_test::UsbSimulator;
using pictures::LoadOutcome;
using pictures::LoadResult;
using pictures::ThumbnailCache;
using pictures::ThumbnailLoader;

constexpr const char* kPhone = "00008030-000A11CE00000001";
constexpr const char* kFolder = "DCIM/100APPLE/";
// A photo with an EXIF thumbnail, turned upright by its orientation; one
// without, which is decoded whole; a HEIC with its thumbnail item.
constexpr const char* kThumbnailed = "IMG_0001.JPG";
constexpr const char* kPlain = "IMG_0002.JPG";
constexpr const char* kHeic = "IMG_0003.HEIC";
// A clip of over 300 MB, its index at the end (when the build could make it).
constexpr const char* kClip = "IMG_0004.MOV";

class UsbThumbnailTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    media_ = new TempFolder();
    const std::string photo = picture_test::Jpeg(picture_test::Banded(1600, 1200, 60), 92);
    Put(kThumbnailed,
        picture_test::WithExif(
            photo, picture_test::Exif{6, picture_test::Jpeg(picture_test::Banded(160, 120))}));
    Put(kPlain, photo);
    Put(kHeic,
        picture_test::ReadBytes(std::string(GLIDEPATH_PICTURE_FIXTURES) + "/thumbnailed.heic"));
    has_clip_ = picture_test::PadBeforeIndex(
        std::string(GLIDEPATH_CLIP_FIXTURES) + "/hevc-index-at-end.mov",
        *media_ / (std::string(kFolder) + kClip), 310ull << 20);
    snapshot_ = new std::string(device_test::TreeSnapshot(media_->path()));
  }
  static void TearDownTestSuite() {
    delete media_;
    delete snapshot_;
  }
  static void Put(const std::string& name, const std::string& bytes) {
    media_->Write(kFolder + name, bytes);
  }
  static uint64_t SizeOf(const std::string& name) {
    return fs::file_size(*media_ / (kFolder + name));
  }

  // Opens the simulated phone, with `settings` of usbsim.py, as a USB device.
  void Open(const std::vector<std::pair<std::string, std::string>>& settings = {}) {
    Close();
    work_ = std::make_unique<TempFolder>();
    work_->MakeFolder("database");
    sim_ = std::make_unique<UsbSimulator>(
        std::vector<SimDevice>{{kPhone, media_->path(), "trusted", settings}});
    ASSERT_TRUE(sim_->ready());
    device_ = std::make_unique<FolderDevice>(kPhone, "usb");
    ASSERT_EQ((*device_)->Init(device_->get(), (*work_ / "database").c_str()), 0);
    loader_ = std::make_unique<ThumbnailLoader>(
        pictures::LibraryAccess(device_->get()),
        std::make_shared<ThumbnailCache>(ThumbnailCache::FolderOf(work_->path())),
        *work_ / "photo");
  }

  void Close() {
    loader_.reset();
    device_.reset();
    if (sim_) {
      EXPECT_TRUE(sim_->WriteAttempts().empty());
    }
    sim_.reset();
  }

  void TearDown() override {
    Close();
    EXPECT_EQ(device_test::TreeSnapshot(media_->path()), *snapshot_);
  }

  LoadResult Load(const std::string& name) {
    return loader_->Load(kFolder + name, SizeOf(name), "2024-05-01 10:00", {});
  }
  uint64_t LinkBytes() { return sim_->Stats(kPhone)["afc_bytes"]; }
  std::vector<std::string> Kept() const {
    return work_->List(fs::path(ThumbnailCache::FolderOf(work_->path())).filename().string());
  }
  int Status() { return (*device_)->GetStatus(device_->get()); }

  static TempFolder* media_;
  static std::string* snapshot_;
  static bool has_clip_;
  std::unique_ptr<TempFolder> work_;
  std::unique_ptr<UsbSimulator> sim_;
  std::unique_ptr<FolderDevice> device_;
  std::unique_ptr<ThumbnailLoader> loader_;
};

TempFolder* UsbThumbnailTest::media_ = nullptr;
std::string* UsbThumbnailTest::snapshot_ = nullptr;
bool UsbThumbnailTest::has_clip_ = false;

TEST_F(UsbThumbnailTest, ThumbnailsAreMadeFromTheBytesTheyNeed) {
  Open();
  const struct {
    const char* name;
    int width, height;
    bool little;  // only a small part of the file crosses the link
  } cases[] = {{kThumbnailed, 75, 100, true}, {kHeic, 100, 75, true}, {kPlain, 100, 75, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t before = LinkBytes();
    const LoadResult result = Load(c.name);
    const uint64_t crossed = LinkBytes() - before;
    ASSERT_EQ(result.outcome, LoadOutcome::kMade);
    EXPECT_EQ(result.thumbnail.width, c.width);
    EXPECT_EQ(result.thumbnail.height, c.height);
    EXPECT_EQ(result.bytes_read, crossed);
    if (c.little) {
      EXPECT_LT(crossed, SizeOf(c.name) / 10);
    } else {
      EXPECT_GE(crossed, SizeOf(c.name));
    }
  }
  EXPECT_EQ(Kept().size(), 3u);
  // Nothing was downloaded for them.
  EXPECT_FALSE(fs::exists(*work_ / "photo"));
}

// A video's thumbnail costs its index and its first key frame, not the clip.
TEST_F(UsbThumbnailTest, AVideoCrossesTheLinkInPartsOnly) {
  if (!has_clip_) GTEST_SKIP() << "no clip: ffmpeg with libx265 was missing at build time";
  Open();
  const uint64_t before = LinkBytes();
  const LoadResult result = Load(kClip);
  const uint64_t crossed = LinkBytes() - before;
  ASSERT_EQ(result.outcome, LoadOutcome::kMade);
  EXPECT_EQ(result.thumbnail.width, 100);
  EXPECT_NEAR(static_cast<double>(result.duration_ms), 2000.0, 100.0);
  EXPECT_EQ(result.bytes_read, crossed);
  EXPECT_LT(crossed, SizeOf(kClip) / 20);
  EXPECT_FALSE(fs::exists(*work_ / "photo"));
}

TEST_F(UsbThumbnailTest, ALinkThatBreaksMidReadLeavesNothingAndKeepsThePlaceholder) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> settings;
    const char* name;
    int status_after;  // the device's, after the failed load
  } cases[] = {
      {"cut while decoding a whole photo",
       {{"cut_read_after", "200000"}, {"fault_match", "\"DCIM/100APPLE/IMG_0002\""}},
       kPlain,
       POD_STATUS_GONE},
      {"cut inside an EXIF thumbnail",
       {{"cut_read_after", "3000"}, {"fault_match", "\"DCIM/100APPLE/IMG_0001\""}},
       kThumbnailed,
       POD_STATUS_GONE},
      {"a read that fails",
       {{"fail_read_after", "200000"}, {"fault_match", "\"DCIM/100APPLE/IMG_0002\""}},
       kPlain,
       POD_STATUS_READY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.settings);
    EXPECT_EQ(Load(c.name).outcome, LoadOutcome::kFailed);
    EXPECT_EQ(Status(), c.status_after);
    EXPECT_TRUE(Kept().empty());
    EXPECT_FALSE(fs::exists(*work_ / "photo"));
    // The next picture: made when the link is still there, else failed at once.
    const LoadOutcome next = Load(kHeic).outcome;
    EXPECT_EQ(next, c.status_after == POD_STATUS_READY ? LoadOutcome::kMade : LoadOutcome::kFailed);
    EXPECT_EQ(Kept().size(), next == LoadOutcome::kMade ? 1u : 0u);
  }
}

}  // namespace
