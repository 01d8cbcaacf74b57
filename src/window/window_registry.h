// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_WINDOW_WINDOW_REGISTRY_H
#define GLIDEPATH_WINDOW_WINDOW_REGISTRY_H

class DeviceContentView;
class DeviceInfoView;
class LeftPane;
class NoDeviceView;
class PictureGridView;
class RightPane;
class StatusBar;
class ToolBar;
class ZLTitleBar;
class wxButton;
class wxComboBox;
class wxDataViewCtrl;
class wxDataViewListCtrl;
class wxMenu;
class wxPanel;
class wxProgressDialog;
class wxSplitterWindow;
class wxTreeCtrl;
class wxWindow;

/// The main window's parts, each null until its window exists, through which
/// the windows reach one another. The application object is the registry; it
/// is declared here so that the windows need nothing of the application.
class WindowRegistry {
 public:
  virtual ~WindowRegistry() = default;

  /// The main window: parent of the program's dialogs, the window that Quit
  /// closes; null until it exists.
  virtual wxWindow* main_window() const = 0;
  /// Forgets every registered window; the main window calls it when it goes.
  virtual void ClearWindowRegistry();

  ToolBar* tool_bar_ = nullptr;
  ZLTitleBar* title_bar_ = nullptr;
  LeftPane* left_pane_ = nullptr;
  wxComboBox* device_combo_box_ = nullptr;
  wxButton* refresh_button_ = nullptr;
  wxTreeCtrl* navigation_tree_ = nullptr;
  RightPane* right_pane_ = nullptr;
  NoDeviceView* no_device_view_ = nullptr;
  DeviceInfoView* device_info_view_ = nullptr;
  DeviceContentView* device_content_view_ = nullptr;
  wxSplitterWindow* public_view_splitter_ = nullptr;
  wxPanel* filter_panel_ = nullptr;
  wxDataViewCtrl* genre_filter_list_ = nullptr;
  wxDataViewCtrl* artist_filter_list_ = nullptr;
  wxDataViewCtrl* album_filter_list_ = nullptr;
  wxDataViewCtrl* public_list_view_ = nullptr;
  wxDataViewCtrl* camera_roll_list_view_ = nullptr;
  PictureGridView* camera_roll_icon_view_ = nullptr;
  wxDataViewCtrl* photo_list_view_ = nullptr;
  PictureGridView* photo_icon_view_ = nullptr;
  StatusBar* status_bar_ = nullptr;
  wxProgressDialog* progress_dialog_ = nullptr;
  wxMenu* edit_menu_ = nullptr;
};

/// The registry of the running program: its application object.
WindowRegistry& GetWindowRegistry();

#endif
