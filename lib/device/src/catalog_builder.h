// SPDX-License-Identifier: GPL-3.0-or-later
// Builds every catalogue of a device from its media database and its book,
// picture, ringtone and recording folders. The same builder serves folder and
// USB devices; what differs is behind DeviceFiles.
#ifndef GLIDEPATH_DEVICE_CATALOG_BUILDER_H
#define GLIDEPATH_DEVICE_CATALOG_BUILDER_H

#include <cstdint>
#include <string>

#include "catalog.h"
#include "media_source.h"
#include "sqlite_db.h"

namespace glidepath {

/// Where things live in the media area.
namespace media_paths {
constexpr const char* kMediaLibrary = "iTunes_Control/iTunes/MediaLibrary.sqlitedb";
constexpr const char* kMusicFolder = "iTunes_Control/Music";
constexpr const char* kRingtoneFolder = "iTunes_Control/Ringtones";
constexpr const char* kPhotosDatabase = "PhotoData/Photos.sqlite";
constexpr const char* kCameraFolder = "DCIM";
constexpr const char* kCloudPhotoFolder = "PhotoData/CPLAssets";
constexpr const char* kSyncedPhotoFolder = "PhotoData/Sync";
constexpr const char* kEditFolder = "PhotoData/Mutations";
constexpr const char* kRecordingFolder = "Recordings";
constexpr const char* kRecordingsDatabase = "Recordings/Recordings.db";
}  // namespace media_paths

class DeviceFiles {
 public:
  virtual ~DeviceFiles() = default;
  virtual MediaSource& source() = 0;
  /// Opens one of the device's databases read-only; false when it is absent
  /// or unreadable.
  virtual bool OpenDatabase(const std::string& device_path, SqliteDb* db) = 0;
  /// A local file holding the content of a device file, for tag reading, or
  /// "" when there is none; ReleaseLocal is called once it has been read.
  virtual std::string FetchLocal(const std::string& device_path) = 0;
  virtual void ReleaseLocal(const std::string& local_path) = 0;
};

Catalogs BuildCatalogs(DeviceFiles& files);

/// Fills in the entry's size and date where the listing did not.
bool StatIfNeeded(MediaSource& source, const std::string& path, SourceEntry* entry);

/// The parts of BuildCatalogs, for tests.
void ReadMediaLibrary(DeviceFiles& files, Catalogs* catalogs);
void ReadBooks(DeviceFiles& files, Catalogs* catalogs);
void ReadPictures(DeviceFiles& files, Catalogs* catalogs);
void ReadVoiceMemos(DeviceFiles& files, Catalogs* catalogs);
void ReadRingtones(DeviceFiles& files, Catalogs* catalogs);

/// Which list a media-database item belongs to, from its media-type bits, its
/// media kind and its file name's extension, in that order of trust.
enum class MediaClass { kMusic, kMovie, kTvShow, kPodcast, kAudiobook, kRingtone };
struct ClassifiedItem {
  MediaClass media_class;
  bool video;
};
ClassifiedItem ClassifyMediaItem(bool has_media_type, int64_t media_type, bool has_media_kind,
                                 int64_t media_kind, const std::string& file_name);

/// Seconds since 2001-01-01, the databases' clock, as Unix time; 0 (unknown)
/// for a value that cannot be a moment.
int64_t FromCoreDataTime(double seconds);

/// A length in seconds as milliseconds; 0 (unknown) for a value that cannot
/// be a length.
uint64_t SecondsToMilliseconds(double seconds);

}  // namespace glidepath

#endif
