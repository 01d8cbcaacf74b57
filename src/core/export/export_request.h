// SPDX-License-Identifier: GPL-3.0-or-later
// An export request: the category it came from, the folder it goes to and
// the files to copy, in the order they are exported.
#ifndef GLIDEPATH_CORE_EXPORT_EXPORT_REQUEST_H
#define GLIDEPATH_CORE_EXPORT_EXPORT_REQUEST_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "core/category.h"
#include "core/export/item_fields.h"

/// Whether items of this category go into a sub-folder per book collection
/// or playlist, even one whose name is blank.
inline bool IsGroupedExport(int32_t type) {
  return type == kCategoryBooks || type == kCategoryOneBookCollection ||
         type == kCategoryPlaylists || type == kCategoryOnePlaylist;
}

/// What a camera roll item brings beside its own file.
struct PictureParts {
  /// A Live Photo's motion clip, exported beside the still.
  wxString motion;
  uint64_t motion_size = 0;
  /// The device's render of an edit.
  wxString edited;
  uint64_t edited_size = 0;
  /// Only in iCloud: nothing on the device to copy.
  bool cloud = false;
  /// Set for the export: the HEIC file is written as a JPEG file.
  bool to_jpeg = false;
};

/// One file to export.
struct ExportItemInfo {
  ExportItemInfo() = default;
  ExportItemInfo(wxString path, wxString catalog, wxString title, uint64_t size = 0,
                 std::string date = std::string(), ItemFields fields = {})
      : path(std::move(path)),
        catalog(std::move(catalog)),
        title(std::move(title)),
        size(size),
        date(std::move(date)),
        fields(std::move(fields)) {}

  /// The file's path on the device, as the catalogue gives it.
  wxString path;
  /// The book collection or playlist the item was taken from; empty otherwise.
  wxString catalog;
  /// The exported file is named after it.
  wxString title;
  /// Size and date from the catalogue where known (0 and ""): with the path
  /// they tell an item from one that later took its path.
  uint64_t size = 0;
  std::string date;
  /// For folder and name patterns and the file's date.
  ItemFields fields = {};
  /// The place of its book collection or playlist among the device's, from
  /// 0; -1 when not known.
  int32_t group = -1;
  PictureParts picture = {};
};

using ExportItemList = std::vector<ExportItemInfo>;

struct ExportCatalogInfo {
  /// Category code of the request.
  int32_t type = 0;
  /// Destination folder; filled just before the export starts.
  wxString folder;
  ExportItemList items;
  /// The names of all the device's book collections or playlists in
  /// catalogue order, when known: same-named ones get folders numbered by
  /// their place, whichever of them are exported.
  std::vector<wxString> groups;
  /// Camera roll items a whole-catalogue or album export left out.
  int left_out_hidden = 0;
  int left_out_trashed = 0;
};

#endif
