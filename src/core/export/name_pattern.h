// SPDX-License-Identifier: GPL-3.0-or-later
// Folders and names made from an item's fields by the user's patterns:
// "{artist}/{album}" and "{track:02} {title}" for songs and the other
// music-like categories, "{year}/{month}" for pictures. A field the item
// lacks gets a readable stand-in; every folder is one safe name.
#ifndef GLIDEPATH_CORE_EXPORT_NAME_PATTERN_H
#define GLIDEPATH_CORE_EXPORT_NAME_PATTERN_H

#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

#include "core/export/export_request.h"

namespace name_pattern {

/// Which patterns a category takes.
enum class PatternKind {
  kNone,     // books, playlists, voice memos: named as before
  kMusic,    // music, movies, TV shows, podcasts, audiobooks, ringtones
  kPicture,  // camera roll and photos: a folder pattern from the date
};

PatternKind KindOf(int32_t category);

/// The patterns of the options; an empty one is off.
struct NamePatterns {
  wxString music_folder;
  wxString music_name;
  wxString picture_folder;
};

/// "" for a pattern that can be used, else what is wrong with it (translated).
wxString Problem(const wxString& pattern, PatternKind kind);

/// The folders, outermost first, the folder pattern puts an item in below the
/// export folder: UTF-8, each one plain name. Empty without a pattern.
std::vector<std::string> Folders(const NamePatterns& patterns, PatternKind kind,
                                 const ExportItemInfo& item);

/// The title an item's file is named after: what the name pattern makes of
/// it, or its own title without one.
wxString Title(const NamePatterns& patterns, PatternKind kind, const ExportItemInfo& item);

/// The example item the Options dialog shows the patterns on.
ExportItemInfo SampleItem(PatternKind kind);

/// What the patterns make of the example item: "folder/…/name.ext", or the
/// problem of the first pattern that has one.
wxString Preview(const wxString& folder_pattern, const wxString& name_pattern, PatternKind kind);

}  // namespace name_pattern

#endif
