#ifndef GLIDEPATH_WINDOW_DEVICE_CONTENT_VIEW_H
#define GLIDEPATH_WINDOW_DEVICE_CONTENT_VIEW_H

#include <wx/custombgwin.h>
#include <wx/dataview.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/splitter.h>

#include "core/category.h"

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

  /// Sets the tick column of every row; the status hint is worked out once
  /// at the end rather than once per row.
  void ZLCheckAll(wxDataViewListCtrl* list, int column, bool value);
  void ZLInverseChecked(wxDataViewListCtrl* list, int column);
  /// Whether the pointer is over the check box glyph of that cell.
  bool ZLHitTest(wxDataViewListCtrl* list, const wxDataViewItem& row, wxDataViewColumn* column);

  void SetupString();
  void ChangeLanguage();

  void BindFilterSelectionChangedEvent();
  void UnBindFilterSelectionChangedEvent();

  wxSplitterWindow* CreatePublicView();
  wxListView* CreateCameraRollIconView();
  wxDataViewListCtrl* CreateCameraRollListView();
  wxListView* CreatePhotoIconView();
  wxDataViewListCtrl* CreatePhotoListView();

 private:
  wxWindow* View(int view) const;
  wxDataViewListCtrl* CreatePictureListView(wxWindowID id);
  wxListView* CreatePictureIconView(wxWindowID id);
  void BindMenuCommands(wxWindow* window);
  void UpdateStatusHint(wxWindow* list);
  void TickOnSelection(wxDataViewListCtrl* list);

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
  wxListView* camera_roll_icon_view_ = nullptr;
  wxDataViewListCtrl* camera_roll_list_view_ = nullptr;
  wxListView* photo_icon_view_ = nullptr;
  wxDataViewListCtrl* photo_list_view_ = nullptr;
  wxBitmap* background_ = nullptr;
  wxDataViewListCtrl* genre_filter_list_ = nullptr;
  wxDataViewListCtrl* artist_filter_list_ = nullptr;
  wxDataViewListCtrl* album_filter_list_ = nullptr;
  wxDataViewListCtrl* public_list_view_ = nullptr;
  /// Set while a whole list is ticked at once, so per-row announcements do
  /// not each recount the ticked rows.
  bool batch_check_ = false;

  wxDECLARE_EVENT_TABLE();
};

#endif
