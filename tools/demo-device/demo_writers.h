// SPDX-License-Identifier: GPL-3.0-or-later
// Writers of the files a demo device holds: pictures, tagged audio stand-ins,
// book folders and the device's databases. Tests use them for fixtures too.
#ifndef GLIDEPATH_TOOLS_DEMO_WRITERS_H
#define GLIDEPATH_TOOLS_DEMO_WRITERS_H

#include <cstdint>
#include <string>
#include <vector>

namespace demo {

/// A picture's look: a gradient between two colours with a few shapes on it.
struct PictureStyle {
  uint32_t seed = 1;
};

bool WriteJpeg(const std::string& path, int width, int height, const PictureStyle& style);
bool WritePng(const std::string& path, int width, int height, const PictureStyle& style);

/// A small MPEG-4 audio file (no sound) with title, artist, album and genre
/// tags and the given length.
struct AudioTagValues {
  std::string title, artist, album, genre;
  uint32_t length_ms = 0;
};
bool WriteTaggedMp4(const std::string& path, const AudioTagValues& tags);

/// A stand-in media file of about `size` bytes.
bool WriteStandIn(const std::string& path, uint64_t size, uint32_t seed);

/// A well-formed EPUB book folder (mimetype, container, package, navigation
/// and one chapter).
bool WriteBookFolder(const std::string& folder, const std::string& title,
                     const std::string& author);

struct LibrarySong {
  std::string title, artist, album, genre;
  std::string folder;  // relative to the media area, e.g. iTunes_Control/Music/F01
  std::string file;
  int64_t media_type = 1;
  uint64_t size = 0;
  uint64_t length_ms = 0;
  uint32_t track = 0;  // 0: not known
  uint32_t year = 0;
  int64_t added = 0;  // Unix time; 0: not known
};
struct LibraryPlaylist {
  std::string name;
  std::vector<size_t> songs;  // indexes into the song list
};

/// The tables and columns of the media database that the reader probes for.
extern const char kMediaLibrarySchema[];
/// The optional columns that carry track numbers, years and dates added,
/// applied after kMediaLibrarySchema.
extern const char kMediaLibraryDetails[];

/// The media database with every table and column the reader probes for,
/// details included.
bool WriteMediaLibrary(const std::string& path, const std::vector<LibrarySong>& songs,
                       const std::vector<LibraryPlaylist>& playlists);

struct Recording {
  std::string file;   // name in Recordings/
  std::string label;  // "" for a memo without a name
  double seconds = 0;
  int64_t recorded = 0;  // Unix time; 0 leaves the date out
};
bool WriteRecordingsDatabase(const std::string& path, const std::vector<Recording>& recordings);

/// A picture the photo library knows: its folder and name in the media area
/// and when it was taken (Unix time).
struct LibraryPhoto {
  std::string folder, file;
  int64_t taken = 0;
};
bool WritePhotosDatabase(const std::string& path, const std::vector<LibraryPhoto>& photos);

/// The photo library as two generations of iOS lay it out: iOS 11 to 13
/// (ZGENERICASSET, albums joined through Z_26ASSETS) and iOS 14 on (ZASSET,
/// Z_28ASSETS, and more columns).
enum class PhotoSchema { kIos13, kIos16 };
struct LibraryAsset {
  std::string folder, file;
  int64_t taken = 0;  // Unix time
  int kind = 0;       // 0 photo, 1 video
  int subtype = 0;    // 2 Live Photo
  double duration = 0;
  bool favorite = false;
  bool hidden = false;
  bool trashed = false;
  uint64_t size = 0;  // 0: not given
};
struct LibraryAlbum {
  std::string name;
  std::vector<size_t> assets;  // indexes into the asset list, in the album's order
  int kind = 2;                // 2 the user's own album
};
bool WritePhotoLibrary(const std::string& path, PhotoSchema schema,
                       const std::vector<LibraryAsset>& assets,
                       const std::vector<LibraryAlbum>& albums);

/// Runs a program (no shell) and waits for it; false when it could not be
/// started or failed.
bool RunTool(const std::vector<std::string>& argv);

bool WriteTextFile(const std::string& path, const std::string& text);
bool MakeFolders(const std::string& path);

}  // namespace demo

#endif
