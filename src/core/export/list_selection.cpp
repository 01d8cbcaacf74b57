// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/export/list_selection.h"

namespace export_selection {

// Copies rows of a media list into export items, keeping the order shown. Ticks win in both modes;
// the modes differ only when nothing is ticked, where kTicked adds nothing and kTickedElseShown
// adds every row. FromList wraps this into a new request.
void AppendRows(ExportItemList& items, const browse::MediaList& list, Rows rows) {
  const bool ticked_only = rows == Rows::kTicked || list.ticked_count() > 0;
  for (size_t row = 0; row < list.size(); ++row) {
    if (ticked_only && !list.IsTicked(row)) continue;
    ExportItemInfo item;
    item.path = list.Cell(row, browse::Field::kPath);
    item.catalog = list.Cell(row, browse::Field::kCatalog);
    item.title = list.Cell(row, browse::Field::kTitle);
    item.size = list.Row(row).size;
    item.group = list.Row(row).group;
    items.push_back(std::move(item));
  }
}

ExportCatalogInfo FromList(const browse::MediaList& list, Rows rows) {
  ExportCatalogInfo request;
  // The first row shown sets the category, whether or not it is among the rows chosen.
  if (list.size() > 0) request.type = list.Row(0).type;
  AppendRows(request.items, list, rows);
  return request;
}

}  // namespace export_selection
