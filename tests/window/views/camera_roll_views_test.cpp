// SPDX-License-Identifier: GPL-3.0-or-later
// The camera roll of a phone of today through the program's own windows on a
// folder device with a photo library: album nodes under Camera Roll that show
// their pictures and export into their folder, hidden photos on request, and
// the tiles' LIVE badge, cloud and video thumbnails with their length.
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/treectrl.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/transfer_app.h"
#include "app/transfer_frame.h"
#include "core/app_data.h"
#include "core/browse/media_rows.h"
#include "core/device/do_detect_device.h"
#include "core/domain/option_data.h"
#include "core/pictures/camera_roll_rules.h"
#include "core/pictures/picture_items.h"
#include "demo_writers.h"
#include "device_fixture.h"
#include "picture_fixtures.h"
#include "plist_values.h"
#include "support/gui_test_support.h"
#include "support/test_support.h"
#include "window/export_commands.h"
#include "window/left_pane.h"
#include "window/picture_grid_view.h"
#include "window/right_pane.h"
#include "window/selection_combo_box_data.h"
#include "window/tool_bar.h"

namespace {

using glidepath::PlistHandle;
using glidepath_test::PumpUntilIdle;
using glidepath_test::WaitUntil;
using Strings = std::vector<std::string>;

// Writes a small photo library into a temporary folder, wraps the folder as a device and looks at
// the result through the main window. SetUp lets the program's own detection finish before the
// phone is written. ChooseDevice then loads the camera roll, puts the device in the shared AppData
// list and sends the selector's event. The tests read the tree, the picture grid and the export
// lists, or render single tiles and search their pixels. The list and OptionData are static state,
// so TearDown resets both for the next test.
constexpr const char* kFolder = "DCIM/100APPLE";

class CameraRollViewsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Makes loop_ the active event loop for the whole test without running it. It is undone in
    // TearDown only after the window has been taken down.
    activator_ = std::make_unique<wxEventLoopActivator>(&loop_);
    glidepath_test::UseTemporaryDocuments();
    ASSERT_TRUE(TransferApp::InitServices());
    // The option is static, and one test turns it on, so each test starts from a known value.
    OptionData::data_.show_hidden = false;
    frame_ = new TransferFrame(nullptr, wxID_ANY, TransferApp::GetTitle(), wxPoint(0, 0),
                               wxSize(1000, 700));
    wxGetApp().frame_ = frame_;
    wxTheApp->SetTopWindow(frame_);
    frame_->Show();
    // Waiting for the start first matters: otherwise the detection could begin after the call
    // meant to finish it and run while the test places its own device.
    ASSERT_TRUE(
        WaitUntil([this] { return frame_->detection_started(); }, "the detection to start"));
    ASSERT_TRUE(glidepath_test::FinishDetection());
    WritePhone();
    device_ = std::make_unique<device_test::FolderDevice>(phone_.path());
    wrapper_ = std::make_unique<Device>(device_->get());
  }

  void TearDown() override {
    IncrementPictureGenerations();
    {
      wxMutexLocker lock(AppData::current_device_list_lock_);
      // The entry holds borrowed pointers into roll_, info_ and wrapper_, which die with the
      // fixture. It is emptied under the lock, and the block frees the lock before the window is
      // taken down.
      AppData::current_device_list_.items[0] = DeviceContext();
      AppData::current_device_list_.count = 0;
    }
    OptionData::data_.show_hidden = false;
    EXPECT_TRUE(glidepath_test::TakeDownMainWindow());
    activator_.reset();
  }

  static std::string In(const std::string& file) { return std::string(kFolder) + "/" + file; }

  // A Live Photo, a clip (when the build could make one), a favourite, a
  // photo only in iCloud, a hidden one, and two albums.
  void WritePhone() {
    // One JPEG serves for all three photos, so the tiles can be expected to differ only in their
    // badges.
    const std::string photo = picture_test::Jpeg(picture_test::Banded(400, 300), 90);
    phone_.Write(In("IMG_0001.JPG"), photo);
    // Exactly ten bytes, which the size check for the Live Photo adds to the length of the JPEG.
    phone_.Write(In("IMG_0001.MOV"), "the motion");
    const std::string clip = std::string(GLIDEPATH_CLIP_FIXTURES) + "/hevc-index-at-end.mov";
    has_clip_ = std::filesystem::exists(clip);
    // Without the clip a file of that name is still written, so the lists and counts are the same
    // in either build.
    phone_.Write(In("IMG_0002.MOV"), has_clip_ ? picture_test::ReadBytes(clip) : "no clip");
    phone_.Write(In("IMG_0003.JPG"), photo);
    phone_.Write(In("IMG_0005.JPG"), photo);
    std::vector<demo::LibraryAsset> assets(5);
    // IMG_0004.HEIC is listed here but not written to the folder, which makes it the photo only in
    // iCloud.
    const char* files[] = {"IMG_0001.JPG", "IMG_0002.MOV", "IMG_0003.JPG", "IMG_0004.HEIC",
                           "IMG_0005.JPG"};
    for (size_t i = 0; i < assets.size(); ++i) {
      assets[i].folder = kFolder;
      assets[i].file = files[i];
      // Times rise by one second per asset, so the order by date is the order of this array.
      assets[i].taken = 1700000000 + static_cast<int64_t>(i);
    }
    // From here the assets are, in order, the Live Photo, the two-second clip, the favourite, the
    // cloud photo and the hidden one.
    assets[0].subtype = 2;
    assets[1].kind = 1;
    assets[1].duration = 2;
    assets[2].favorite = true;
    assets[3].size = 4000;
    assets[4].hidden = true;
    // Album members are indices into assets. Trip lists 1 before 0, against the order by date, and
    // Family holds the favourite and the hidden photo, so its count depends on the option.
    ASSERT_TRUE(demo::WritePhotoLibrary(phone_ / "PhotoData/Photos.sqlite",
                                        demo::PhotoSchema::kIos16, assets,
                                        {{"Trip", {1, 0}}, {"Family", {2, 4}}}));
  }

  // Offers the device as a completed detection does and chooses it.
  void ChooseDevice() {
    IncrementPictureGenerations();
    DeviceContextList& list = AppData::current_device_list_;
    {
      // Covers the change of roll_ as well as of the list, so code that takes the same lock cannot
      // see an entry half filled in.
      wxMutexLocker lock(AppData::current_device_list_lock_);
      roll_.reset((*device_)->GetCameraRollList(device_->get(), 0, 0));
      // Applied before the tree is built, since the counts in the node labels follow from it.
      camera_roll::ApplyShowHidden(roll_.get(), OptionData::data_.show_hidden);
      list.count = 1;
      list.current_index = 0;
      DeviceContext& device = list.items[0];
      device = DeviceContext();
      device.connected = true;
      // The device, its info and its roll are passed as raw pointers. The fixture keeps ownership.
      device.device = wrapper_.get();
      device.id = "camera-roll-test-phone";
      device.name = "Camera Phone";
      device.info = info_.get();
      device.camera_roll_list = roll_.get();
    }
    TransferApp& app = wxGetApp();
    app.device_combo_box_->Clear();
    app.device_combo_box_->Append(list.items[0].name, new SelectionComboBoxData(list.items[0], 0));
    // Sent after the block above has released the lock, so a handler that takes it does not
    // deadlock on this thread.
    wxCommandEvent select(wxEVT_COMBOBOX, kDeviceComboBoxId);
    select.SetEventObject(app.device_combo_box_);
    select.SetInt(0);
    app.left_pane_->GetEventHandler()->ProcessEvent(select);
  }

  static wxTreeItemId CameraRollNode() {
    wxTreeCtrl* tree = wxGetApp().navigation_tree_;
    wxTreeItemIdValue cookie;
    // Only the direct children of the root are searched, and by prefix, because the label ends in
    // a count.
    for (wxTreeItemId node = tree->GetFirstChild(tree->GetRootItem(), cookie); node.IsOk();
         node = tree->GetNextChild(tree->GetRootItem(), cookie)) {
      if (tree->GetItemText(node).StartsWith("Camera Roll")) return node;
    }
    return wxTreeItemId();
  }

  static Strings Children(const wxTreeItemId& node) {
    wxTreeCtrl* tree = wxGetApp().navigation_tree_;
    Strings labels;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(node, cookie); child.IsOk();
         child = tree->GetNextChild(node, cookie)) {
      labels.push_back(tree->GetItemText(child).utf8_string());
    }
    return labels;
  }

  static wxTreeItemId Child(const wxTreeItemId& node, const std::string& prefix) {
    wxTreeCtrl* tree = wxGetApp().navigation_tree_;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(node, cookie); child.IsOk();
         child = tree->GetNextChild(node, cookie)) {
      // A prefix is enough: "Trip" finds "Trip (2)" whatever the count is.
      if (tree->GetItemText(child).StartsWith(prefix)) return child;
    }
    return wxTreeItemId();
  }

  static PictureGridView* Grid() { return wxGetApp().camera_roll_icon_view_; }
  static const pictures::PictureItems& Items() { return Grid()->items(); }
  static Strings GridPaths() {
    Strings paths;
    for (size_t i = 0; i < Items().size(); ++i) paths.emplace_back(Items().Path(i));
    return paths;
  }

  // Declared before the activator, so it is destroyed after it. Likewise phone_ comes before
  // device_, which is built on its path, and device_ before wrapper_.
  wxGUIEventLoop loop_;
  std::unique_ptr<wxEventLoopActivator> activator_;
  TransferFrame* frame_ = nullptr;
  device_test::TempFolder phone_;
  PlistHandle roll_;
  PlistHandle info_{plist_new_dict()};
  std::unique_ptr<device_test::FolderDevice> device_;
  std::unique_ptr<Device> wrapper_;
  bool has_clip_ = false;
};

TEST_F(CameraRollViewsTest, AlbumNodesShowAndExportTheirPictures) {
  ChooseDevice();
  wxTreeCtrl* tree = wxGetApp().navigation_tree_;
  const wxTreeItemId roll = CameraRollNode();
  ASSERT_TRUE(roll.IsOk());
  // The hidden photo is left out; the one only in iCloud is listed.
  EXPECT_EQ(tree->GetItemText(roll).utf8_string(), "Camera Roll (4)");
  // Of Family's two photos the hidden one is not counted, which leaves 1.
  EXPECT_EQ(Children(roll), (Strings{"Favourites (1)", "Trip (2)", "Family (1)"}));

  tree->SelectItem(Child(roll, "Trip"));
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_TRUE(wxGetApp().right_pane_->ZLIsShown(kRightPaneCameraRollIcons));
  // The pictures keep the album's own order, clip first, not the order by date.
  EXPECT_EQ(GridPaths(), (Strings{In("IMG_0002.MOV"), In("IMG_0001.JPG")}));
  // Its node menu exports the album into a folder named after it.
  auto* data = static_cast<NavigationTreeCtrlData*>(tree->GetItemData(Child(roll, "Trip")));
  EXPECT_EQ(data->kind, kCategoryCameraRoll);
  // The caller owns the menu that is returned, so it is held here and freed at the end of the
  // test.
  std::unique_ptr<wxMenu> menu(
      wxGetApp().left_pane_->CreateNavigationPopupMenu(data->kind, data->catalogue));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), "Export Album");
  const ExportCatalogInfo album = ExportCommands::FromCatalogCommand(
      ExportCatalogId(kCategoryCameraRoll), static_cast<plist_t>(data->catalogue));
  ASSERT_EQ(album.items.size(), 2u);
  EXPECT_EQ(album.items[0].catalog, "Trip");
  // Item 1 is IMG_0001.JPG. Its motion file travels with it and is not an item of its own, so the
  // album still counts two.
  EXPECT_EQ(album.items[1].picture.motion, In("IMG_0001.MOV"));
  // The Export button on the album's pictures does the same.
  const ExportCatalogInfo shown = ExportCommands::FromShownView(ExportScope::kTickedElseShown);
  ASSERT_EQ(shown.items.size(), 2u);
  EXPECT_EQ(shown.items[1].catalog, "Trip");

  tree->SelectItem(roll);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(Items().size(), 4u);
  const ExportCatalogInfo whole = ExportCommands::FromShownView(ExportScope::kTickedElseShown);
  EXPECT_EQ(whole.items[0].catalog, "");
  // Whole, the camera roll says what it leaves out.
  const ExportCatalogInfo all =
      ExportCommands::FromCatalogCommand(ExportCatalogId(kCategoryCameraRoll), nullptr);
  // The null catalogue stands for the whole camera roll, and the one photo left out is
  // IMG_0005.JPG.
  EXPECT_EQ(all.left_out_hidden, 1);

  // Hidden photos on request: the tree is made again with them.
  OptionData::data_.show_hidden = true;
  wxGetApp().left_pane_->ZLApplyCameraRollOptions();
  ASSERT_TRUE(PumpUntilIdle());
  // The nodes are looked up again because rebuilding the tree invalidates the ids held in roll.
  EXPECT_EQ(tree->GetItemText(CameraRollNode()).utf8_string(), "Camera Roll (5)");
  EXPECT_EQ(Children(CameraRollNode()), (Strings{"Favourites (1)", "Trip (2)", "Family (2)"}));
}

// Whether any pixel of the region is near the colour.
bool Shows(const wxImage& image, const wxRect& region, const wxColour& colour, int tolerance = 24) {
  for (int y = region.y; y < region.GetBottom(); ++y) {
    for (int x = region.x; x < region.GetRight(); ++x) {
      // Positions outside the image are skipped, as reading a pixel there is not valid. A region
      // wholly outside therefore counts as not showing the colour.
      if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight()) continue;
      // All three channels must be within the tolerance. With 24, a red of 0x20 (32) accepts 8 to
      // 56.
      if (std::abs(image.GetRed(x, y) - colour.Red()) <= tolerance &&
          std::abs(image.GetGreen(x, y) - colour.Green()) <= tolerance &&
          std::abs(image.GetBlue(x, y) - colour.Blue()) <= tolerance) {
        return true;
      }
    }
  }
  return false;
}

TEST_F(CameraRollViewsTest, TilesShowLiveCloudAndVideos) {
  ChooseDevice();
  wxGetApp().navigation_tree_->SelectItem(CameraRollNode());
  // Thumbnails arrive over time, so the looks and rendered tiles can be checked only once each
  // picture has been tried, including the one that has no file.
  ASSERT_TRUE(WaitUntil([] { return Items().IsAllPictureShow(); }, "every picture to be tried"));
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_EQ(GridPaths(), (Strings{In("IMG_0001.JPG"), In("IMG_0002.MOV"), In("IMG_0003.JPG"),
                                  In("IMG_0004.HEIC")}));
  EXPECT_EQ(Items().marks(0), browse::kMarkLive);
  EXPECT_EQ(Items().marks(3), browse::kMarkCloud);
  EXPECT_EQ(Items().look(0), pictures::ItemLook::kThumbnail);
  // Counts and sizes take both files of a Live Photo.
  EXPECT_EQ(Items().Size(0), std::filesystem::file_size(phone_ / In("IMG_0001.JPG")) + 10);

  // The dark ground shared by the LIVE badge, the cloud and the video length. Which mark is meant
  // is decided by the region searched: top left, bottom left or bottom right of the square.
  const wxColour tag(0x20, 0x24, 0x2a);
  // The cell: a 10-pixel padding, then the 100 x 100 square.
  const wxImage live = Grid()->RenderItem(0).ConvertToImage();
  EXPECT_TRUE(Shows(live, wxRect(10, 10, 40, 40), tag)) << "LIVE badge";
  EXPECT_FALSE(Shows(live, wxRect(10, 85, 30, 25), tag)) << "no cloud";
  const wxImage cloud = Grid()->RenderItem(3).ConvertToImage();
  EXPECT_TRUE(Shows(cloud, wxRect(10, 80, 30, 30), tag)) << "cloud";
  EXPECT_FALSE(Shows(cloud, wxRect(10, 10, 40, 20), tag)) << "no LIVE badge";
  // The favourite carries neither mark, so it proves that the photo itself has no pixels near the
  // tag colour at the top left.
  const wxImage plain = Grid()->RenderItem(2).ConvertToImage();
  EXPECT_FALSE(Shows(plain, wxRect(10, 10, 40, 40), tag));

  // Leaves the test here, after the checks that need no clip, so those still count in a build
  // without one.
  if (!has_clip_) GTEST_SKIP() << "no clip: ffmpeg with libx265 was missing at build time";
  // The clip's first frame (a test pattern, not the grey placeholder) with
  // its length.
  EXPECT_EQ(Items().look(1), pictures::ItemLook::kThumbnail);
  EXPECT_EQ(Items().Seconds(1), 2u);
  const wxImage video = Grid()->RenderItem(1).ConvertToImage();
  EXPECT_TRUE(Shows(video, wxRect(70, 70, 40, 40), tag)) << "length";
  // The small region lies near the middle of the square, away from the length label. The narrow
  // tolerance of 4 keeps light pixels of the frame from passing for the placeholder's colour.
  EXPECT_FALSE(Shows(video, wxRect(40, 55, 20, 8), wxColour(0xe8, 0xec, 0xf1), 4))
      << "a frame, not the placeholder";
}

}  // namespace
