#ifndef GLIDEPATH_APP_TRANSFER_APP_H
#define GLIDEPATH_APP_TRANSFER_APP_H

#include <wx/app.h>
#include <wx/arrstr.h>

class TransferFrame;
class ToolBar;
class ZLTitleBar;
class LeftPane;
class RightPane;
class NoDeviceView;
class DeviceInfoView;
class DeviceContentView;
class StatusBar;
class wxButton;
class wxComboBox;
class wxDataViewListCtrl;
class wxListCtrl;
class wxMenu;
class wxPanel;
class wxProgressDialog;
class wxSplitterWindow;
class wxTreeCtrl;

/// The application object; it puts the program together and holds the
/// registry of the main window's parts, each null until its window exists.
class TransferApp : public wxApp {
 public:
  bool OnInit() override;
  void OnInitCmdLine(wxCmdLineParser& parser) override;
  bool OnCmdLineParsed(wxCmdLineParser& parser) override;

  /// The product display title, also the main window's title.
  static wxString GetTitle();
  /// Start-up steps that need no window: archive and image handlers,
  /// options, shared state, skin description.
  static bool InitServices();

  /// Forgets every registered window; the main window calls it when it goes.
  void ClearWindowRegistry();

  TransferFrame* frame_ = nullptr;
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
  wxDataViewListCtrl* genre_filter_list_ = nullptr;
  wxDataViewListCtrl* artist_filter_list_ = nullptr;
  wxDataViewListCtrl* album_filter_list_ = nullptr;
  wxDataViewListCtrl* public_list_view_ = nullptr;
  wxDataViewListCtrl* camera_roll_list_view_ = nullptr;
  wxListCtrl* camera_roll_icon_view_ = nullptr;
  wxDataViewListCtrl* photo_list_view_ = nullptr;
  wxListCtrl* photo_icon_view_ = nullptr;
  StatusBar* status_bar_ = nullptr;
  wxProgressDialog* progress_dialog_ = nullptr;
  wxMenu* edit_menu_ = nullptr;

 private:
  wxArrayString device_folders_;
};

wxDECLARE_APP(TransferApp);

#endif
