// SPDX-License-Identifier: GPL-3.0-or-later
// Titles and lengths from audio files' own tags.
#ifndef GLIDEPATH_DEVICE_AUDIO_TAGS_H
#define GLIDEPATH_DEVICE_AUDIO_TAGS_H

#include <cstdint>
#include <string>

namespace glidepath {

struct AudioTags {
  std::string title, artist, album, genre;
  uint64_t length_ms = 0;
};

/// Reads the tags of a local file; false when it holds none that can be read.
bool ReadAudioTags(const std::string& local_path, AudioTags* tags);

}  // namespace glidepath

#endif
