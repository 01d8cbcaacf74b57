// SPDX-License-Identifier: GPL-3.0-or-later
// What a camera roll export copies beside or instead of each picture: a Live
// Photo's motion clip under the same name, the device's render of an edit,
// HEIC stills as JPEG files; and what it leaves out (items only in iCloud).
#ifndef GLIDEPATH_CORE_EXPORT_PICTURE_EXPORT_H
#define GLIDEPATH_CORE_EXPORT_PICTURE_EXPORT_H

#include <cstdint>

#include <wx/string.h>

#include "core/export/export_report.h"
#include "core/export/export_request.h"

namespace picture_export {

struct PictureOptions {
  /// A Live Photo's still without its motion clip.
  bool live_still = false;
  /// An EditedVersions value: original, edited or both.
  int32_t edited = 0;
  /// HEIC stills are written as JPEG files.
  bool convert_heic = false;
};

/// Whether a device file is a HEIC or HEIF picture, by its extension.
bool IsHeic(const wxString& path);

/// The files a picture request copies, in order: each still followed by its
/// motion clip and its edit as the options say. Items only in iCloud are
/// left out and counted in `report`, with the hidden and recently deleted
/// items the request left out. False, and `expanded` untouched, for a
/// request of any other category.
bool Expand(const ExportCatalogInfo& request, const PictureOptions& options,
            ExportCatalogInfo* expanded, ExportReport* report);

}  // namespace picture_export

#endif
