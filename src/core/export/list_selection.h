// SPDX-License-Identifier: GPL-3.0-or-later
// Export requests gathered from the rows a media list shows.
#ifndef GLIDEPATH_CORE_EXPORT_LIST_SELECTION_H
#define GLIDEPATH_CORE_EXPORT_LIST_SELECTION_H

#include "core/browse/media_list.h"
#include "core/export/export_request.h"

namespace export_selection {

enum class Rows {
  kTicked,           // the ticked rows only
  kTickedElseShown,  // the ticked rows, or every row shown when none is ticked
};

/// Appends the rows of `list` in the order shown: the device path, the
/// collection or playlist the row came from, and the title as the list shows
/// it (a voice memo's name, a picture's file name).
void AppendRows(ExportItemList& items, const browse::MediaList& list, Rows rows);

/// A request of the shown rows' category (that of the first row shown; 0
/// for an empty list) holding the chosen rows.
ExportCatalogInfo FromList(const browse::MediaList& list, Rows rows);

}  // namespace export_selection

#endif
