// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_CORE_BROWSE_MEDIA_LIST_H
#define GLIDEPATH_CORE_BROWSE_MEDIA_LIST_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <plist/plist.h>
#include <wx/string.h>

#include "core/browse/media_rows.h"

namespace browse {

/// What travels with a row besides its cells: what an export of the row
/// needs. Texts are UTF-8 as the device wrote them.
struct PublicListViewData {
  int32_t type = 0;
  uint64_t size = 0;
  std::string path;
  std::string catalog;
};

/// What a media list shows: the rows saved from its last fill (the copy that
/// filters and the search rebuild the list from), the part of them the last
/// filter or search left, and the ticks of the rows shown. Row numbers of the
/// operations below count the shown rows.
///
/// The copy is taken right after a fill, when nothing is ticked yet, so a
/// rebuilt list starts unticked: ticks do not survive a filter or a search.
class MediaList {
 public:
  /// The first value of every filter list; choosing it shows every row.
  static constexpr std::string_view kAllValue = "(All)";

  /// Replaces the rows by those of the catalogue of a node of `kind` and
  /// shows them all, unticked.
  void Fill(int32_t kind, plist_t catalogue);
  void Clear();

  size_t size() const { return shown_.size(); }
  const MediaRows& copy() const { return copy_; }
  const MediaRow& Row(size_t row) const { return copy_[shown_[row]]; }
  std::string_view Text(size_t row, Field field) const { return copy_.Text(shown_[row], field); }
  wxString Cell(size_t row, Field field) const { return copy_.Cell(shown_[row], field); }

  bool IsTicked(size_t row) const { return ticked_[row] != 0; }
  /// Whether the tick changed.
  bool SetTicked(size_t row, bool value);
  void TickAll(bool value);
  void InvertTicks();
  /// Kept up to date by every tick operation, so asking is free.
  size_t ticked_count() const { return ticked_count_; }
  uint64_t ticked_size() const { return ticked_size_; }
  /// The row data of a shown row.
  PublicListViewData Data(size_t row) const;
  /// The row data of the ticked rows, in the order shown.
  std::vector<PublicListViewData> TickedData() const;

  /// The rows of the filter list of a tag field: kAllValue, then every
  /// distinct text of the copy in order of first appearance, compared
  /// case-sensitively as whole texts (an empty text once; a text spelled
  /// like kAllValue is that first row).
  std::vector<wxString> FilterValues(Field field) const;

  void ShowAll();
  /// Shows the rows of the copy whose `field` (genre, artist or album)
  /// equals `value` ignoring case; kAllValue shows every row.
  void ShowFiltered(Field field, const wxString& value);
  /// Shows the rows of the copy whose title, genre, artist or album holds
  /// `text` ignoring case; an empty text shows every row.
  void ShowSearched(const wxString& text);

  /// Whether a shown row holds exactly `text` (case-sensitive) in `field`.
  bool HasText(Field field, const wxString& text) const;

 private:
  void Show(std::vector<uint32_t> rows);

  MediaRows copy_;
  std::vector<uint32_t> shown_;
  std::vector<uint8_t> ticked_;
  size_t ticked_count_ = 0;
  uint64_t ticked_size_ = 0;
};

}  // namespace browse

#endif
