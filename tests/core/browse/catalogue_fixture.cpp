// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue_fixture.h"

namespace browse_test {

// Turns short song and picture descriptions into the property lists that the browse tests read.
// Songs become library items, items become a catalogue or a named group, and the writer's result
// is put in a handle that callers keep while they use nodes inside it. Texts goes the other way
// and collects the shown rows of a list as strings.
glidepath::MediaItem Item(const Song& song) {
  glidepath::MediaItem item;
  item.title = song.title;
  item.genre = song.genre;
  item.artist = song.artist;
  item.album = song.album;
  item.time_ms = song.time_ms;
  item.size = song.size;
  // The path depends on the title alone: "One" gives iTunes_Control/Music/F00/One.mp3, and two
  // songs with the same title share a path.
  item.path = "iTunes_Control/Music/F00/" + song.title + ".mp3";
  return item;
}

std::vector<glidepath::MediaItem> Items(const std::vector<Song>& songs) {
  std::vector<glidepath::MediaItem> items;
  for (const Song& song : songs) items.push_back(Item(song));
  return items;
}

glidepath::ItemGroup Group(const std::string& name, const std::vector<Song>& songs) {
  return glidepath::ItemGroup{name, Items(songs)};
}

PlistHandle Catalogue(const glidepath::Catalogs& catalogs, glidepath::Category category) {
  return PlistHandle(glidepath::CatalogToPlist(catalogs, category, 0, 0));
}

PlistHandle Music(const std::vector<Song>& songs) {
  glidepath::Catalogs catalogs;
  catalogs.music = Items(songs);
  return Catalogue(catalogs, glidepath::Category::kMusic);
}

PlistHandle Pictures(const std::vector<std::string>& paths, uint64_t size,
                     glidepath::Category category) {
  std::vector<glidepath::MediaItem> items;
  for (const std::string& path : paths) {
    glidepath::MediaItem item;
    item.path = path;
    item.size = size;
    item.date = "2024-05-01 10:00";
    items.push_back(item);
  }
  // Camera Roll pictures go into their own list and any other category falls to photos, so the
  // category passed has to be one of those two.
  glidepath::Catalogs catalogs;
  (category == glidepath::Category::kCameraRoll ? catalogs.camera_roll : catalogs.photos) = items;
  return Catalogue(catalogs, category);
}

std::vector<std::string> Texts(const browse::MediaList& list, browse::Field field) {
  std::vector<std::string> texts;
  for (size_t row = 0; row < list.size(); ++row) texts.emplace_back(list.Text(row, field));
  return texts;
}

}  // namespace browse_test
