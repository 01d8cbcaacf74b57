// SPDX-License-Identifier: GPL-3.0-or-later
// Export requests gathered from a device's catalogues: whole categories, one
// book collection, one playlist. Each reader appends to the list it is given,
// in catalogue order; a key that is missing reads as an empty text.
#ifndef GLIDEPATH_CORE_EXPORT_EXPORT_READER_H
#define GLIDEPATH_CORE_EXPORT_EXPORT_READER_H

#include <plist/plist.h>
#include <wx/string.h>

#include <vector>

#include "core/export/export_request.h"

namespace export_reader {

/// A category dictionary of Music, Movies, TV Shows, Podcasts, Audiobooks or
/// Ringtones: files named by "title".
void GetExportList(ExportItemList& list, plist_t catalogue);
/// The Voice Memos dictionary: files named as the list shows them.
void GetVoiceMemoExportList(ExportItemList& list, plist_t catalogue);
/// The Books root array, every collection in turn.
void GetBookExportList(ExportItemList& list, plist_t catalogue);
/// One book collection dictionary.
void GetSubBookExportList(ExportItemList& list, plist_t catalogue);
/// The Playlists root array: an item once per playlist that holds it.
void GetPlaylistExportList(ExportItemList& list, plist_t catalogue);
/// One playlist dictionary.
void GetSubPlaylistExportList(ExportItemList& list, plist_t catalogue);
/// The Camera Roll or Photos dictionary: files named after their own names.
void GetPictureExportList(ExportItemList& list, plist_t catalogue);

/// The names of the book collections or playlists of the Books or Playlists
/// array that `catalogue` is or belongs to, in catalogue order.
std::vector<wxString> GroupNames(plist_t catalogue);

/// Fills in the fields of items gathered from list rows, which carry only
/// what the list shows, from the catalogue (a category dictionary, or the
/// Books or Playlists array) the rows were read from; found by path.
void AddCatalogFields(ExportItemList& list, plist_t catalogue);

/// A camera roll item's motion clip, edit and cloud state; empty for others.
PictureParts ReadPictureParts(plist_t item);

/// A voice memo's name as the list shows it: "name", else "title".
wxString VoiceMemoTitle(plist_t item);
/// A picture's title: its file name without folder and last extension
/// ("\" counts as a separator); a name whose only dot leads stays whole.
wxString PictureTitle(const wxString& path);

}  // namespace export_reader

#endif
