#ifndef GLIDEPATH_CORE_BROWSE_BROWSE_KIND_H
#define GLIDEPATH_CORE_BROWSE_BROWSE_KIND_H

#include <cstdint>

namespace browse {

/// Category codes of list rows: the navigation tree's node kinds, from which
/// the rows were filled.
enum Kind : int32_t {
  kMusic = 1,
  kMovies = 2,
  kTvShows = 3,
  kPodcasts = 4,
  kAudiobooks = 5,
  kBooks = 6,
  kBookCollection = 7,
  kRingtones = 8,
  kPlaylists = 9,
  kPlaylist = 10,
  kVoiceMemos = 11,
  kCameraRoll = 12,
  kPhotos = 13,
};

}  // namespace browse

#endif
