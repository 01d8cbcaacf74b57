// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_WINDOW_MEDIA_LIST_MODEL_H
#define GLIDEPATH_WINDOW_MEDIA_LIST_MODEL_H

#include <cstdint>
#include <vector>

#include <plist/plist.h>
#include <wx/bitmap.h>
#include <wx/dataview.h>

#include "core/browse/media_list.h"

/// Columns of a media list: the public list (tick, Type, Title, Time, Size,
/// Genres, Artists, Albums) or a picture list (tick, Type, Title, Time, Size).
enum class MediaListLayout { kPublic, kPicture };

/// A `wxDataViewCtrl`'s rows over a `browse::MediaList`: the view asks for
/// the cells it draws, so filling, filtering or searching 50,000 rows costs
/// one pass over the rows and one reset of the view, and ticking them all
/// one pass and one repaint.
class MediaListModel : public wxDataViewVirtualListModel {
 public:
  explicit MediaListModel(MediaListLayout layout);

  /// Appends the layout's columns to `view`, every one with its width so
  /// that the view never measures rows.
  static void AppendColumns(wxDataViewCtrl* view, MediaListLayout layout);
  /// Applies the translated headings; the tick column keeps its "√".
  static void SetupString(wxDataViewCtrl* view, MediaListLayout layout);

  const browse::MediaList& list() const { return list_; }

  /// Shows the rows of the catalogue of a node of `kind`, unticked.
  void Fill(int32_t kind, plist_t catalogue);
  void Clear();
  void ShowAll();
  void ShowFiltered(browse::Field field, const wxString& value);
  void ShowSearched(const wxString& text);

  /// Sets one tick and announces it: the view raises its value-changed event.
  void SetChecked(unsigned row, bool value);
  /// The model `view` shows; null for a view of another model.
  static MediaListModel* Of(wxDataViewCtrl* view);
  /// Ticks or clears every row `view` shows in one pass and one repaint,
  /// announcing no row: the caller works the hint out once afterwards.
  static void CheckAll(wxDataViewCtrl* view, bool value);
  static void InverseChecked(wxDataViewCtrl* view);
  /// Ticks the given rows of `view` (a selection, however large) the same way.
  static void CheckItems(wxDataViewCtrl* view, const wxDataViewItemArray& items);
  /// The status line's text for the ticked rows.
  wxString StatusHint() const;

  void GetValueByRow(wxVariant& value, unsigned row, unsigned column) const override;
  bool SetValueByRow(const wxVariant& value, unsigned row, unsigned column) override;

 private:
  void Rebuilt();
  static void RepaintRows(wxDataViewCtrl* view);
  const wxBitmap& TypeImage(int32_t type) const;

  const MediaListLayout layout_;
  browse::MediaList list_;
  /// By category code, loaded the first time a row of that code is drawn.
  mutable std::vector<wxBitmap> type_images_;
};

/// The rows of a filter list: "(All)" and the distinct values of one column.
class FilterListModel : public wxDataViewVirtualListModel {
 public:
  FilterListModel();

  /// The one text column, headed by the content view.
  static void AppendColumn(wxDataViewCtrl* view);

  void SetValues(std::vector<wxString> values);
  const std::vector<wxString>& values() const { return values_; }

  void GetValueByRow(wxVariant& value, unsigned row, unsigned column) const override;
  bool SetValueByRow(const wxVariant& value, unsigned row, unsigned column) override;

 private:
  std::vector<wxString> values_;
};

#endif
