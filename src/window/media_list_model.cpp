// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/media_list_model.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/browse/status_hint.h"
#include "core/category.h"
#include "window/image_util.h"

namespace {

struct TextColumn {
  browse::Field field;
  int width;
  wxAlignment cells;
  const char* heading;
};

const TextColumn kPublicColumns[] = {
    {browse::Field::kTitle, 150, wxALIGN_LEFT, wxTRANSLATE("Title")},
    {browse::Field::kTime, 60, wxALIGN_CENTER, wxTRANSLATE("Time")},
    {browse::Field::kSizeText, 55, wxALIGN_CENTER, wxTRANSLATE("Size")},
    {browse::Field::kGenre, 80, wxALIGN_LEFT, wxTRANSLATE("Genres")},
    {browse::Field::kArtist, 100, wxALIGN_LEFT, wxTRANSLATE("Artists")},
    {browse::Field::kAlbum, 150, wxALIGN_LEFT, wxTRANSLATE("Albums")},
};

const TextColumn kPictureColumns[] = {
    {browse::Field::kTitle, 80, wxALIGN_CENTER, wxTRANSLATE("Title")},
    {browse::Field::kTime, 150, wxALIGN_CENTER, wxTRANSLATE("Time")},
    {browse::Field::kSizeText, 80, wxALIGN_CENTER, wxTRANSLATE("Size")},
};

// The columns after the tick and the type image.
std::pair<const TextColumn*, size_t> TextColumns(MediaListLayout layout) {
  if (layout == MediaListLayout::kPublic) return {kPublicColumns, std::size(kPublicColumns)};
  return {kPictureColumns, std::size(kPictureColumns)};
}

constexpr unsigned kTickColumn = 0;
constexpr unsigned kTypeColumn = 1;
constexpr unsigned kFirstTextColumn = 2;

// What a cell adds around its text, and a heading around its title (the
// sort arrow's room included).
constexpr int kCellPadding = 16;
constexpr int kHeadingPadding = 28;

// The widest texts a time or a size cell shows: sizes below 1024 of a unit
// with two decimals, times up to 99 hours. None for the other columns.
std::vector<wxString> WidestTexts(browse::Field field) {
  if (field == browse::Field::kSizeText) return {"1023.99KB", "1023.99MB", "1023.99GB"};
  if (field == browse::Field::kTime) return {"88:88:88"};
  return {};
}

const wxString& TickHeading() {
  static const wxString heading = wxString::FromUTF8("\xe2\x88\x9a");  // √, never translated
  return heading;
}

}  // namespace

MediaListModel::MediaListModel(MediaListLayout layout)
    : wxDataViewVirtualListModel(0), layout_(layout), type_images_(kCategoryPhotos + 1) {}

void MediaListModel::AppendColumns(wxDataViewCtrl* view, MediaListLayout layout) {
  view->AppendToggleColumn(TickHeading(), kTickColumn, wxDATAVIEW_CELL_ACTIVATABLE, 50,
                           wxALIGN_CENTER, wxDATAVIEW_COL_RESIZABLE);
  view->AppendBitmapColumn(wxEmptyString, kTypeColumn, wxDATAVIEW_CELL_INERT, 50, wxALIGN_CENTER,
                           wxDATAVIEW_COL_RESIZABLE);
  const auto [columns, count] = TextColumns(layout);
  for (size_t i = 0; i < count; ++i) {
    wxDataViewColumn* column =
        view->AppendTextColumn(wxEmptyString, kFirstTextColumn + i, wxDATAVIEW_CELL_INERT,
                               columns[i].width, columns[i].cells, wxDATAVIEW_COL_RESIZABLE);
    // Headings are centred even where the cells are not.
    column->SetAlignment(wxALIGN_CENTER);
    column->GetRenderer()->SetAlignment(columns[i].cells | wxALIGN_CENTER_VERTICAL);
  }
  SetupString(view, layout);
}

void MediaListModel::SetupString(wxDataViewCtrl* view, MediaListLayout layout) {
  if (wxDataViewColumn* column = view->GetColumn(kTypeColumn)) column->SetTitle(_("Type"));
  const auto [columns, count] = TextColumns(layout);
  for (size_t i = 0; i < count; ++i) {
    wxDataViewColumn* column = view->GetColumn(kFirstTextColumn + i);
    if (column == nullptr) continue;
    const wxString heading = wxGetTranslation(columns[i].heading);
    column->SetTitle(heading);
    // The time and the size are never cut: their column takes the widest
    // such text or its heading, whichever is wider, in this language's font.
    const std::vector<wxString> widest = WidestTexts(columns[i].field);
    if (widest.empty()) continue;
    int width = std::max(columns[i].width, view->GetTextExtent(heading).x + kHeadingPadding);
    for (const wxString& text : widest) {
      width = std::max(width, view->GetTextExtent(text).x + kCellPadding);
    }
    column->SetWidth(width);
  }
}

void MediaListModel::Fill(int32_t kind, plist_t catalogue) {
  list_.Fill(kind, catalogue);
  Rebuilt();
}

void MediaListModel::Clear() {
  list_.Clear();
  Rebuilt();
}

void MediaListModel::ShowAll() {
  list_.ShowAll();
  Rebuilt();
}

void MediaListModel::ShowFiltered(browse::Field field, const wxString& value) {
  list_.ShowFiltered(field, value);
  Rebuilt();
}

void MediaListModel::ShowSearched(const wxString& text) {
  list_.ShowSearched(text);
  Rebuilt();
}

void MediaListModel::SetChecked(unsigned row, bool value) {
  if (row < list_.size() && list_.SetTicked(row, value)) RowValueChanged(row, kTickColumn);
}

MediaListModel* MediaListModel::Of(wxDataViewCtrl* view) {
  return view != nullptr ? dynamic_cast<MediaListModel*>(view->GetModel()) : nullptr;
}

void MediaListModel::CheckAll(wxDataViewCtrl* view, bool value) {
  if (MediaListModel* model = Of(view)) {
    model->list_.TickAll(value);
    RepaintRows(view);
  }
}

void MediaListModel::InverseChecked(wxDataViewCtrl* view) {
  if (MediaListModel* model = Of(view)) {
    model->list_.InvertTicks();
    RepaintRows(view);
  }
}

wxString MediaListModel::StatusHint() const {
  return browse::StatusHint(static_cast<int>(list_.ticked_count()), list_.ticked_size());
}

void MediaListModel::GetValueByRow(wxVariant& value, unsigned row, unsigned column) const {
  // A row the view asks for while a reset is on its way gets empty cells of
  // the right types.
  const bool shown = row < list_.size();
  if (column == kTickColumn) {
    value = shown && list_.IsTicked(row);
    return;
  }
  if (column == kTypeColumn) {
    value << TypeImage(shown ? list_.Row(row).type : 0);
    return;
  }
  const auto [columns, count] = TextColumns(layout_);
  const unsigned text_column = column - kFirstTextColumn;
  value = shown && text_column < count ? list_.Cell(row, columns[text_column].field) : wxString();
}

bool MediaListModel::SetValueByRow(const wxVariant& value, unsigned row, unsigned column) {
  // Only the tick is the user's to change, through its check box.
  if (column != kTickColumn || row >= list_.size()) return false;
  list_.SetTicked(row, value.GetBool());
  return true;
}

void MediaListModel::Rebuilt() {
  // The view drops its rows, selection included, and asks again for those
  // it draws.
  Reset(static_cast<unsigned>(list_.size()));
}

void MediaListModel::CheckItems(wxDataViewCtrl* view, const wxDataViewItemArray& items) {
  MediaListModel* model = Of(view);
  if (model == nullptr) return;
  for (const wxDataViewItem& item : items) {
    const unsigned row = model->GetRow(item);
    if (row < model->list_.size()) model->list_.SetTicked(row, true);
  }
  RepaintRows(view);
}

void MediaListModel::RepaintRows(wxDataViewCtrl* view) {
  // The rows are drawn by GTK's own tree view, inside a window of its own
  // that the control's Refresh does not reach.
  gtk_widget_queue_draw(view->GtkGetTreeView());
}

const wxBitmap& MediaListModel::TypeImage(int32_t type) const {
  static const wxBitmap none;
  // A book collection or a playlist shows the picture of its group.
  const Category* category = FindCategory(type);
  if (category == nullptr) return none;
  wxBitmap& image = type_images_[type];
  if (!image.IsOk()) image = ImageUtil::GetBitmapResource(TreeImagePath(*category));
  return image;
}

FilterListModel::FilterListModel() : wxDataViewVirtualListModel(0) {}

void FilterListModel::AppendColumn(wxDataViewCtrl* view) {
  view->AppendTextColumn(wxEmptyString, 0, wxDATAVIEW_CELL_INERT, 150, wxALIGN_LEFT,
                         wxDATAVIEW_COL_RESIZABLE);
}

void FilterListModel::SetValues(std::vector<wxString> values) {
  values_ = std::move(values);
  Reset(static_cast<unsigned>(values_.size()));
}

void FilterListModel::GetValueByRow(wxVariant& value, unsigned row, unsigned) const {
  value = row < values_.size() ? values_[row] : wxString();
}

bool FilterListModel::SetValueByRow(const wxVariant&, unsigned, unsigned) { return false; }
