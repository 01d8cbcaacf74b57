// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_TESTS_CORE_BROWSE_CATALOGUE_FIXTURE_H
#define GLIDEPATH_TESTS_CORE_BROWSE_CATALOGUE_FIXTURE_H

#include <cstdint>
#include <string>
#include <vector>

#include "catalog.h"
#include "core/browse/media_list.h"
#include "plist_values.h"

/// Small catalogues in the layout the device library hands over, made by the
/// library's own writer.
namespace browse_test {

using glidepath::PlistHandle;

struct Song {
  std::string title;
  std::string genre = {};
  std::string artist = {};
  std::string album = {};
  uint64_t time_ms = 0;
  uint64_t size = 0;
};

glidepath::MediaItem Item(const Song& song);
std::vector<glidepath::MediaItem> Items(const std::vector<Song>& songs);
/// A group (book collection or playlist) of these songs.
glidepath::ItemGroup Group(const std::string& name, const std::vector<Song>& songs);

PlistHandle Catalogue(const glidepath::Catalogs& catalogs, glidepath::Category category);
PlistHandle Music(const std::vector<Song>& songs);
/// A Camera Roll or Photos catalogue of pictures at these device paths,
/// each of `size` bytes.
PlistHandle Pictures(const std::vector<std::string>& paths, uint64_t size = 1000,
                     glidepath::Category category = glidepath::Category::kPhotos);

/// The texts of one field of the rows shown, in order.
std::vector<std::string> Texts(const browse::MediaList& list, browse::Field field);

}  // namespace browse_test

#endif
