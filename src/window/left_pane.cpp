// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/left_pane.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

#include "core/app_data.h"
#include "core/device/device_messages.h"
#include "core/device/device_watcher.h"
#include "core/device/do_detect_device.h"
#include "core/events.h"
#include "core/pictures/camera_roll_rules.h"
#include "core/pictures/picture_loader_thread.h"
#include "core/pictures/thumbnail_cache.h"
#include "core/thread/worker_pool.h"
#include "core/util/plist_util.h"
#include "window/base/accessible.h"
#include "window/device_content_view.h"
#include "window/device_info_view.h"
#include "window/image_util.h"
#include "window/media_list_model.h"
#include "window/no_device_view.h"
#include "window/picture_grid_view.h"
#include "window/right_pane.h"
#include "window/selection_combo_box_data.h"
#include "window/status_bar.h"
#include "window/tool_bar.h"
#include "window/window_registry.h"

wxBEGIN_EVENT_TABLE(LeftPane, wxPanel)
  EVT_BUTTON(kRefreshButtonId, LeftPane::OnRefreshButtonClicked)
  EVT_THREAD(kThreadEventDetectDeviceCompleted, LeftPane::OnDetectDeviceCompleted)
  EVT_THREAD(kThreadEventDevicesChanged, LeftPane::OnDevicesChanged)
  EVT_THREAD(kThreadEventPairingState, LeftPane::OnPairingState)
  EVT_BUTTON(kCancelPairingId, LeftPane::OnCancelPairing)
  EVT_COMBOBOX(kDeviceComboBoxId, LeftPane::OnSelectionComboBoxSelected)
  EVT_TREE_SEL_CHANGED(kNavigationTreeId, LeftPane::OnNavigationTreeCtrlChanged)
  EVT_TREE_ITEM_RIGHT_CLICK(kNavigationTreeId, LeftPane::OnNavigationTreeCtrlRightClick)
  EVT_THREAD(kThreadEventGetLoadCameraRollPictureInfo, LeftPane::OnGetLoadCameraRollPictureInfo)
  EVT_THREAD(kThreadEventUpdateCameraRollIconView, LeftPane::OnUpdateCameraRollIconView)
  EVT_THREAD(kThreadEventGetLoadPhotoPictureInfo, LeftPane::OnGetLoadPhotoPictureInfo)
  EVT_THREAD(kThreadEventUpdatePhotoIconView, LeftPane::OnUpdatePhotoIconView)
wxEND_EVENT_TABLE()

namespace {

constexpr int kTreeImageSize = 16;

// Theme members of the device pictures, the first images of the tree in the
// order of DeviceInfoView::GetDeviceType; the categories' pictures follow.
const char* const kDeviceTreeImages[kDeviceTreeImageCount] = {"ipad", "iphone", "ipod", "unknow"};

bool IsArray(plist_t node) { return node != nullptr && plist_get_node_type(node) == PLIST_ARRAY; }

// A missing or odd-sized theme picture still takes its place among the
// images, so that every index keeps its meaning. The tree picks the drawing
// for its screen's scale.
wxBitmapBundle TreeImage(const wxString& path) {
  const wxBitmapBundle bundle = ImageUtil::GetBitmapBundle(path);
  if (bundle.IsOk() && bundle.GetDefaultSize() == wxSize(kTreeImageSize, kTreeImageSize)) {
    return bundle;
  }
  const wxBitmap bitmap = ImageUtil::GetBitmapResource(path);
  wxImage image;
  if (bitmap.IsOk()) {
    image = bitmap.ConvertToImage();
  } else {
    image.Create(kTreeImageSize, kTreeImageSize);
    image.SetAlpha();
    std::memset(image.GetAlpha(), 0, kTreeImageSize * kTreeImageSize);
  }
  image.Rescale(kTreeImageSize, kTreeImageSize, wxIMAGE_QUALITY_HIGH);
  return wxBitmapBundle(wxBitmap(image));
}

// Whether `catalogue` is an album of the current device's camera roll rather
// than the camera roll itself.
bool IsAlbumOfCurrentDevice(plist_t catalogue) {
  const DeviceContextList& list = AppData::current_device_list_;
  if (list.current_index < 0 || list.current_index >= list.count) return false;
  return catalogue != list.items[list.current_index].camera_roll_list;
}

void SetStatusText(const wxString& text) {
  if (StatusBar* status_bar = GetWindowRegistry().status_bar_) status_bar->SetStatusText(text);
}

// The fill of each public node kind, by code.
using FillMember = void (LeftPane::*)(wxDataViewCtrl*, void*);
constexpr FillMember kPublicFills[] = {
    nullptr,
    &LeftPane::FillWithMusicList,
    &LeftPane::FillWithMovieList,
    &LeftPane::FillWithTVShowList,
    &LeftPane::FillWithPodcastList,
    &LeftPane::FillWithAudiobookList,
    &LeftPane::FillWithBookList,
    &LeftPane::FillWithSubBookList,
    &LeftPane::FillWithRingtoneList,
    &LeftPane::FillWithPlaylistList,
    &LeftPane::FillWithSubPlaylistList,
    &LeftPane::FillWithVoiceMemoList,
};
static_assert(std::size(kPublicFills) == kCategoryVoiceMemos + 1, "one fill per public kind");

// The public list's columns of the filter lists: 5 genres, 6 artists, 7 albums.
constexpr int kFirstTagColumn = 5;
constexpr browse::Field kTagFields[] = {browse::Field::kGenre, browse::Field::kArtist,
                                        browse::Field::kAlbum};
// The public list's text columns from 2 (Title) on.
constexpr browse::Field kTextFields[] = {browse::Field::kTitle,    browse::Field::kTime,
                                         browse::Field::kSizeText, browse::Field::kGenre,
                                         browse::Field::kArtist,   browse::Field::kAlbum};

// What differs between Camera Roll and Photos: their views, the generation
// count that ends their loader, and the folder a download goes to.
struct PictureCategory {
  int32_t kind;
  PictureGridView* WindowRegistry::*icons;
  wxDataViewCtrl* WindowRegistry::*list;
  FillMember fill;
  int32_t* count;
  wxMutex* count_lock;
  ContentView icons_view;
  const char* download_folder;
};

const PictureCategory kPictureCategories[] = {
    {kCategoryCameraRoll, &WindowRegistry::camera_roll_icon_view_,
     &WindowRegistry::camera_roll_list_view_, &LeftPane::FillWithCameraRollList,
     &AppData::load_camera_roll_picture_count_, &AppData::load_camera_roll_picture_count_lock_,
     kContentCameraRollIcons, "camera-roll"},
    {kCategoryPhotos, &WindowRegistry::photo_icon_view_, &WindowRegistry::photo_list_view_,
     &LeftPane::FillWithPhotoList, &AppData::load_photo_picture_count_,
     &AppData::load_photo_picture_count_lock_, kContentPhotoIcons, "photo"},
};

const PictureCategory* PictureCategoryOf(int32_t kind) {
  for (const PictureCategory& category : kPictureCategories) {
    if (category.kind == kind) return &category;
  }
  return nullptr;
}

PictureGeneration GenerationOf(const PictureCategory& category) {
  return PictureGeneration{category.count, category.count_lock};
}

void ShowRightView(RightPaneView view) {
  if (RightPane* right_pane = GetWindowRegistry().right_pane_) right_pane->ZLShowView(view);
}

// A dialog (a folder chooser before an export, the options) may act on the
// device records once it closes.
bool AModalDialogIsOpen() {
  for (const wxWindow* window : wxTopLevelWindows) {
    const auto* dialog = dynamic_cast<const wxDialog*>(window);
    if (dialog != nullptr && dialog->IsModal()) return true;
  }
  return false;
}

}  // namespace

LeftPane::LeftPane(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                   const wxSize& size)
    : background_(background) {
  Create(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE);
  if (background_ != nullptr) SetBackgroundBitmap(*background_);

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(row, 0, wxEXPAND | wxTOP | wxBOTTOM, 10);
  device_combo_box_ =
      new wxComboBox(this, kDeviceComboBoxId, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                     nullptr, wxCB_SORT | wxCB_READONLY, wxDefaultValidator, "comboBox");
  // Room for a device name beside the refresh button, whose label is long in
  // some languages; the client area widens the pane to fit (see Client).
  device_combo_box_->SetMinSize(wxSize(140, -1));
  row->Add(device_combo_box_, 1, wxEXPAND | wxLEFT, 2);
  refresh_button_ = new wxButton(this, kRefreshButtonId, wxEmptyString, wxDefaultPosition,
                                 wxDefaultSize, 0, wxDefaultValidator, "button");
  row->Add(refresh_button_, 0, wxEXPAND | wxLEFT, 5);
  navigation_tree_ =
      new wxTreeCtrl(this, kNavigationTreeId, wxDefaultPosition, wxDefaultSize,
                     wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT, wxDefaultValidator, "treeCtrl");
  wxVector<wxBitmapBundle> images;
  for (const char* name : kDeviceTreeImages) {
    images.push_back(TreeImage(wxString::Format("image/client/navigation/%s.png", name)));
  }
  for (const Category& category : kCategories) images.push_back(TreeImage(TreeImagePath(category)));
  navigation_tree_->SetImages(images);
  sizer->Add(navigation_tree_, 1, wxEXPAND | wxLEFT, 2);
  sizer->AddSpacer(5);
  SetSizer(sizer);

  WindowRegistry& app = GetWindowRegistry();
  app.device_combo_box_ = device_combo_box_;
  app.refresh_button_ = refresh_button_;
  app.navigation_tree_ = navigation_tree_;
  SetupString();
}

LeftPane::~LeftPane() { delete background_; }

void LeftPane::SetupString() {
  refresh_button_->SetLabel(_("Refresh"));
  refresh_button_->SetToolTip(_("Refresh") + " (F5)");
  ZLSetAccessibleName(device_combo_box_, _("Device"));
  NameTree();
  SetupTreeItem();
  Layout();
}

void LeftPane::NameTree() {
  // The tree draws its rows itself, so a screen reader learns the selected
  // node from the tree's own name.
  wxString name = _("Categories");
  const wxTreeItemId item = navigation_tree_->GetSelection();
  if (item.IsOk()) name += ": " + navigation_tree_->GetItemText(item);
  ZLSetAccessible(navigation_tree_, name, AccessibleRole::kTree);
}

void LeftPane::ChangeLanguage() {
  SetupString();
  pairing_.ChangeLanguage();
  Refresh(false);
}

void LeftPane::SetupTreeItem() {
  for (int i = 0; i < kCategoryCount; ++i) {
    if (!tree_items_[i].IsOk()) continue;
    auto* data =
        static_cast<NavigationTreeCtrlData*>(navigation_tree_->GetItemData(tree_items_[i]));
    const uint32_t number = data != nullptr ? data->number : 0;
    navigation_tree_->SetItemText(
        tree_items_[i], wxString::Format("%s (%u)", wxGetTranslation(kCategories[i].name), number));
  }
  if (favourites_item_.IsOk()) {
    auto* data =
        static_cast<NavigationTreeCtrlData*>(navigation_tree_->GetItemData(favourites_item_));
    navigation_tree_->SetItemText(favourites_item_,
                                  wxString::Format("%s (%u)", AlbumName(nullptr), data->number));
  }
  EvenTreeRows();
}

void LeftPane::EvenTreeRows() {
  // The tree gives all rows the height of the tallest label it has measured,
  // but measures labels only while it lays the rows out: a label in a taller
  // fallback font (Japanese among Latin names) raises the height half-way,
  // and the rows above it keep the old spacing while the rest are drawn with
  // the new one, over one another. Measuring every label first and then
  // asking for a fresh layout spaces all rows alike.
  if (!navigation_tree_->GetRootItem().IsOk()) return;
  wxRect rect;
  std::vector<wxTreeItemId> pending{navigation_tree_->GetRootItem()};
  while (!pending.empty()) {
    const wxTreeItemId item = pending.back();
    pending.pop_back();
    navigation_tree_->GetBoundingRect(item, rect, true);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = navigation_tree_->GetFirstChild(item, cookie); child.IsOk();
         child = navigation_tree_->GetNextChild(item, cookie)) {
      pending.push_back(child);
    }
  }
  // Setting the indent marks the layout dirty, so every row is placed again
  // with the final height.
  navigation_tree_->SetIndent(navigation_tree_->GetIndent());
}

void LeftPane::ResetTreeItemId() {
  for (wxTreeItemId& item : tree_items_) item.Unset();
  favourites_item_.Unset();
  shown_camera_roll_ = nullptr;
  shown_album_ = nullptr;
}

void LeftPane::EnableCommands(bool enable) {
  refresh_button_->Enable(enable);
  ToolBar* tool_bar = GetWindowRegistry().tool_bar_;
  if (tool_bar == nullptr) return;
  if (enable) {
    tool_bar->ZLEnableAllButton();
    tool_bar->ZLEnableAllMenuItem(true);
    tool_bar->ZLEnableSearchEntry();
  } else {
    tool_bar->ZLDisableAllButton();
    tool_bar->ZLEnableAllMenuItem(false);
    tool_bar->ZLDisableSearchEntry();
  }
}

void LeftPane::ZLDetectDevice() {
  detecting_ = true;
  if (device_watcher_ != nullptr) device_watcher_->Rebase();
  // The detection moves the generation counts on itself; loaders waiting
  // for an answer are let go now.
  StopPictureLoaders();
  EnableCommands(false);
  // Until the devices are listed again the right side says so, rather than
  // that no device is connected.
  if (NoDeviceView* welcome = GetWindowRegistry().no_device_view_) welcome->ZLShowDetecting(true);
  ShowRightView(kRightPaneGettingStarted);
  pairing_.OnDetectionStarted();
  SetStatusText(_("Detecting ..."));
  // Everything that borrows the device records goes before the worker frees
  // them: the tree's node data and the selector's items.
  navigation_tree_->DeleteAllItems();
  ResetTreeItemId();
  if (!device_combo_box_->IsListEmpty()) device_combo_box_->Clear();

  if (!workers_.Start([report = report_target_.link(),
                       show_hidden = OptionData::data_.show_hidden](const StopToken& stop) {
        DoDetectDevice(report, show_hidden).Entry(stop);
      })) {
    detecting_ = false;
    restore_ = ShownPlace();
    if (NoDeviceView* welcome = GetWindowRegistry().no_device_view_) {
      welcome->ZLShowDetecting(false);
    }
    EnableCommands(true);
    SetStatusText(wxEmptyString);
  }
}

void LeftPane::OnRefreshButtonClicked(wxCommandEvent&) {
  // A Refresh comes back to where the user was, as an unasked detection does.
  restore_ = CurrentPlace(device_combo_box_, navigation_tree_);
  ZLDetectDevice();
}

void LeftPane::ZLPairDeviceAgain() {
  if (!workers_.stop_requested()) pairing_.PairAgain();
}

void LeftPane::OnPairingState(wxThreadEvent& event) { pairing_.OnState(event); }

void LeftPane::OnCancelPairing(wxCommandEvent&) { pairing_.Cancel(); }

void LeftPane::OnDevicesChanged(wxThreadEvent&) { DetectUnasked(); }

void LeftPane::DetectUnasked() {
  if (detecting_) {
    detect_again_ = true;
    return;
  }
  if (AppData::device_use_.busy() || menu_open_ || AModalDialogIsOpen()) {
    if (device_watcher_ != nullptr) device_watcher_->Retry();
    return;
  }
  restore_ = CurrentPlace(device_combo_box_, navigation_tree_);
  ZLDetectDevice();
}

void LeftPane::OnDetectDeviceCompleted(wxThreadEvent& event) {
  // Queued just before the program began to end: nothing more is shown and
  // no pairing starts.
  if (workers_.stop_requested()) return;
  const wxString message = event.GetString();
  if (!message.empty()) {
    wxMessageBox(DetectionMessage(message), _("Warn!"), wxOK | wxCENTRE, nullptr);
  }
  if (NoDeviceView* welcome = GetWindowRegistry().no_device_view_) welcome->ZLShowDetecting(false);
  if ((event.GetInt() & kDetectedUnreadableDatabase) != 0) {
    wxMessageBox(_("This player's database could not be read. Its music is listed by the files' "
                   "own tags, without its playlists, so that it can still be exported."),
                 _("Warn!"), wxOK | wxCENTRE | wxICON_WARNING, nullptr);
  }
  {
    wxMutexLocker lock(AppData::current_device_list_lock_);
    const DeviceContextList& list = AppData::current_device_list_;
    for (int i = 0; i < list.count && i < kMaxDeviceCount; ++i) {
      const DeviceContext& record = list.items[i];
      if (record.connected) {
        device_combo_box_->Append(record.name, new SelectionComboBoxData(record, i));
      }
    }
  }
  if (!device_combo_box_->IsListEmpty()) {
    // The selector sorts by name, so item 0 is the device whose name sorts first.
    device_combo_box_->SetSelection(0);
    wxCommandEvent select(wxEVT_COMBOBOX, kDeviceComboBoxId);
    select.SetEventObject(device_combo_box_);
    select.SetInt(0);
    GetEventHandler()->ProcessEvent(select);
  }
  pairing_.OnDetectionCompleted((event.GetInt() & kUsbmuxdSilent) != 0,
                                !device_combo_box_->IsListEmpty());
  SetStatusText(wxEmptyString);
  EnableCommands(true);
  detecting_ = false;
  ShowPlace(std::exchange(restore_, ShownPlace()), device_combo_box_, navigation_tree_,
            GetEventHandler());
  if (std::exchange(detect_again_, false)) DetectUnasked();
}

void LeftPane::OnSelectionComboBoxSelected(wxCommandEvent& event) {
  const int selection = event.GetInt();
  if (selection < 0 || static_cast<unsigned>(selection) >= device_combo_box_->GetCount()) return;
  auto* data = dynamic_cast<SelectionComboBoxData*>(device_combo_box_->GetClientObject(selection));
  if (data == nullptr) return;

  IncrementPictureGenerations();
  StopPictureLoaders();
  {
    wxMutexLocker lock(AppData::current_device_list_lock_);
    AppData::current_device_list_.current_index = data->index;
  }

  navigation_tree_->DeleteAllItems();
  ResetTreeItemId();
  const DeviceContext& device = data->context;
  // Thumbnails are made at the screen's density, each density in a folder
  // of its own, so that a 100-point cell shows them pixel for pixel.
  const int density = ImageUtil::DisplayScale();
  std::string thumbnails =
      pictures::ThumbnailCache::FolderOf(GetDeviceWorkingDir(device.id).utf8_string());
  if (density > 1) thumbnails += "@" + std::to_string(density) + "x";
  thumbnail_cache_ = std::make_shared<pictures::ThumbnailCache>(
      thumbnails, pictures::ThumbnailCache::kDefaultCapBytes, pictures::kThumbnailSide * density);
  // A category the device lacks shows nothing of the previous device.
  WindowRegistry& app = GetWindowRegistry();
  for (const PictureCategory& picture : kPictureCategories) {
    if (PictureGridView* icons = app.*picture.icons) icons->Clear();
    if (MediaListModel* model = MediaListModel::Of(app.*picture.list)) model->Clear();
  }
  const int device_image = DeviceInfoView::GetDeviceType(device.info);
  const wxTreeItemId root =
      navigation_tree_->AddRoot(device.name, device_image, device_image,
                                new NavigationTreeCtrlData(0, kCategoryDevice, device.info));
  for (const Category& category : kCategories) {
    plist_t catalogue = device.*category.catalogue;
    if (catalogue == nullptr) continue;
    AppendCategoryNodes(root, category, catalogue);
    if (PictureCategoryOf(category.code) != nullptr) {
      ShowPictureCategory(category.code, device, catalogue);
    }
  }
  navigation_tree_->ExpandAll();
  // The tree marks a new root selected without telling anyone; clear the
  // mark so that selecting the root runs the node selection.
  navigation_tree_->UnselectAll();
  navigation_tree_->SelectItem(root);
  SetupTreeItem();
}

void LeftPane::AppendCategoryNodes(const wxTreeItemId& root, const Category& category,
                                   plist_t catalogue) {
  const bool grouped = category.group_code != kCategoryDevice;
  const int image = TreeImageIndex(category);
  const uint32_t number = grouped
                              ? (IsArray(catalogue) ? plist_array_get_size(catalogue) : 0)
                              : static_cast<uint32_t>(plist_util::Unsigned(catalogue, "number"));
  // The label comes from SetupTreeItem, in the interface language.
  const wxTreeItemId node =
      navigation_tree_->AppendItem(root, wxEmptyString, image, image,
                                   new NavigationTreeCtrlData(number, category.code, catalogue));
  tree_items_[IndexOf(category)] = node;
  if (category.code == kCategoryCameraRoll) AppendAlbumNodes(node, catalogue);
  if (!grouped || !IsArray(catalogue)) return;

  for (uint32_t i = 0; i < number; ++i) {
    plist_t group = plist_array_get_item(catalogue, i);
    const uint64_t count = plist_util::Unsigned(group, "number");
    const wxString label =
        wxString::Format("%s (%llu)", plist_util::String(group, category.group_label_key),
                         static_cast<unsigned long long>(count));
    navigation_tree_->AppendItem(
        node, label, image, image,
        new NavigationTreeCtrlData(static_cast<uint32_t>(count), category.group_code, group));
  }
}

void LeftPane::AppendAlbumNodes(const wxTreeItemId& node, plist_t catalogue) {
  // An album travels in its node's data; the node's kind stays Camera Roll.
  const int image = TreeImageIndex(*FindCategory(kCategoryCameraRoll));
  auto append = [&](plist_t album, const wxString& label) {
    const uint64_t count = plist_util::Unsigned(album, "number");
    return navigation_tree_->AppendItem(
        node, wxString::Format("%s (%llu)", label, static_cast<unsigned long long>(count)), image,
        image,
        new NavigationTreeCtrlData(static_cast<uint32_t>(count), kCategoryCameraRoll, album));
  };
  if (plist_t favourites = camera_roll::Favorites(catalogue)) {
    favourites_item_ = append(favourites, AlbumName(nullptr));
  }
  if (plist_t albums = camera_roll::Albums(catalogue)) {
    for (uint32_t i = 0; i < plist_array_get_size(albums); ++i) {
      plist_t album = plist_array_get_item(albums, i);
      append(album, AlbumName(album));
    }
  }
}

wxString LeftPane::AlbumName(plist_t album) {
  return album != nullptr && plist_util::Item(album, "name") != nullptr
             ? plist_util::String(album, "name")
             : _("Favourites");
}

void LeftPane::ShowCameraRollNode(plist_t catalogue) {
  if (catalogue == shown_camera_roll_) return;
  const DeviceContextList& list = AppData::current_device_list_;
  if (list.current_index < 0 || list.current_index >= list.count) return;
  const DeviceContext& device = list.items[list.current_index];
  {
    wxMutexLocker lock(AppData::load_camera_roll_picture_count_lock_);
    ++AppData::load_camera_roll_picture_count_;
  }
  camera_roll_loader_.handshake()->NewGeneration();
  ShowPictureCategory(kCategoryCameraRoll, device, catalogue);
}

void LeftPane::ZLApplyCameraRollOptions() {
  const ShownPlace place = CurrentPlace(device_combo_box_, navigation_tree_);
  // The device shown: the selector's item of the current record.
  int selection = wxNOT_FOUND;
  for (unsigned i = 0; i < device_combo_box_->GetCount(); ++i) {
    const auto* data = dynamic_cast<SelectionComboBoxData*>(device_combo_box_->GetClientObject(i));
    if (data != nullptr && data->index == AppData::current_device_list_.current_index) {
      selection = static_cast<int>(i);
    }
  }
  // The nodes borrow the albums about to be made again, and the loaders
  // read the catalogues' paths: both let go first.
  navigation_tree_->DeleteAllItems();
  ResetTreeItemId();
  IncrementPictureGenerations();
  StopPictureLoaders();
  {
    wxMutexLocker lock(AppData::current_device_list_lock_);
    DeviceContextList& list = AppData::current_device_list_;
    for (int i = 0; i < list.count && i < kMaxDeviceCount; ++i) {
      camera_roll::ApplyShowHidden(list.items[i].camera_roll_list, OptionData::data_.show_hidden);
    }
  }
  // The tree's album nodes and counts are made again from the catalogue.
  if (selection == wxNOT_FOUND) return;
  wxCommandEvent select(wxEVT_COMBOBOX, kDeviceComboBoxId);
  select.SetEventObject(device_combo_box_);
  select.SetInt(selection);
  GetEventHandler()->ProcessEvent(select);
  ShowPlace(place, device_combo_box_, navigation_tree_, GetEventHandler());
}

void LeftPane::OnNavigationTreeCtrlChanged(wxTreeEvent& event) {
  const wxTreeItemId item = event.GetItem();
  if (!item.IsOk()) return;
  const auto* data = static_cast<NavigationTreeCtrlData*>(navigation_tree_->GetItemData(item));
  if (data == nullptr) return;

  SetStatusText(wxEmptyString);
  NameTree();
  WindowRegistry& app = GetWindowRegistry();
  if (data->kind == kCategoryDevice) {
    if (app.device_info_view_ != nullptr) app.device_info_view_->UpdateDeviceInfo(data->catalogue);
    ShowRightView(kRightPaneDeviceSummary);
    return;
  }
  const Category* category = FindCategory(data->kind);
  if (category == nullptr) return;
  if (data->kind <= kCategoryVoiceMemos) {
    ShowPublicCategory(data->kind, data->catalogue);
    return;
  }
  if (data->kind == kCategoryCameraRoll) ShowCameraRollNode(data->catalogue);
  ShowRightView(category->view);
  PictureGridView* thumbnails = nullptr;
  if (data->kind == kCategoryCameraRoll) thumbnails = app.camera_roll_icon_view_;
  if (data->kind == kCategoryPhotos) thumbnails = app.photo_icon_view_;
  if (thumbnails != nullptr && app.tool_bar_ != nullptr) {
    app.tool_bar_->ZLSetStatusHintWhenPictureCheck(thumbnails);
  }
}

void LeftPane::OnNavigationTreeCtrlRightClick(wxTreeEvent& event) {
  const wxTreeItemId item = event.GetItem();
  if (!item.IsOk()) return;
  const auto* data = static_cast<NavigationTreeCtrlData*>(navigation_tree_->GetItemData(item));
  if (data == nullptr || data->kind == kCategoryDevice) return;
  std::unique_ptr<wxMenu> menu(CreateNavigationPopupMenu(data->kind, data->catalogue));
  if (menu == nullptr) return;
  menu_open_ = true;
  navigation_tree_->PopupMenu(menu.get());
  menu_open_ = false;
}

wxMenu* LeftPane::CreateNavigationPopupMenu(int kind, void* catalogue) {
  const int id = ExportCatalogId(kind);
  if (id == 0) return nullptr;
  auto* menu = new wxMenu;
  // An album node of Camera Roll brings its album along.
  const bool album = kind == kCategoryCameraRoll && catalogue != nullptr &&
                     IsAlbumOfCurrentDevice(static_cast<plist_t>(catalogue));
  menu->Append(id, album ? _("Export Album") : wxGetTranslation(ExportCatalogLabel(kind)));
  // Bound on the menu itself, so the command reaches the tool bar although
  // the menu pops up over the tree.
  if (ToolBar* tool_bar = GetWindowRegistry().tool_bar_) {
    wxObject* user_data =
        IsGroupCode(kind) || album ? new MenuItemData(static_cast<plist_t>(catalogue)) : nullptr;
    menu->Bind(wxEVT_MENU, &ToolBar::OnMenuExportCatalog, tool_bar, id, wxID_ANY, user_data);
  }
  return menu;
}

void LeftPane::ShowPublicCategory(int32_t kind, plist_t catalogue) {
  WindowRegistry& app = GetWindowRegistry();
  DeviceContentView* content = app.device_content_view_;
  if (content == nullptr) return;
  // Refilling clears the selections, which must not tick or filter anything.
  content->UnBindFilterSelectionChangedEvent();
  (this->*kPublicFills[kind])(app.public_list_view_, catalogue);
  wxDataViewCtrl* filters[] = {app.genre_filter_list_, app.artist_filter_list_,
                               app.album_filter_list_};
  for (int i = 0; i < 3; ++i)
    FillFilterListView(filters[i], app.public_list_view_, kFirstTagColumn + i);
  content->BindFilterSelectionChangedEvent();
  ShowRightView(kRightPanePublicList);
}

void LeftPane::FillPublicList(wxDataViewCtrl* list, int32_t kind, void* catalogue) {
  if (MediaListModel* model = MediaListModel::Of(list)) {
    model->Fill(kind, static_cast<plist_t>(catalogue));
  }
}

void LeftPane::FillWithMusicList(wxDataViewCtrl* list, void* catalogue) {
  FillPublicList(list, kCategoryMusic, catalogue);
}

void LeftPane::FillWithMovieList(wxDataViewCtrl* list, void* catalogue) {
  FillPublicList(list, kCategoryMovies, catalogue);
}

void LeftPane::FillWithTVShowList(wxDataViewCtrl* list, void* catalogue) {
  FillPublicList(list, kCategoryTVShows, catalogue);
}

void LeftPane::FillWithPodcastList(wxDataViewCtrl* list, void* catalogue) {
  FillPublicList(list, kCategoryPodcasts, catalogue);
}

void LeftPane::FillWithAudiobookList(wxDataViewCtrl* list, void* catalogue) {
  FillPublicList(list, kCategoryAudiobooks, catalogue);
}

void LeftPane::FillWithRingtoneList(wxDataViewCtrl* list, void* catalogue) {
  FillPublicList(list, kCategoryRingtones, catalogue);
}

void LeftPane::FillWithBookList(wxDataViewCtrl* list, void* catalogue) {
  FillPublicList(list, kCategoryBooks, catalogue);
}

void LeftPane::FillWithSubBookList(wxDataViewCtrl* list, void* catalogue) {
  FillPublicList(list, kCategoryOneBookCollection, catalogue);
}

void LeftPane::FillWithPlaylistList(wxDataViewCtrl* list, void* catalogue) {
  FillPublicList(list, kCategoryPlaylists, catalogue);
}

void LeftPane::FillWithSubPlaylistList(wxDataViewCtrl* list, void* catalogue) {
  FillPublicList(list, kCategoryOnePlaylist, catalogue);
}

void LeftPane::FillWithVoiceMemoList(wxDataViewCtrl* list, void* catalogue) {
  FillPublicList(list, kCategoryVoiceMemos, catalogue);
}

bool LeftPane::HasItemInListView(const wxString& text, wxDataViewCtrl* list, int column) {
  if (const MediaListModel* model = MediaListModel::Of(list)) {
    const int index = column - 2;
    if (index < 0 || index >= static_cast<int>(std::size(kTextFields))) return false;
    if (kTextFields[index] == browse::Field::kSizeText) {
      for (size_t row = 0; row < model->list().size(); ++row) {
        if (model->list().Cell(row, browse::Field::kSizeText) == text) return true;
      }
      return false;
    }
    return model->list().HasText(kTextFields[index], text);
  }
  const auto* filter = list != nullptr ? dynamic_cast<FilterListModel*>(list->GetModel()) : nullptr;
  if (filter == nullptr || column != 0) return false;
  for (const wxString& value : filter->values()) {
    if (value == text) return true;
  }
  return false;
}

void LeftPane::FillFilterListView(wxDataViewCtrl* filter_list, wxDataViewCtrl* public_list,
                                  int column) {
  auto* filter =
      filter_list != nullptr ? dynamic_cast<FilterListModel*>(filter_list->GetModel()) : nullptr;
  const MediaListModel* model = MediaListModel::Of(public_list);
  const int index = column - kFirstTagColumn;
  if (filter == nullptr || model == nullptr || index < 0 || index >= 3) return;
  filter->SetValues(model->list().FilterValues(kTagFields[index]));
}

void LeftPane::FillWithCameraRollList(wxDataViewCtrl* list, void* catalogue) {
  FillPublicList(list, kCategoryCameraRoll, catalogue);
}

void LeftPane::FillWithPhotoList(wxDataViewCtrl* list, void* catalogue) {
  FillPublicList(list, kCategoryPhotos, catalogue);
}

void LeftPane::FillWithPictureList(PictureGridView* view, void* catalogue) {
  if (view != nullptr) {
    view->Fill(kCategoryCameraRoll, static_cast<plist_t>(catalogue), thumbnail_cache_);
  }
}

long LeftPane::GetFirstInvisibleItem(PictureGridView* view, long start) {
  return view != nullptr ? view->items().GetFirstInvisibleItem(start) : -1;
}

bool LeftPane::IsAllPictureShow(PictureGridView* view) {
  return view == nullptr || view->items().IsAllPictureShow();
}

void LeftPane::StopPictureLoaders() {
  camera_roll_loader_.handshake()->NewGeneration();
  photo_loader_.handshake()->NewGeneration();
  // Paused loaders look at their generation again and end.
  picture_pause_->Wake();
}

void LeftPane::UpdatePictureLoaderPause() {
  const RightPane* right = GetWindowRegistry().right_pane_;
  bool shown = false;
  for (const PictureCategory& category : kPictureCategories) {
    shown |= right != nullptr && right->ZLIsShown(RightPaneViewOf(category.icons_view));
  }
  picture_pause_->Set(pictures::PictureLoaderPause::kNoPictureView, !shown);
}

void LeftPane::SetExportRunning(PodDevice* device, bool running) {
  export_device_ = running ? device : nullptr;
  // A folder device or another device has a link of its own.
  picture_pause_->Set(pictures::PictureLoaderPause::kExportRunning,
                      export_device_ != nullptr && export_device_ == loader_device_);
}

void LeftPane::ShowPictureCategory(int32_t kind, const DeviceContext& device, plist_t catalogue) {
  const PictureCategory* category = PictureCategoryOf(kind);
  if (kind == kCategoryCameraRoll) {
    shown_camera_roll_ = catalogue;
    shown_album_ = catalogue != device.camera_roll_list ? catalogue : nullptr;
  }
  WindowRegistry& app = GetWindowRegistry();
  wxDataViewCtrl* list = app.*category->list;
  if (list != nullptr) (this->*category->fill)(list, catalogue);
  PictureGridView* icons = app.*category->icons;
  if (icons == nullptr) return;
  // The list has just read the catalogue: the thumbnails take a copy of its
  // rows instead of reading it again.
  if (const MediaListModel* model = MediaListModel::Of(list)) {
    icons->Fill(model->list().copy(), thumbnail_cache_);
  } else {
    FillWithPictureList(icons, catalogue);
  }

  const HandshakeAttachment& road =
      kind == kCategoryCameraRoll ? camera_roll_loader_ : photo_loader_;
  PodDevice* table = device.device != nullptr ? device.device->table() : nullptr;
  loader_device_ = table;
  SetExportRunning(export_device_, export_device_ != nullptr);
  UpdatePictureLoaderPause();
  // Downloads (only where the device has no ranged read) go below the
  // device's working folder, whose name is safe whatever the id holds.
  const pictures::ThumbnailLoader loader(
      pictures::LibraryAccess(table), thumbnail_cache_,
      GetDeviceWorkingDir(device.id).utf8_string() + "/" + category->download_folder);
  // One loader a core: their reads take turns, their decoding does not.
  const int count = DefaultWorkerCount();
  for (int i = 0; i < count; ++i) {
    DoLoadPicture::Setup setup;
    setup.token = road.handshake()->Token();
    setup.generation = GenerationOf(*category);
    setup.device_lock = &AppData::current_device_list_lock_;
    setup.device = table;
    setup.loader = std::make_unique<pictures::ThumbnailLoader>(loader);
    setup.pause = picture_pause_;
    std::shared_ptr<DoLoadPicture> worker;
    if (kind == kCategoryCameraRoll) {
      worker = std::make_shared<DoLoadCameraRollPicture>(std::move(setup));
    } else {
      worker = std::make_shared<DoLoadPhotoPicture>(std::move(setup));
    }
    workers_.Start([worker](const StopToken& stop) { worker->Entry(stop); });
  }
}

void LeftPane::AnswerPictureRequest(wxThreadEvent& event, int32_t kind) {
  HandshakeReply reply(event);
  auto* info = reply.record<LoadPictureInfo>();
  const PictureCategory* category = PictureCategoryOf(kind);
  if (!reply || info == nullptr || info->generation != GenerationOf(*category).Read()) return;
  WindowRegistry& app = GetWindowRegistry();
  PictureGridView* icons = app.*category->icons;
  if (icons == nullptr) {
    info->no_item = true;
    return;
  }
  // While its thumbnails are on screen, the loader follows the scrolling.
  long first_visible = -1;
  if (app.right_pane_ != nullptr &&
      app.right_pane_->ZLIsShown(RightPaneViewOf(category->icons_view))) {
    first_visible = icons->GetFirstVisibleItem();
  }
  icons->items().AnswerRequest(*info, first_visible);
}

void LeftPane::TakePictureResult(wxThreadEvent& event, int32_t kind) {
  HandshakeReply reply(event);
  auto* info = reply.record<LoadPictureInfo>();
  const PictureCategory* category = PictureCategoryOf(kind);
  if (!reply || info == nullptr || info->generation != GenerationOf(*category).Read()) return;
  if (PictureGridView* icons = GetWindowRegistry().*category->icons) icons->SetThumbnail(*info);
}

void LeftPane::OnGetLoadCameraRollPictureInfo(wxThreadEvent& event) {
  AnswerPictureRequest(event, kCategoryCameraRoll);
}

void LeftPane::OnUpdateCameraRollIconView(wxThreadEvent& event) {
  TakePictureResult(event, kCategoryCameraRoll);
}

void LeftPane::OnGetLoadPhotoPictureInfo(wxThreadEvent& event) {
  AnswerPictureRequest(event, kCategoryPhotos);
}

void LeftPane::OnUpdatePhotoIconView(wxThreadEvent& event) {
  TakePictureResult(event, kCategoryPhotos);
}
