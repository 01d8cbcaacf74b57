// SPDX-License-Identifier: GPL-3.0-or-later
// The player's titles and tags written into an exported song, so that a
// music library shows what the player showed: title, artist, album artist,
// album, genre, track, disc and year. Only into the exported copy, never
// into the device's file.
#ifndef GLIDEPATH_CORE_EXPORT_EXPORT_TAGS_H
#define GLIDEPATH_CORE_EXPORT_EXPORT_TAGS_H

#include <string>

#include "core/export/export_request.h"

namespace export_tags {

/// Whether a file of this name takes tags: MP3 and MPEG-4 audio (AAC,
/// ALAC, audiobooks). Protected songs (.m4p, .aa) are copied untagged.
bool Taggable(const std::string& file_name);

enum class TagResult {
  kWritten,
  kUnreadable,  // not a file of its kind as far as TagLib can tell: left as it was
  kNotSaved,    // saving failed, perhaps half-way
};

/// Writes the item's values into `file` (named for TagLib by the extension
/// of `file_name`); values the catalogue lacks leave the file's own.
TagResult WriteTags(const std::string& file, const std::string& file_name,
                    const ExportItemInfo& item);

}  // namespace export_tags

#endif
