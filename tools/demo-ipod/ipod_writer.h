// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a player in disk mode into a folder with libgpod's own database
// writer: the folder layout, SysInfo, the music files and the iTunesDB. A
// build tool and a test fixture writer, never part of the program.
#ifndef GLIDEPATH_TOOLS_IPOD_WRITER_H
#define GLIDEPATH_TOOLS_IPOD_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

namespace demo_ipod {

/// What the file holds: a few silent MPEG audio frames (with ID3 tags or
/// none), a small MPEG-4 audio file, or a stand-in for a video or a memo.
enum class FileKind { kMp3, kM4a, kStandIn };

struct PlayerTrack {
  /// Under iPod_Control/Music, e.g. "F00/GPAA.mp3".
  std::string file;
  FileKind kind = FileKind::kMp3;
  /// Whether the file carries its own tags (title, artist, album, genre).
  bool file_tags = true;
  /// What the database says.
  std::string title, artist, album_artist, album, genre, composer;
  uint32_t track = 0, disc = 0, year = 0, rating = 0, play_count = 0;
  uint32_t media_type = 1;  // libgpod's ITDB_MEDIATYPE_* bits
  int64_t added = 0;        // Unix time
  uint32_t length_ms = 0;
  /// The size the database gives when the file is not written.
  uint32_t size = 0;
};

struct PlayerPlaylist {
  std::string name;
  std::vector<size_t> tracks;  // indexes into the track list
  /// A smart playlist of the tracks rated at least `min_rating` (0 to 100);
  /// its members are computed and stored by libgpod.
  bool smart = false;
  uint32_t min_rating = 0;
};

struct PlayerContent {
  std::string name = "Demo iPod";
  /// A model number libgpod knows, as SysInfo spells it; "MB029" is an iPod classic.
  std::string model = "MB029";
  std::string serial = "8K1234DEMO9";
  std::vector<PlayerTrack> tracks;
  std::vector<PlayerPlaylist> playlists;
  /// Without them the database alone is written (a large benchmark player).
  bool write_files = true;
};

/// The demo player: songs with and without their own tags, non-ASCII names,
/// a podcast, an audiobook, a video, a music video, a voice memo, two
/// playlists and a smart playlist.
PlayerContent DemoPlayer();

/// A player of `songs` songs in the database only, with artists, albums,
/// genres and twenty playlists, as a full iPod classic of 160 GB holds.
PlayerContent LargePlayer(size_t songs);

/// Writes `content` into `folder` (made when missing); false with `error`.
bool WritePlayer(const std::string& folder, const PlayerContent& content, std::string* error);

/// A silent MPEG-1 Layer III file of about `length_ms`, without tags.
bool WriteSilentMp3(const std::string& path, uint32_t length_ms);

}  // namespace demo_ipod

#endif
