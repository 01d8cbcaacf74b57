// SPDX-License-Identifier: GPL-3.0-or-later
// The Camera Roll and Photos views through the program's own windows on a
// folder device: placeholders for every item at once, thumbnails loaded in
// the loader, the loader following the scrolling, selection by mouse and
// keys with the status hint, the Edit commands on thumbnails, and exports
// of the thumbnails chosen.
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/transfer_app.h"
#include "app/transfer_frame.h"
#include "catalogue_fixture.h"
#include "core/app_data.h"
#include "core/device/do_detect_device.h"
#include "core/domain/option_data.h"
#include "core/events.h"
#include "core/pictures/picture_items.h"
#include "core/pictures/picture_loader_pause.h"
#include "core/thread/worker_pool.h"
#include "device_fixture.h"
#include "picture_fixtures.h"
#include "support/gui_test_support.h"
#include "support/test_support.h"
#include "window/device_content_view.h"
#include "window/export_commands.h"
#include "window/left_pane.h"
#include "window/media_list_model.h"
#include "window/picture_grid_view.h"
#include "window/right_pane.h"
#include "window/selection_combo_box_data.h"
#include "window/shell/shell_test_support.h"
#include "window/status_bar.h"
#include "window/tool_bar.h"
#include "window/window_registry.h"

namespace {

using glidepath_test::PumpUntilIdle;
using glidepath_test::WaitUntil;
using pictures::ItemLook;
using Strings = std::vector<std::string>;

constexpr const char* kFolder = "DCIM/100APPLE/";

Strings ListOf(const std::string& folder) {
  Strings names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  return names;
}

class PictureViewsTest : public testing::Test {
 protected:
  void SetUp() override {
    activator_ = std::make_unique<wxEventLoopActivator>(&loop_);
    glidepath_test::UseTemporaryDocuments();
    ASSERT_TRUE(TransferApp::InitServices());
    frame_ = new TransferFrame(nullptr, wxID_ANY, TransferApp::GetTitle(), wxPoint(0, 0),
                               wxSize(1000, 700));
    wxGetApp().frame_ = frame_;
    wxTheApp->SetTopWindow(frame_);
    frame_->Show();
    ASSERT_TRUE(
        WaitUntil([this] { return frame_->detection_started(); }, "the detection to start"));
    ASSERT_TRUE(glidepath_test::FinishDetection());
    frame_->Show();
    device_ = std::make_unique<device_test::FolderDevice>(phone_.path());
    wrapper_ = std::make_unique<Device>(device_->get());
  }
  void TearDown() override {
    EXPECT_TRUE(WaitUntil([] { return !wxGetApp().tool_bar_->export_commands()->running(); },
                          "the export to end"));
    // A loader reads the device only under the records' lock and only in its
    // own generation: once the lock has been had, none reads it again.
    IncrementPictureGenerations();
    {
      wxMutexLocker lock(AppData::current_device_list_lock_);
      AppData::current_device_list_.items[0] = DeviceContext();
      AppData::current_device_list_.count = 0;
    }
    EXPECT_TRUE(glidepath_test::TakeDownMainWindow());
    activator_.reset();
  }

  std::string Put(const std::string& name, const std::string& bytes) {
    phone_.Write(kFolder + name, bytes);
    return kFolder + name;
  }

  // Offers the folder device with these Photos in the selector and chooses
  // it, as a completed detection does; returns before any event is handled.
  // Each item is as large as its file, or `size` bytes when that is given.
  void ChooseDevice(const Strings& paths, uint64_t size = 0) {
    glidepath::Catalogs catalogs;
    for (const std::string& path : paths) {
      glidepath::MediaItem item;
      item.path = path;
      item.size = size != 0 ? size : std::filesystem::file_size(phone_ / path);
      item.date = "2024-05-01 10:00";
      catalogs.photos.push_back(item);
    }
    // As a detection does: loaders of the device shown before are told to
    // stop, and the records change only once none of them reads the device.
    IncrementPictureGenerations();
    DeviceContextList& list = AppData::current_device_list_;
    {
      wxMutexLocker lock(AppData::current_device_list_lock_);
      photos_ = browse_test::Catalogue(catalogs, glidepath::Category::kPhotos);
      list.count = 1;
      list.current_index = 0;
      DeviceContext& device = list.items[0];
      device = DeviceContext();
      device.connected = true;
      device.device = wrapper_.get();
      device.id = "picture-test-phone";
      device.name = "Picture Phone";
      device.info = info_.get();
      device.photo_list = photos_.get();
    }
    const DeviceContext& device = list.items[0];
    TransferApp& app = wxGetApp();
    app.device_combo_box_->Clear();
    app.device_combo_box_->Append(device.name, new SelectionComboBoxData(device, 0));
    wxCommandEvent select(wxEVT_COMBOBOX, kDeviceComboBoxId);
    select.SetEventObject(app.device_combo_box_);
    select.SetInt(0);
    app.left_pane_->GetEventHandler()->ProcessEvent(select);
  }

  void ShowPhotos() {
    wxTreeCtrl* tree = wxGetApp().navigation_tree_;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId node = tree->GetFirstChild(tree->GetRootItem(), cookie); node.IsOk();
         node = tree->GetNextChild(tree->GetRootItem(), cookie)) {
      if (tree->GetItemText(node).StartsWith("Photos")) tree->SelectItem(node);
    }
  }

  static PictureGridView* Grid() { return wxGetApp().photo_icon_view_; }
  static const pictures::PictureItems& Items() { return Grid()->items(); }
  static bool AllTried() { return Items().IsAllPictureShow(); }
  static size_t Tried() {
    size_t tried = 0;
    for (size_t i = 0; i < Items().size(); ++i) tried += Items().Data(i).shown ? 1 : 0;
    return tried;
  }
  static void ShowSummary() {
    wxTreeCtrl* tree = wxGetApp().navigation_tree_;
    tree->SelectItem(tree->GetRootItem());
  }
  static std::string Hint() { return wxGetApp().status_bar_->hint()->GetLabel().utf8_string(); }
  std::string WorkingFolder() const {
    return GetDeviceWorkingDir("picture-test-phone").utf8_string();
  }

  wxGUIEventLoop loop_;
  std::unique_ptr<wxEventLoopActivator> activator_;
  TransferFrame* frame_ = nullptr;
  device_test::TempFolder phone_, out_;
  browse_test::PlistHandle photos_;
  browse_test::PlistHandle info_{plist_new_dict()};
  std::unique_ptr<device_test::FolderDevice> device_;
  std::unique_ptr<Device> wrapper_;
};

TEST_F(PictureViewsTest, PlaceholdersAtOnceThenEachItemAsItsTypeAllows) {
  const std::string photo = picture_test::Jpeg(picture_test::Banded(640, 480), 90);
  const Strings paths = {Put("IMG_0001.JPG", photo), Put("IMG_0002.MOV", "a video"),
                         Put("IMG_0003.JPG", "damaged"),
                         Put("IMG_0004.png", picture_test::Png(picture_test::Banded(80, 60)))};
  ChooseDevice(paths);
  // Before any event is handled: one placeholder per item and the list.
  ASSERT_EQ(Items().size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Items().look(i), ItemLook::kPlaceholder);
  EXPECT_EQ(MediaListModel::Of(wxGetApp().photo_list_view_)->list().size(), 4u);
  ShowPhotos();
  EXPECT_TRUE(wxGetApp().right_pane_->ZLIsShown(kRightPanePhotoIcons));

  ASSERT_TRUE(WaitUntil(AllTried, "every picture to be tried"));
  const ItemLook looks[] = {ItemLook::kThumbnail, ItemLook::kVideo, ItemLook::kPlaceholder,
                            ItemLook::kThumbnail};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Items().look(i), looks[i]) << paths[i];
  EXPECT_EQ(Items().FileName(0), "IMG_0001.JPG");
  // Only thumbnails stay on disk, beside the device's database folder.
  EXPECT_EQ(ListOf(WorkingFolder() + "/photo"), Strings{});
  EXPECT_EQ(ListOf(WorkingFolder() + "/thumbnails").size(), 2u);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_GE(Grid()->bitmaps_in_memory(), 2u);
}

TEST_F(PictureViewsTest, ChoosingTheDeviceAgainWhileItLoadsStartsOver) {
  const std::string photo = picture_test::Jpeg(picture_test::Banded(640, 480), 90);
  Strings first;
  for (int i = 0; i < 50; ++i) {
    first.push_back(Put(wxString::Format("IMG_%04d.JPG", i).ToStdString(), photo));
  }
  const Strings second = {Put("IMG_0500.MOV", "v"), Put("IMG_0501.JPG", photo)};
  ChooseDevice(first);
  ShowPhotos();
  ASSERT_TRUE(WaitUntil([] { return Items().Data(0).shown; }, "the first thumbnail"));
  // The running loader is ended; a result it still had on its way is dropped.
  ChooseDevice(second);
  ASSERT_EQ(Items().size(), 2u);
  EXPECT_EQ(Items().look(0), ItemLook::kPlaceholder);
  // The new device's summary is shown: its loaders wait for a thumbnail view.
  ShowPhotos();
  ASSERT_TRUE(WaitUntil(AllTried, "the new pictures to be tried"));
  EXPECT_EQ(Items().look(0), ItemLook::kVideo);
  EXPECT_EQ(Items().look(1), ItemLook::kThumbnail);
  EXPECT_TRUE(PumpUntilIdle());
  EXPECT_EQ(Items().Path(1), second[1]);
  EXPECT_TRUE(Items().IsAllPictureShow());
}

TEST_F(PictureViewsTest, ScrollingSteersTheLoader) {
  Strings paths;
  // Not pictures at all: each is tried at once and keeps its placeholder.
  for (int i = 0; i < 400; ++i)
    paths.push_back(Put(wxString::Format("IMG_%04d.JPG", i).ToStdString(), "x"));
  ChooseDevice(paths);
  // The loader waits for the device while the test scrolls (it reads nothing
  // before its first question has been answered).
  wxMutexLocker hold(AppData::current_device_list_lock_);
  ShowPhotos();
  ASSERT_TRUE(PumpUntilIdle());
  Grid()->EnsureVisible(300);
  ASSERT_TRUE(PumpUntilIdle());
  const long first_visible = Grid()->GetFirstVisibleItem();
  ASSERT_GT(first_visible, 200);
  EXPECT_FALSE(Items().Data(static_cast<size_t>(first_visible)).shown);
  // After the pictures asked for before the scroll (one a loader) the
  // visible ones and those below come first; pictures above the visible area
  // come last. Checked as each request arrives, before the window answers it: the
  // loaders may get through the rest between two looks of the test. Once one
  // above has been tried, every picture from the visible one on was handed
  // out, and at most one a loader is still loading.
  const size_t loaders = static_cast<size_t>(DefaultWorkerCount());
  const size_t visible = static_cast<size_t>(first_visible);
  size_t above_too_early = 0;
  auto check = [&](wxThreadEvent& event) {
    event.Skip();
    bool above_tried = false;
    for (size_t i = loaders; i < visible; ++i) above_tried = above_tried || Items().Data(i).shown;
    size_t untried_below = 0;
    for (size_t i = visible; i < Items().size(); ++i) untried_below += !Items().Data(i).shown;
    if (above_tried && untried_below >= loaders) ++above_too_early;
  };
  LeftPane* pane = GetWindowRegistry().left_pane_;
  pane->Bind(wxEVT_THREAD, check, kThreadEventGetLoadPhotoPictureInfo);
  AppData::current_device_list_lock_.Unlock();
  EXPECT_TRUE(WaitUntil([&] { return Items().Data(visible).shown; }, "the first visible picture"));
  EXPECT_TRUE(WaitUntil(AllTried, "every picture to be tried"));
  pane->Unbind(wxEVT_THREAD, check, kThreadEventGetLoadPhotoPictureInfo);
  EXPECT_EQ(above_too_early, 0u) << "pictures above the visible area come last";
  AppData::current_device_list_lock_.Lock();  // for the locker
}

TEST_F(PictureViewsTest, ClicksKeysAndEditCommandsSelectWithOneRecountEach) {
  Strings paths;
  for (int i = 0; i < 6; ++i) {
    paths.push_back(Put(wxString::Format("IMG_%04d.MOV", i).ToStdString(), "v"));
  }
  ChooseDevice(paths, 2048);
  ShowPhotos();
  ASSERT_TRUE(WaitUntil(AllTried, "every picture to be tried"));
  int events = 0;
  Grid()->Bind(wxEVT_LIST_ITEM_SELECTED, [&](wxListEvent& event) {
    ++events;
    event.Skip();
  });
  Grid()->Bind(wxEVT_LIST_ITEM_DESELECTED, [&](wxListEvent& event) {
    ++events;
    event.Skip();
  });
  auto click = [&](size_t index, int modifier) {
    wxUIActionSimulator sim;
    if (modifier != 0) sim.KeyDown(modifier);
    const wxRect rect = Grid()->GetItemRect(index);
    shell_test::MoveTo(Grid()->ClientToScreen(rect.GetPosition() + wxPoint(40, 40)));
    shell_test::Press();
    shell_test::Release();
    if (modifier != 0) sim.KeyUp(modifier);
    EXPECT_TRUE(PumpUntilIdle());
  };
  auto selected = [] { return Items().Selected(); };
  using Indexes = std::vector<size_t>;

  click(1, 0);
  EXPECT_EQ(selected(), Indexes{1});
  EXPECT_EQ(Hint(), "Select 1 file, total 2.00KB");
  click(3, WXK_CONTROL);
  EXPECT_EQ(selected(), (Indexes{1, 3}));
  click(5, WXK_SHIFT);
  EXPECT_EQ(selected(), (Indexes{3, 4, 5}));
  EXPECT_EQ(Hint(), "Select 3 files, total 6.00KB");
  wxUIActionSimulator sim;
  sim.Char(WXK_LEFT);
  EXPECT_TRUE(PumpUntilIdle());
  EXPECT_EQ(selected(), Indexes{4});

  // A right click on an unselected picture selects it before the menu.
  long right_clicked = -1;
  Grid()->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK,
               [&](wxListEvent& event) { right_clicked = event.GetIndex(); });
  const wxRect first = Grid()->GetItemRect(0);
  shell_test::MoveTo(Grid()->ClientToScreen(first.GetPosition() + wxPoint(40, 40)));
  sim.MouseClick(wxMOUSE_BTN_RIGHT);
  EXPECT_TRUE(PumpUntilIdle());
  EXPECT_EQ(right_clicked, 0);
  EXPECT_EQ(selected(), Indexes{0});

  auto command = [](int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    wxGetApp().tool_bar_->GetEventHandler()->ProcessEvent(event);
  };
  events = 0;
  command(kCheckAllId);
  EXPECT_EQ(Items().selected_count(), 6u);
  EXPECT_EQ(Hint(), "Select 6 files, total 12.00KB");
  command(kInverseCheckedId);
  EXPECT_EQ(Items().selected_count(), 0u);
  EXPECT_EQ(Hint(), "");
  command(kInverseCheckedId);
  command(kClearCheckedId);
  EXPECT_EQ(selected(), Indexes{});
  EXPECT_EQ(events, 4) << "one selection event, so one recount, per command";
}

TEST_F(PictureViewsTest, ExportTakesTheSelectedThumbnailsOrAll) {
  const Strings paths = {Put("IMG_0001.MOV", "one"), Put("IMG_0002.MOV", "two"),
                         Put("IMG_0003.MOV", "three")};
  ChooseDevice(paths);
  ShowPhotos();
  ASSERT_TRUE(WaitUntil(AllTried, "every picture to be tried"));
  OptionData::data_.select_folder = false;
  OptionData::data_.show_finished = false;
  OptionData::data_.copy_rule = kCopyRuleReplace;
  ToolBar* tool_bar = wxGetApp().tool_bar_;
  auto run = [&](int id, const std::string& folder) {
    OptionData::data_.photo_path = wxString::FromUTF8(out_ / folder);
    wxCommandEvent event(id == kExportButtonId ? wxEVT_BUTTON : wxEVT_MENU, id);
    tool_bar->GetEventHandler()->ProcessEvent(event);
    EXPECT_TRUE(
        WaitUntil([&] { return !tool_bar->export_commands()->running(); }, "the export to end"));
    EXPECT_TRUE(PumpUntilIdle());
    return out_.List(folder);
  };
  // Nothing selected: Export Checked exports nothing, the Export button all.
  EXPECT_TRUE(ExportCommands::FromShownView(ExportScope::kTicked).items.empty());
  EXPECT_EQ(run(kExportButtonId, "all"), (Strings{"IMG_0001.MOV", "IMG_0002.MOV", "IMG_0003.MOV"}));
  Grid()->SelectAllItems();
  Grid()->InvertSelection();
  wxUIActionSimulator sim;
  const wxRect rect = Grid()->GetItemRect(2);
  shell_test::MoveTo(Grid()->ClientToScreen(rect.GetPosition() + wxPoint(40, 40)));
  shell_test::Press();
  shell_test::Release();
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_EQ(Items().Selected(), std::vector<size_t>{2});
  EXPECT_EQ(run(kExportCheckedId, "checked"), Strings{"IMG_0003.MOV"});
  EXPECT_EQ(out_.Read("checked/IMG_0003.MOV"), "three");
  EXPECT_EQ(run(kExportButtonId, "button"), Strings{"IMG_0003.MOV"});
}

// The loaders wait while no thumbnail view is shown and while an export of
// the same device runs; what they loaded stays, and they go on after.
TEST_F(PictureViewsTest, LoadersWaitWhileNoThumbnailViewIsShownOrAnExportRuns) {
  using pictures::PictureLoaderPause;
  const std::string photo = picture_test::Jpeg(picture_test::Banded(1600, 1200, 8), 90);
  Strings paths;
  for (int i = 0; i < 60; ++i) {
    paths.push_back(Put(wxString::Format("IMG_%04d.JPG", i).ToStdString(), photo));
  }
  ChooseDevice(paths);
  const PictureLoaderPause& pause = wxGetApp().left_pane_->picture_loader_pause();
  const int loaders = DefaultWorkerCount();
  // The device's summary is shown: the loaders wait before their first question.
  ASSERT_TRUE(WaitUntil([&] { return pause.waiting() == loaders; }, "the loaders to wait"));
  EXPECT_TRUE(pause.paused(PictureLoaderPause::kNoPictureView));
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(Tried(), 0u);

  ShowPhotos();
  EXPECT_FALSE(pause.paused());
  ASSERT_TRUE(WaitUntil([] { return Tried() >= 2; }, "the first thumbnails"));
  ShowSummary();
  EXPECT_TRUE(pause.paused(PictureLoaderPause::kNoPictureView));
  ASSERT_TRUE(WaitUntil([&] { return pause.waiting() == loaders; }, "the loaders to wait"));
  ASSERT_TRUE(PumpUntilIdle());
  const size_t tried = Tried();
  ASSERT_LT(tried, paths.size());
  std::vector<size_t> loaded;
  for (size_t i = 0; i < Items().size(); ++i) {
    if (Items().look(i) == ItemLook::kThumbnail) loaded.push_back(i);
  }
  EXPECT_EQ(loaded.size(), tried);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(Tried(), tried) << "a waiting loader hands nothing over";

  // Shown again, then an export of the same device: they wait for its end.
  ShowPhotos();
  EXPECT_FALSE(pause.paused());
  OptionData::data_.select_folder = false;
  OptionData::data_.show_finished = false;
  OptionData::data_.photo_path = wxString::FromUTF8(out_ / "export");
  ToolBar* tool_bar = wxGetApp().tool_bar_;
  wxCommandEvent button(wxEVT_BUTTON, kExportButtonId);
  tool_bar->GetEventHandler()->ProcessEvent(button);
  ASSERT_TRUE(tool_bar->export_commands()->running());
  EXPECT_TRUE(pause.paused(PictureLoaderPause::kExportRunning));
  ASSERT_TRUE(
      WaitUntil([&] { return !tool_bar->export_commands()->running(); }, "the export to end"));
  EXPECT_FALSE(pause.paused());
  EXPECT_EQ(out_.List("export").size(), paths.size());
  ASSERT_TRUE(WaitUntil(AllTried, "every picture to be tried"));
  for (size_t i : loaded) EXPECT_EQ(Items().look(i), ItemLook::kThumbnail) << paths[i];
  EXPECT_EQ(Items().look(paths.size() - 1), ItemLook::kThumbnail);
}

}  // namespace
