// SPDX-License-Identifier: GPL-3.0-or-later
// The disk cache: thumbnails found again by a later start, keyed by path,
// size and date, named by hash inside their folder, under a size cap with
// the longest unused going first.
#include "core/pictures/thumbnail_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "lib/device_fixture.h"
#include "picture_fixtures.h"

namespace {

namespace fs = std::filesystem;
using device_test::TempFolder;
using pictures::PictureKey;
using pictures::RgbImage;
using pictures::ThumbnailCache;

// Each test gets a TempFolder of its own, derives the cache folder from it with FolderOf, stores
// pictures under PictureKeys and then judges the cache both by what Load returns and by the files
// found on disk. Where persistence matters, a second ThumbnailCache is built on the same folder,
// so it can know only what the first one left there. Thumbnail supplies small pictures that differ
// by seed, and IsHashName checks the form of the file names. The last test shares one cache
// between two threads.
bool IsHashName(const std::string& name) {
  // 36 is 32 hash digits plus the 4 characters of ".jpg". The length is checked first because
  // substr(32) throws on a shorter name. The search must stop at index 32, the dot, so an
  // upper-case digit or a slash earlier in the name fails.
  return name.size() == 36 && name.substr(32) == ".jpg" &&
         name.find_first_not_of("0123456789abcdef") == 32;
}

// A thumbnail whose JPEG is a few kilobytes, as a photo's is.
RgbImage Thumbnail(uint32_t seed) { return picture_test::Banded(100, 75, 50, seed); }

TEST(ThumbnailCacheTest, ALaterStartFindsWhatWasStored) {
  TempFolder working;
  const std::string folder = ThumbnailCache::FolderOf(working.path());
  EXPECT_EQ(folder, working / "thumbnails");
  const PictureKey key{"DCIM/100APPLE/IMG_0001.JPG", 3000000, "2024-05-01 10:00:00"};
  // The storing cache is a temporary, gone at the end of this statement, so the one built next
  // cannot answer from its memory.
  ASSERT_TRUE(ThumbnailCache(folder).Store(key, picture_test::Banded(100, 75)));

  ThumbnailCache later(folder);
  RgbImage found;
  ASSERT_TRUE(later.Load(key, &found));
  EXPECT_EQ(found.width, 100);
  EXPECT_EQ(found.height, 75);
  EXPECT_EQ(picture_test::SideOf(found, picture_test::kRed), picture_test::Side::kTop);
  EXPECT_EQ(later.files(), 1u);

  // Another size, date or path is another picture.
  for (const PictureKey& other : {PictureKey{key.path, key.size + 1, key.date},
                                  PictureKey{key.path, key.size, "2024-05-01 10:00:01"},
                                  PictureKey{"DCIM/100APPLE/IMG_0002.JPG", key.size, key.date}}) {
    EXPECT_FALSE(later.Load(other, &found)) << other.path << " " << other.size << " " << other.date;
  }
}

TEST(ThumbnailCacheTest, NamesFromTheDeviceNeverLeaveTheFolder) {
  TempFolder working;
  ThumbnailCache cache(ThumbnailCache::FolderOf(working.path()));
  const std::vector<std::string> paths = {"../../../escape.jpg",
                                          "/etc/passwd",
                                          "",
                                          "..",
                                          ".",
                                          "a\\..\\..\\b.jpg",
                                          "DCIM/../../../thumbnails/../x.jpg",
                                          std::string("nul\0.jpg", 8)};
  // The paths differ while size and date stay the same, so the path alone must separate the keys.
  // The NUL path is built with its length, 8, since a plain literal would end at "nul".
  for (const std::string& path : paths) ASSERT_TRUE(cache.Store({path, 1, ""}, Thumbnail(1)));
  EXPECT_EQ(working.List(""), std::vector<std::string>{"thumbnails"});
  const std::vector<std::string> names = working.List("thumbnails");
  // As many files as paths means that no two of them, the empty one included, fell on the same
  // name.
  EXPECT_EQ(names.size(), paths.size());
  for (const std::string& name : names) EXPECT_TRUE(IsHashName(name)) << name;
}

TEST(ThumbnailCacheTest, KeepsUnderItsCapDroppingTheLongestUnusedFirst) {
  TempFolder working;
  const std::string folder = ThumbnailCache::FolderOf(working.path());
  // The cap is measured from a real encoding instead of a fixed number, so it follows the encoder.
  // Other seeds may compress to slightly different sizes, so the cap holds about ten thumbnails,
  // not exactly ten.
  const uint64_t one = picture_test::Jpeg(Thumbnail(0), 85).size();
  const uint64_t cap = one * 10;
  ThumbnailCache cache(folder, cap);
  for (uint32_t i = 0; i < 10; ++i) {
    ASSERT_TRUE(cache.Store({"IMG_" + std::to_string(i), 1, ""}, Thumbnail(i)));
  }
  RgbImage found;
  // A Load counts as a use. Without it IMG_0 would be the oldest entry and the first to go; with
  // it that place falls to IMG_1, which is what the checks below rely on.
  ASSERT_TRUE(cache.Load({"IMG_0", 1, ""}, &found));  // used again: it stays
  // Fourteen thumbnails have now been stored against room for about ten, so roughly four must go,
  // starting with IMG_1. How many exactly depends on their sizes, so only the clear cases are
  // checked.
  for (uint32_t i = 10; i < 14; ++i) {
    ASSERT_TRUE(cache.Store({"IMG_" + std::to_string(i), 1, ""}, Thumbnail(i)));
  }
  EXPECT_LE(cache.bytes(), cap);
  EXPECT_TRUE(cache.Load({"IMG_0", 1, ""}, &found));
  EXPECT_FALSE(cache.Load({"IMG_1", 1, ""}, &found));
  EXPECT_TRUE(cache.Load({"IMG_13", 1, ""}, &found));

  // What a later start counts is what is on disk.
  uint64_t on_disk = 0;
  for (const auto& entry : fs::directory_iterator(folder)) on_disk += entry.file_size();
  EXPECT_EQ(ThumbnailCache(folder, cap).bytes(), on_disk);
  // The running total, kept through stores and removals, must agree with the disk just as a fresh
  // count does; a drift would make the cap wrong.
  EXPECT_EQ(cache.bytes(), on_disk);
}

TEST(ThumbnailCacheTest, DamagedFilesAndLeftoversGoOthersStay) {
  TempFolder working;
  const std::string folder = ThumbnailCache::FolderOf(working.path());
  const PictureKey key{"IMG_0001.JPG", 10, "d"};
  ASSERT_TRUE(ThumbnailCache(folder).Store(key, Thumbnail(1)));
  const std::string name = ThumbnailCache::FileNameOf(key);
  // This overwrites the stored file under its own name, so the key still leads to a file but its
  // content no longer decodes.
  working.Write("thumbnails/" + name, "not a JPEG");
  working.Write("thumbnails/.part-" + name, "half written");
  working.Write("thumbnails/notes.txt", "not ours");

  ThumbnailCache later(folder);
  RgbImage found;
  EXPECT_FALSE(later.Load(key, &found));
  // By now both the damaged file and the partial one must be gone. A file whose name is not of the
  // cache's making has to survive.
  EXPECT_EQ(working.List("thumbnails"), std::vector<std::string>{"notes.txt"});
}

TEST(ThumbnailCacheTest, StoresThumbnailsOnly) {
  TempFolder working;
  ThumbnailCache cache(ThumbnailCache::FolderOf(working.path()));
  // 101 is one pixel over the default side of 100, so this tests the exact limit; an image without
  // pixels is refused as well.
  EXPECT_FALSE(cache.Store({"photo.jpg", 1, ""}, picture_test::Banded(101, 75)));
  EXPECT_FALSE(cache.Store({"photo.jpg", 1, ""}, RgbImage()));
  EXPECT_EQ(cache.files(), 0u);
}

TEST(ThumbnailCacheTest, ADenseScreensCacheKeepsItsLargerThumbnails) {
  TempFolder working;
  // The third argument raises the longest side from 100 to 200, so the limit tested below moves to
  // 201.
  ThumbnailCache cache(ThumbnailCache::FolderOf(working.path()) + "@2x",
                       ThumbnailCache::kDefaultCapBytes, 200);
  EXPECT_EQ(cache.side(), 200);
  ASSERT_TRUE(cache.Store({"photo.jpg", 1, ""}, picture_test::Banded(200, 150)));
  EXPECT_FALSE(cache.Store({"large.jpg", 1, ""}, picture_test::Banded(201, 150)));
  RgbImage found;
  ASSERT_TRUE(cache.Load({"photo.jpg", 1, ""}, &found));
  EXPECT_EQ(found.width, 200);
  EXPECT_EQ(found.height, 150);
}

TEST(ThumbnailCacheTest, TwoLoadersShareOneCache) {
  TempFolder working;
  ThumbnailCache cache(ThumbnailCache::FolderOf(working.path()));
  // Both threads run this on the same cache, captured by reference, so they must be joined before
  // it goes out of scope. Each run has its own RgbImage, and the category prefix keeps the keys
  // apart: "photo/7" and "camera-roll/7" are two entries.
  auto loader = [&cache](const std::string& category) {
    RgbImage found;
    for (int i = 0; i < 50; ++i) {
      const PictureKey key{category + std::to_string(i), 1, ""};
      EXPECT_TRUE(cache.Store(key, Thumbnail(static_cast<uint32_t>(i))));
      EXPECT_TRUE(cache.Load(key, &found));
    }
  };
  std::thread camera_roll(loader, "camera-roll/");
  std::thread photos(loader, "photo/");
  camera_roll.join();
  photos.join();
  // 2 threads times 50 keys gives 100. A lost update would show in this count, a lost or doubled
  // file in the listing below.
  EXPECT_EQ(cache.files(), 100u);
  EXPECT_EQ(working.List("thumbnails").size(), 100u);
}

}  // namespace
