// SPDX-License-Identifier: GPL-3.0-or-later
// A loader on a folder device, through the device library's copy (a
// download deleted once its thumbnail is made) and through ranged reads:
// what each item becomes, what is read, what stays on disk, and a new
// generation abandoning a download.
#include "core/pictures/thumbnail_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/device_fixture.h"
#include "picture_fixtures.h"

namespace {

namespace fs = std::filesystem;
using device_test::FolderDevice;
using device_test::TempFolder;
using picture_test::Exif;
using pictures::LoadOutcome;
using pictures::LoadResult;
using pictures::ThumbnailCache;
using pictures::ThumbnailLoader;

// A phone's pictures folder with one item of every sort.
class LoaderTest : public testing::Test {
 protected:
  static constexpr const char* kFolder = "DCIM/100APPLE/";

  LoaderTest() : device_(media_.path()) {
    const std::string photo = picture_test::Jpeg(picture_test::Banded(1600, 1200, 60), 92);
    Put("IMG_0001.JPG",
        picture_test::WithExif(photo, Exif{6, picture_test::Jpeg(picture_test::Banded(160, 120))}));
    Put("IMG_0002.jpeg", picture_test::Jpeg(picture_test::Banded(320, 240)));
    Put("IMG_0003.HEIC",
        picture_test::ReadBytes(std::string(GLIDEPATH_PICTURE_FIXTURES) + "/thumbnailed.heic"));
    Put("IMG_0004.PnG", picture_test::Png(picture_test::Banded(320, 240)));
    Put("IMG_0005.MOV", "a video that must never be read");
    Put("IMG_0006.AAE", "<plist/>");
    Put("IMG_0007.JPG", "damaged: not a JPEG at all");
    Put("IMG_0008.webp", picture_test::Webp(picture_test::Banded(320, 240)));
  }

  void Put(const std::string& name, const std::string& bytes) {
    media_.Write(kFolder + name, bytes);
  }
  uint64_t SizeOf(const std::string& name) const {
    return fs::file_size(media_ / (kFolder + name));
  }

  // Downloads through the device library's copy, as on a device without
  // ranged reads; counts the copies.
  pictures::DeviceFileAccess Download() {
    pictures::DeviceFileAccess access;
    access.download = [this](const std::string& path, const std::string& local) {
      ++copies_;
      return device_->ExportFile(device_.get(), path.c_str(), local.c_str(),
                                 &pictures::StopAwareProgress) == 0;
    };
    return access;
  }

  // Ranged reads of the device's files, counted.
  pictures::DeviceFileAccess Ranged() {
    pictures::DeviceFileAccess access;
    access.read = [this](const std::string& path, uint64_t offset, uint32_t length, uint8_t* buffer,
                         uint32_t* got) {
      ++reads_;
      return pictures::LocalFileRead(media_ / path)(offset, length, buffer, got);
    };
    return access;
  }

  LoadResult Load(ThumbnailLoader& loader, const std::string& name,
                  const pictures::StopCheck& stop = {}) {
    return loader.Load(kFolder + name, SizeOf(name), "2024-05-01 10:00", stop);
  }

  std::shared_ptr<ThumbnailCache> Cache() {
    return std::make_shared<ThumbnailCache>(ThumbnailCache::FolderOf(working_.path()));
  }
  std::string DownloadFolder() const { return working_ / "photo"; }

  TempFolder media_;
  TempFolder working_;
  FolderDevice device_;
  int copies_ = 0;
  int reads_ = 0;
};

TEST_F(LoaderTest, EveryItemComesOutAsItsTypeAllows) {
  struct Case {
    const char* name;
    LoadOutcome outcome;
    bool portrait;  // EXIF orientation 6 turns the landscape photo upright
  };
  const Case cases[] = {
      {"IMG_0001.JPG", LoadOutcome::kMade, true},
      {"IMG_0002.jpeg", LoadOutcome::kMade, false},
      {"IMG_0003.HEIC", LoadOutcome::kMade, false},
      {"IMG_0004.PnG", LoadOutcome::kMade, false},
      {"IMG_0005.MOV", LoadOutcome::kVideo, false},
      {"IMG_0006.AAE", LoadOutcome::kUnsupported, false},
      {"IMG_0007.JPG", LoadOutcome::kFailed, false},
      {"IMG_0008.webp", LoadOutcome::kMade, false},
  };
  for (bool ranged : {false, true}) {
    ThumbnailLoader loader(ranged ? Ranged() : Download(), nullptr, DownloadFolder());
    for (const Case& c : cases) {
      const int copies = copies_;
      const int reads = reads_;
      const LoadResult result = Load(loader, c.name);
      EXPECT_EQ(result.outcome, c.outcome) << c.name << (ranged ? " ranged" : " downloaded");
      // A video is read by ranges for its first frame (this one has none and
      // keeps the video placeholder), never downloaded.
      const bool read = c.outcome == LoadOutcome::kMade || c.outcome == LoadOutcome::kFailed ||
                        (ranged && c.outcome == LoadOutcome::kVideo);
      EXPECT_EQ(copies_ + reads_ > copies + reads, read) << c.name;
      if (c.outcome == LoadOutcome::kMade) {
        EXPECT_EQ(result.thumbnail.width, c.portrait ? 75 : 100) << c.name;
        EXPECT_EQ(result.thumbnail.height, c.portrait ? 100 : 75) << c.name;
      }
    }
  }
}

TEST_F(LoaderTest, RangedReadsTakeLittleOfAPhotoWithAThumbnail) {
  ThumbnailLoader loader(Ranged(), nullptr, DownloadFolder());
  for (const char* name : {"IMG_0001.JPG", "IMG_0003.HEIC"}) {
    const LoadResult result = Load(loader, name);
    ASSERT_EQ(result.outcome, LoadOutcome::kMade) << name;
    EXPECT_LT(result.bytes_read, SizeOf(name) / 10) << name;
  }
  EXPECT_FALSE(fs::exists(DownloadFolder()));
}

TEST_F(LoaderTest, OnlyThumbnailsStayOnDisk) {
  ThumbnailLoader loader(Download(), Cache(), DownloadFolder());
  int made = 0;
  for (const std::string& name : media_.List(kFolder)) {
    made += Load(loader, name).outcome == LoadOutcome::kMade ? 1 : 0;
  }
  EXPECT_EQ(made, 5);
  EXPECT_EQ(copies_, 6);
  // The download folder exists and is empty; the cache holds one small
  // JPEG per thumbnail made.
  EXPECT_TRUE(working_.List("photo").empty());
  EXPECT_EQ(working_.List(""), (std::vector<std::string>{"photo", "thumbnails"}));
  const std::vector<std::string> kept = working_.List("thumbnails");
  EXPECT_EQ(kept.size(), 5u);
  for (const std::string& name : kept) {
    EXPECT_LT(fs::file_size(working_ / ("thumbnails/" + name)), 16u * 1024) << name;
  }
}

TEST_F(LoaderTest, ALaterStartTakesThumbnailsFromTheCache) {
  {
    ThumbnailLoader first(Ranged(), Cache(), DownloadFolder());
    ASSERT_EQ(Load(first, "IMG_0001.JPG").outcome, LoadOutcome::kMade);
  }
  const int reads = reads_;
  ThumbnailLoader later(Ranged(), Cache(), DownloadFolder());
  const LoadResult result = Load(later, "IMG_0001.JPG");
  EXPECT_EQ(result.outcome, LoadOutcome::kCached);
  EXPECT_EQ(result.thumbnail.width, 75);
  EXPECT_EQ(reads_, reads);
  // A photo replaced under the same name is read again.
  EXPECT_EQ(later
                .Load(std::string(kFolder) + "IMG_0001.JPG", SizeOf("IMG_0001.JPG"),
                      "2024-06-01 08:00", {})
                .outcome,
            LoadOutcome::kMade);
  EXPECT_GT(reads_, reads);
}

TEST_F(LoaderTest, ANewGenerationAbandonsADownload) {
  // Three of the copy's chunks; the generation changes after the first.
  std::string large(3 * (1u << 20), '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 31 % 253);
  Put("IMG_0100.PNG", large);
  int asked = 0;
  const pictures::StopCheck stop = [&asked] { return ++asked >= 2; };
  ThumbnailLoader loader(Download(), Cache(), DownloadFolder());
  EXPECT_EQ(Load(loader, "IMG_0100.PNG", stop).outcome, LoadOutcome::kStopped);
  // Asked before any work, by the copy after its first chunk (which ended
  // it: a finished copy asks after each of the three), and once at the end.
  EXPECT_EQ(asked, 3);
  EXPECT_TRUE(working_.List("photo").empty());
  EXPECT_TRUE(working_.List("thumbnails").empty());

  // Stopped before it began: nothing is copied.
  EXPECT_EQ(Load(loader, "IMG_0002.jpeg", [] { return true; }).outcome, LoadOutcome::kStopped);
  EXPECT_EQ(copies_, 1);
}

TEST_F(LoaderTest, DeviceNamesNeverNameLocalFiles) {
  std::vector<std::string> locals;
  pictures::DeviceFileAccess access;
  access.download = [&locals](const std::string&, const std::string& local) {
    locals.push_back(local);
    return false;
  };
  ThumbnailLoader loader(access, Cache(), DownloadFolder());
  for (const char* path :
       {"../../../x.jpg", "DCIM/100APPLE/..", "DCIM/100APPLE/.", "/etc/shadow.jpg",
        "DCIM\\..\\..\\y.jpg", ".jpg", "DCIM/100APPLE/IMG_0001.JPG"}) {
    EXPECT_NE(loader.Load(path, 10, "", {}).outcome, LoadOutcome::kMade) << path;
  }
  ASSERT_EQ(locals.size(), 4u);  // ".." , "." and ".jpg" have no picture type
  for (const std::string& local : locals) {
    EXPECT_EQ(fs::path(local).parent_path(), fs::path(DownloadFolder())) << local;
    EXPECT_EQ(fs::path(local).extension(), ".download") << local;
  }
  EXPECT_EQ(working_.List(""), (std::vector<std::string>{"photo", "thumbnails"}));
}

TEST_F(LoaderTest, LeftoversOfAnEarlierRunAreRemoved) {
  working_.Write("photo/0123456789abcdef0123456789abcdef.download", "a photo");
  working_.Write("photo/.glidepath-1-1.part", "half a photo, from long ago");
  working_.Write("photo/.glidepath-2-1.part", "a copy in progress");
  working_.Write("photo/notes.txt", "not ours");
  const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(2);
  fs::last_write_time(working_ / "photo/.glidepath-1-1.part", long_ago);
  ThumbnailLoader loader(Download(), nullptr, DownloadFolder());
  ASSERT_EQ(Load(loader, "IMG_0002.jpeg").outcome, LoadOutcome::kMade);
  EXPECT_EQ(working_.List("photo"), (std::vector<std::string>{".glidepath-2-1.part", "notes.txt"}));
}

}  // namespace
