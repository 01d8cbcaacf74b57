// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_WINDOW_DEVICE_CONTENT_VIEW_H
#define GLIDEPATH_WINDOW_DEVICE_CONTENT_VIEW_H

#include <wx/custombgwin.h>
#include <wx/dataview.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/splitter.h>

#include "core/category.h"

class MediaListModel;
class PictureGridView;
class FilterListModel;
namespace browse {
class MediaList;
}

/// Shows the contents of one category: the public list under its filter
/// lists, or the Camera Roll and Photos as lists or thumbnail grids, one at a
/// time (the ContentView values).
class DeviceContentView : public wxCustomBackgroundWindow<wxPanel> {
 public:
  DeviceContentView(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                    const wxSize& size);
  ~DeviceContentView() override;

  /// A ContentView; any other id hides all five.
  void ZLShowView(int view);
  bool ZLIsShown(int view) const;

  /// Sets the tick column of every row of a list over a MediaListModel; the
  /// status hint is worked out once at the end rather than once per row.
  void ZLCheckAll(wxDataViewCtrl* list, int column, bool value);
  void ZLInverseChecked(wxDataViewCtrl* list, int column);
  /// Whether the pointer is over the check box glyph of that cell.
  bool ZLHitTest(wxDataViewCtrl* list, const wxDataViewItem& row, wxDataViewColumn* column);

  /// The rows of the public list: what is shown, the copy of the last fill
  /// and the ticks. `public_list().TickedData()` is what an export of the
  /// ticked rows reads.
  const browse::MediaList& public_list() const;
  MediaListModel* public_list_model() const { return public_list_model_; }
  FilterListModel* filter_list_model(int filter_id) const;

  /// Shows the rows of the copy that the value chosen in the filter list of
  /// `filter_id` (genre, artist or album) selects.
  void FillPublicListViewAfterFilter(wxDataViewCtrl* list, const wxString& value, int filter_id);

  void SetupString();
  void ChangeLanguage();

  void BindFilterSelectionChangedEvent();
  void UnBindFilterSelectionChangedEvent();

  wxSplitterWindow* CreatePublicView();
  PictureGridView* CreateCameraRollIconView();
  wxDataViewCtrl* CreateCameraRollListView();
  PictureGridView* CreatePhotoIconView();
  wxDataViewCtrl* CreatePhotoListView();

 private:
  wxWindow* View(int view) const;
  wxDataViewCtrl* CreatePictureListView(wxWindowID id);
  PictureGridView* CreatePictureIconView(wxWindowID id);
  void BindMenuCommands(wxWindow* window);
  void UpdateStatusHint(wxWindow* list);
  void TickOnSelection(wxDataViewCtrl* list);

  void OnPublicColumnHeaderClicked(wxDataViewEvent& event);
  void OnPublicValueChanged(wxDataViewEvent& event);
  void OnPublicItemContextMenu(wxDataViewEvent& event);
  void OnPublicSelectionChanged(wxDataViewEvent& event);
  void OnFilterSelectionChanged(wxDataViewEvent& event);
  void OnPictureColumnHeaderClicked(wxDataViewEvent& event);
  void OnPictureSelectionChanged(wxDataViewEvent& event);
  void OnPictureValueChanged(wxDataViewEvent& event);
  void OnPictureItemContextMenu(wxDataViewEvent& event);
  void OnPictureIconItemSelected(wxListEvent& event);
  void OnPictureIconItemDeselected(wxListEvent& event);
  void OnPictureIconItemRightClick(wxListEvent& event);

  wxSplitterWindow* public_view_ = nullptr;
  PictureGridView* camera_roll_icon_view_ = nullptr;
  wxDataViewCtrl* camera_roll_list_view_ = nullptr;
  PictureGridView* photo_icon_view_ = nullptr;
  wxDataViewCtrl* photo_list_view_ = nullptr;
  wxBitmap* background_ = nullptr;
  wxDataViewCtrl* genre_filter_list_ = nullptr;
  wxDataViewCtrl* artist_filter_list_ = nullptr;
  wxDataViewCtrl* album_filter_list_ = nullptr;
  wxDataViewCtrl* public_list_view_ = nullptr;
  /// Owned by their views.
  MediaListModel* public_list_model_ = nullptr;
  FilterListModel* filter_models_[3] = {};

  wxDECLARE_EVENT_TABLE();
};

#endif
