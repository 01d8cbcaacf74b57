// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_WINDOW_LEFT_PANE_H
#define GLIDEPATH_WINDOW_LEFT_PANE_H

#include <cstdint>
#include <memory>

#include <plist/plist.h>
#include <wx/custombgwin.h>
#include <wx/panel.h>
#include <wx/treebase.h>

#include "core/category.h"
#include "core/pictures/picture_loader_pause.h"
#include "core/thread/handshake.h"
#include "core/thread/report_target.h"
#include "core/thread/worker_group.h"
#include "window/pairing_control.h"
#include "window/shown_place.h"

class DeviceWatcher;
struct PodDevice;
struct DeviceContext;
class PictureGridView;
namespace pictures {
class ThumbnailCache;
}

class wxButton;
class wxComboBox;
class wxDataViewCtrl;
class wxImageList;
class wxMenu;
class wxThreadEvent;
class wxTreeCtrl;
class wxTreeEvent;

/// Client data of every node of the navigation tree; its kind is a
/// CategoryCode. The catalogue is borrowed from the device record.
class NavigationTreeCtrlData : public wxTreeItemData {
 public:
  NavigationTreeCtrlData(uint32_t item_number, int32_t node_kind, plist_t node_catalogue)
      : number(item_number), kind(node_kind), catalogue(node_catalogue) {}

  uint32_t number;
  int32_t kind;
  plist_t catalogue;
};

/// User data of a node-menu command that exports one book collection or
/// playlist; the catalogue is borrowed from the device record.
class MenuItemData : public wxObject {
 public:
  explicit MenuItemData(plist_t item_catalogue) : catalogue(item_catalogue) {}

  plist_t catalogue;
};

/// The navigation pane: device selector, refresh button and category tree.
class LeftPane : public wxCustomBackgroundWindow<wxPanel> {
 public:
  LeftPane(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos,
           const wxSize& size);
  ~LeftPane() override;

  void SetupString();
  void ChangeLanguage();
  /// Labels the category nodes with their translated names and counts.
  void SetupTreeItem();
  /// Forgets the category nodes (after the tree was emptied).
  void ResetTreeItemId();

  /// Starts a detection of the connected devices.
  void ZLDetectDevice();
  /// The detection and the thumbnail loaders, for their owner's end and for
  /// tests.
  WorkerGroup& workers() { return workers_; }
  /// The thumbnail loaders wait while no thumbnail view is shown; the
  /// views call this after each change of what is shown.
  void UpdatePictureLoaderPause();
  /// An export of `device` started (`running`) or ended: the thumbnail
  /// loaders of the same device leave it the link meanwhile.
  void SetExportRunning(PodDevice* device, bool running);
  const pictures::PictureLoaderPause& picture_loader_pause() const { return *picture_pause_; }
  /// Asks a USB device that does not trust this computer to pair again.
  void ZLPairDeviceAgain();
  const PairingControl& pairing() const { return pairing_; }

  /// The watcher of plugged devices (none in tests unless they give one),
  /// which reports to report_link(); it outlives the pane.
  void set_device_watcher(DeviceWatcher* watcher) { device_watcher_ = watcher; }
  ReportLink report_link() const { return report_target_.link(); }

  void OnRefreshButtonClicked(wxCommandEvent& event);
  /// A device was plugged in or out: detects by itself, and shows the same
  /// device and node again afterwards.
  void OnDevicesChanged(wxThreadEvent& event);
  void OnDetectDeviceCompleted(wxThreadEvent& event);
  void OnPairingState(wxThreadEvent& event);
  void OnCancelPairing(wxCommandEvent& event);
  void OnSelectionComboBoxSelected(wxCommandEvent& event);
  void OnNavigationTreeCtrlChanged(wxTreeEvent& event);
  void OnNavigationTreeCtrlRightClick(wxTreeEvent& event);

  /// The one-command export menu of a node of `kind` (a category code other
  /// than the device's), whose command reaches the tool bar; null for any
  /// other kind. The caller deletes it.
  wxMenu* CreateNavigationPopupMenu(int kind, void* catalogue);

  /// Replace the rows of a public list (the content view's, or any view over
  /// a MediaListModel) by those of a node's catalogue, unticked; the list
  /// keeps a copy of them for the filters and the search. Nothing points
  /// into the catalogue afterwards.
  void FillWithMusicList(wxDataViewCtrl* list, void* catalogue);
  void FillWithMovieList(wxDataViewCtrl* list, void* catalogue);
  void FillWithTVShowList(wxDataViewCtrl* list, void* catalogue);
  void FillWithPodcastList(wxDataViewCtrl* list, void* catalogue);
  void FillWithAudiobookList(wxDataViewCtrl* list, void* catalogue);
  void FillWithRingtoneList(wxDataViewCtrl* list, void* catalogue);
  /// Every book of every collection, each row with its collection's name.
  void FillWithBookList(wxDataViewCtrl* list, void* catalogue);
  void FillWithSubBookList(wxDataViewCtrl* list, void* catalogue);
  /// Every song of every playlist, each row with its playlist's name.
  void FillWithPlaylistList(wxDataViewCtrl* list, void* catalogue);
  void FillWithSubPlaylistList(wxDataViewCtrl* list, void* catalogue);
  void FillWithVoiceMemoList(wxDataViewCtrl* list, void* catalogue);
  /// Replace the rows of a picture list by those of the Camera Roll or
  /// Photos catalogue, unticked.
  void FillWithCameraRollList(wxDataViewCtrl* list, void* catalogue);
  void FillWithPhotoList(wxDataViewCtrl* list, void* catalogue);
  /// Replaces the items of a thumbnail view by placeholders, one per
  /// catalogue item.
  void FillWithPictureList(PictureGridView* view, void* catalogue);
  /// The first item at or after `start` whose load was not attempted; -1
  /// when none, or when `start` is negative or not below the item count.
  static long GetFirstInvisibleItem(PictureGridView* view, long start);
  /// Whether every item's load was attempted (also for no item at all).
  static bool IsAllPictureShow(PictureGridView* view);

  /// The thumbnail loaders' requests and results.
  void OnGetLoadCameraRollPictureInfo(wxThreadEvent& event);
  void OnUpdateCameraRollIconView(wxThreadEvent& event);
  void OnGetLoadPhotoPictureInfo(wxThreadEvent& event);
  void OnUpdatePhotoIconView(wxThreadEvent& event);

  /// The album (or Favourites) whose pictures the Camera Roll views show;
  /// null while they show the whole camera roll.
  plist_t shown_album() const { return shown_album_; }
  /// The name an album's export folder takes: its own, or "Favourites" in
  /// the interface language.
  static wxString AlbumName(plist_t album);
  /// Shows the camera roll again as the options now say (hidden photos).
  void ZLApplyCameraRollOptions();

  /// Whether a row of `list` (a public or a filter list) holds exactly
  /// `text` in `column`, compared case-sensitively as whole texts.
  static bool HasItemInListView(const wxString& text, wxDataViewCtrl* list, int column);
  /// Fills a filter list with "(All)" and the distinct texts of a column of
  /// the public list's copy (5 genres, 6 artists, 7 albums) in order of
  /// first appearance.
  static void FillFilterListView(wxDataViewCtrl* filter_list, wxDataViewCtrl* public_list,
                                 int column);

 private:
  static void FillPublicList(wxDataViewCtrl* list, int32_t kind, void* catalogue);
  /// Shows a public category's rows and filter lists.
  void ShowPublicCategory(int32_t kind, plist_t catalogue);
  void EnableCommands(bool enable);
  /// Names the tree and its selected node for screen readers.
  void NameTree();
  /// Spaces the tree's rows alike, however tall each label's script is.
  void EvenTreeRows();
  void AppendCategoryNodes(const wxTreeItemId& root, const Category& category, plist_t catalogue);
  /// A detection nobody asked for; put off while one runs or something uses
  /// the records.
  void DetectUnasked();
  /// Ends the running thumbnail loaders, at once for those that wait.
  void StopPictureLoaders();
  /// Fills the list and the thumbnails of Camera Roll or Photos and starts
  /// its loader.
  void ShowPictureCategory(int32_t kind, const DeviceContext& device, plist_t catalogue);
  /// Appends the Favourites and album nodes below the Camera Roll node.
  void AppendAlbumNodes(const wxTreeItemId& node, plist_t catalogue);
  /// Shows the pictures of an album node, or of Camera Roll itself.
  void ShowCameraRollNode(plist_t catalogue);
  void AnswerPictureRequest(wxThreadEvent& event, int32_t kind);
  void TakePictureResult(wxThreadEvent& event, int32_t kind);

  wxComboBox* device_combo_box_ = nullptr;
  wxButton* refresh_button_ = nullptr;
  wxTreeCtrl* navigation_tree_ = nullptr;
  wxBitmap* background_ = nullptr;
  /// The category nodes in table order; an unset id means the device has no
  /// such category.
  wxTreeItemId tree_items_[kCategoryCount];
  /// The Favourites node, relabelled when the language changes.
  wxTreeItemId favourites_item_;
  /// What the Camera Roll views show: the device's whole camera roll, or one
  /// of its albums (borrowed, like the nodes' data).
  plist_t shown_camera_roll_ = nullptr;
  plist_t shown_album_ = nullptr;
  /// The thumbnails of the selected device, shared by its loaders and views.
  std::shared_ptr<pictures::ThumbnailCache> thumbnail_cache_;
  /// Holds every thumbnail loader of the pane; shared with them.
  std::shared_ptr<pictures::PictureLoaderPause> picture_pause_ =
      std::make_shared<pictures::PictureLoaderPause>();
  /// The device the thumbnail loaders read, and the one an export reads.
  PodDevice* loader_device_ = nullptr;
  PodDevice* export_device_ = nullptr;
  /// Where the detection and pairing workers report; closed before the
  /// pane's controls go.
  ReportTarget report_target_{this};
  /// Pairing with a device that waits for trust; its worker ends before the
  /// report target closes.
  PairingControl pairing_{this, report_target_.link(), kCancelPairingId,
                          [this] { DetectUnasked(); }};
  DeviceWatcher* device_watcher_ = nullptr;
  bool detecting_ = false;
  /// The devices changed during a detection: detect once more after it.
  bool detect_again_ = false;
  /// A node menu is open, whose command borrows a catalogue.
  bool menu_open_ = false;
  /// Shown again when the running (unasked) detection completes.
  ShownPlace restore_;
  /// The thumbnail loaders' roads to this pane, Camera Roll then Photos.
  HandshakeAttachment camera_roll_loader_{std::make_shared<Handshake>(), this};
  HandshakeAttachment photo_loader_{std::make_shared<Handshake>(), this};
  /// The detection and the thumbnail loaders. Last, so that they are stopped
  /// and have ended before anything they use here goes.
  WorkerGroup workers_{"navigation pane"};

  wxDECLARE_EVENT_TABLE();
};

#endif
