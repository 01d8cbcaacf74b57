// SPDX-License-Identifier: GPL-3.0-or-later
// Detection end to end on real windows: the worker runs against a fake device
// table and its completion event is handled by the navigation pane.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glidepath/ipod_reader.h>
#include <glidepath/usb_stack.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include "app/client.h"
#include "app/transfer_app.h"
#include "core/app_data.h"
#include "core/device/device_messages.h"
#include "core/device/device_watcher.h"
#include "core/device/fake_device_service.h"
#include "core/events.h"
#include "core/util/zl_app_path.h"
#include "support/gui_test_support.h"
#include "support/test_support.h"
#include "usb_simulator.h"
#include "window/left_pane.h"
#include "window/no_device_view.h"
#include "window/right_pane.h"
#include "window/status_bar.h"

namespace {

namespace fs = std::filesystem;
using glidepath_test::FakeDeviceEntry;
using glidepath_test::ScopedDeviceService;
using glidepath_test::ScopedFakeDeviceService;

// The library's own service table, with one folder device after the USB ones.
struct LibraryService {
  // The table made here is freed by the destructor, so a ScopedDeviceService built on it has to
  // end first; TearDown resets the two in that order.
  explicit LibraryService(const std::string& folder) : table(CreatePodDeviceService()) {
    PodDeviceServiceAddFolder(table, folder.c_str());
  }
  ~LibraryService() { FreePodDeviceService(table); }
  PodDeviceService* table;
};

// Answers every modal dialog at once and keeps what the message boxes said.
class MessageBoxRecorder : public wxModalDialogHook {
 public:
  // Being registered from construction on, the hook answers each modal dialog shown while the
  // fixture lives. A test that needs a dialog to run its own modal loop has to call Unregister
  // first.
  MessageBoxRecorder() { Register(); }
  ~MessageBoxRecorder() override { Unregister(); }

  // The two lists grow in step, one entry each per message box in the order shown. Nothing here
  // empties them; a test that detects several times clears them itself.
  std::vector<wxString> captions;
  std::vector<wxString> messages;

 protected:
  // Any result other than wxID_NONE makes wxWidgets skip the dialog and return that value from
  // ShowModal, so no test blocks on a box. Other kinds of dialog are answered the same way but
  // leave no record.
  int Enter(wxDialog* dialog) override {
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
      captions.push_back(box->GetCaption());
      messages.push_back(box->GetMessage());
    }
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}
};

// Only the first member and the name are set; the rest stays at FakeDeviceEntry's defaults. An
// entry made without this helper has no name and is listed as "Unknown Device".
FakeDeviceEntry Healthy(const std::string& value, const std::string& name) {
  FakeDeviceEntry entry{value};
  entry.name = name;
  return entry;
}

// The result code picks the message: 4 leads to the passcode text and 3 to "No device detected".
// The name equals the value, so a failing device that got listed after all would be recognised in
// the labels.
FakeDeviceEntry Failing(const std::string& value, int init_result) {
  FakeDeviceEntry entry = Healthy(value, value);
  entry.init_result = init_result;
  return entry;
}

// Reads the rows in the selector's own order, so a comparison with this list checks the sorting as
// well as the names.
std::vector<wxString> Labels(wxComboBox* combo) {
  std::vector<wxString> labels;
  for (unsigned i = 0; i < combo->GetCount(); ++i) labels.push_back(combo->GetString(i));
  return labels;
}

// Builds the real windows around the application's global registry, starts detections in them and
// waits for the report. A test installs either fake entries through service_ or the library
// through library_ and library_scope_. The objects depend on one another, which is why TearDown
// releases them one by one instead of leaving it to the destructor.
class DetectionTest : public testing::Test {
 protected:
  void SetUp() override {
    glidepath_test::UseTemporaryDocuments();
    frame_ = new wxFrame(nullptr, wxID_ANY, "detection", wxDefaultPosition, wxSize(1000, 700));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Nothing in this function assigns left_pane_, yet the Bind below goes through it: building
    // the windows is what fills the registry, so they have to come first.
    sizer->Add(new Client(frame_, wxID_ANY, wxDefaultPosition, wxDefaultSize), 1, wxEXPAND);
    app().status_bar_ = new StatusBar(frame_, wxID_ANY, wxDefaultPosition, wxSize(-1, 30));
    sizer->Add(app().status_bar_, 0, wxEXPAND);
    frame_->SetSizer(sizer);
    frame_->Show();
    // wxWidgets tries dynamically bound handlers before event tables, and the latest binding
    // first. Bound after the pane was built, this handler therefore sees the event ahead of the
    // pane's own.
    left()->Bind(wxEVT_THREAD, &DetectionTest::OnDetectionCompleted, this,
                 kThreadEventDetectDeviceCompleted);
  }

  void TearDown() override {
    // The pane goes with the frame, so the handler has to be unbound while left() still points at
    // a live window.
    left()->Unbind(wxEVT_THREAD, &DetectionTest::OnDetectionCompleted, this,
                   kThreadEventDetectDeviceCompleted);
    // A direct delete destroys the windows before the next line runs; Destroy() on a frame would
    // put it off to idle time, when the records they borrow would already be gone.
    delete frame_;
    TransferApp& registry = app();
    // The application object outlives the test, so pointers into the deleted frame would otherwise
    // dangle into the next one.
    registry.left_pane_ = nullptr;
    registry.right_pane_ = nullptr;
    registry.status_bar_ = nullptr;
    registry.device_combo_box_ = nullptr;
    registry.refresh_button_ = nullptr;
    registry.navigation_tree_ = nullptr;
    registry.no_device_view_ = nullptr;
    registry.device_info_view_ = nullptr;
    registry.device_content_view_ = nullptr;
    // The records borrowed by the windows go after the windows, and the
    // devices they were read from after the records.
    service_.reset();
    // The scope was built from library_->table and ends before that table is freed. The simulator
    // serves folders that lie in media_, so it goes before them.
    library_scope_.reset();
    library_.reset();
    sim_.reset();
    media_.reset();
  }

  static TransferApp& app() { return wxGetApp(); }
  static LeftPane* left() { return app().left_pane_; }
  static wxComboBox* combo() { return app().device_combo_box_; }
  static wxTreeCtrl* tree() { return app().navigation_tree_; }
  static wxString status() { return app().status_bar_->hint()->GetLabel(); }
  /// The status bar's waiting task; empty when none is shown.
  static wxString task() {
    // The label can keep the text of a wait that is over, so it counts only while both it and its
    // Cancel button are shown.
    StatusBar* bar = app().status_bar_;
    return bar->task()->IsShown() && bar->cancel_button()->IsShown() ? bar->task()->GetLabel()
                                                                     : wxString();
  }
  /// The getting-started view's text, its line breaks and runs of blanks
  /// (where it was wrapped) each one blank, as Flat() makes any text.
  static wxString notice() { return Flat(app().no_device_view_->instruction_text()->GetLabel()); }
  // A blank is added only if the result does not already end in one; the empty() test keeps Last()
  // off an empty string. Only the right end is trimmed, so one leading blank survives: "\n a \n\nb
  // " becomes " a b".
  static wxString Flat(const wxString& text) {
    wxString flat;
    for (wxUniChar c : text) {
      const bool blank = c == ' ' || c == '\n';
      if (!blank || flat.empty() || flat.Last() != ' ') flat += blank ? wxUniChar(' ') : c;
    }
    return flat.Trim();
  }

  // Runs a detection of `devices` and waits for the worker's report.
  void Detect(std::vector<FakeDeviceEntry> devices) {
    // Without this reset, make_unique would build the new scope while the old one is still
    // installed, and the old one would end after the new one had begun.
    service_.reset();
    service_ = std::make_unique<ScopedFakeDeviceService>(std::move(devices));
    left()->ZLDetectDevice();
    WaitForCompletion();
  }

  // `since_now` false: a completion already seen (completed_ set) counts.
  void WaitForCompletion(bool since_now = true) {
    // The report is a queued event and is handled only when a loop runs, so clearing the flag
    // after the detection was started does not lose it, provided no events were handled in
    // between.
    if (since_now) completed_ = false;
    if (completed_) return;
    // Run() dispatches events until either OnDetectionCompleted, which finds this loop through
    // loop_, or the 20 second timer asks it to exit. The flag, not the end of the loop, tells
    // which of the two happened.
    wxGUIEventLoop loop;
    loop_ = &loop;
    wxTimer timeout;
    timeout.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.ScheduleExit(); });
    timeout.StartOnce(20000);
    loop.Run();
    // The loop is a local object; a completion that arrives after this function must not find its
    // address.
    loop_ = nullptr;
    // A fatal assertion leaves only this function, so the calling test still goes on to its next
    // statement after a timeout.
    ASSERT_TRUE(completed_) << "the detection worker never reported";
  }

  void OnDetectionCompleted(wxThreadEvent& event) {
    // The pane's own handler runs right after this one.
    event.Skip();
    completed_ = true;
    // ScheduleExit lets the current event finish, so by the time Run() returns the pane's handler
    // has filled the selector and the tree. With loop_ null, as when a dialog's loop handles the
    // event, the flag alone is kept.
    if (loop_ != nullptr) loop_->ScheduleExit();
  }

  // Needs an earlier Detect() in the same test; service_ is null before that and in the tests that
  // use the library itself.
  glidepath_test::FakeDeviceService& fake() { return service_->fake(); }

  // The demo device's media area in media_, written anew; its folder.
  std::string MakeDemoMedia() {
    media_ = std::make_unique<device_test::TempFolder>();
    const std::string media = *media_ / "media";
    device_test::ToolRun demo =
        device_test::RunProgram(GLIDEPATH_DEMO_DEVICE_TOOL, {"--out", media});
    // Google Test's ASSERT macros cannot be used in a function that returns a value, so the
    // failure is only recorded here. Callers stop on it with ASSERT_FALSE(HasFailure()).
    EXPECT_EQ(demo.status, 0) << demo.err;
    return media;
  }

  // The library itself, with simulated USB devices and the folder device
  // `folder` (none when it does not exist).
  void UseLibraryWith(const std::vector<device_test::SimDevice>& devices,
                      const std::string& folder) {
    // If the simulator does not come up, this returns with no service installed. Each object is
    // built on the one before it, and TearDown releases them in reverse.
    sim_ = std::make_unique<device_test::UsbSimulator>(devices);
    ASSERT_TRUE(sim_->ready());
    library_ = std::make_unique<LibraryService>(folder);
    library_scope_ = std::make_unique<ScopedDeviceService>(library_->table);
  }

  wxFrame* frame_ = nullptr;
  std::unique_ptr<ScopedFakeDeviceService> service_;
  std::unique_ptr<device_test::TempFolder> media_;
  std::unique_ptr<device_test::UsbSimulator> sim_;
  std::unique_ptr<LibraryService> library_;
  std::unique_ptr<ScopedDeviceService> library_scope_;
  MessageBoxRecorder boxes_;
  // Points into WaitForCompletion's stack frame while it runs and is null otherwise.
  wxGUIEventLoop* loop_ = nullptr;
  // Set by the event handler and cleared by whoever is about to wait. Both happen on the GUI
  // thread, so it needs no lock.
  bool completed_ = false;
};

// One detection and its expected outcome: the texts of the message boxes in order and the
// selector's rows. An empty `listed` also means an empty tree and right pane view 0.
struct Scenario {
  const char* what;
  std::vector<FakeDeviceEntry> devices;
  std::vector<wxString> messages;
  std::vector<wxString> listed;
};

TEST_F(DetectionTest, ListsOpenedDevicesByNameAndReportsTheFirstFailure) {
  const char* kLocked = "Device is protected by passcode,unlock it first.";
  const char* kAbsent = "No device detected, try to connect it.";
  const char* kFailed = "Device connect failed.";
  FakeDeviceEntry unnamed{"u1"};
  FakeDeviceEntry not_made = Healthy("m1", "Never");
  not_made.create_fails = true;

  // In "two failures" the result 3 of "a" gives the one message and the 9 of "b" adds none. In the
  // rows that mix a failure with "Bravo", the failure is told and the healthy device is listed all
  // the same.
  const Scenario scenarios[] = {
      {"no device", {}, {}, {}},
      {"locked, then healthy", {Failing("a", 4), Healthy("b", "Bravo")}, {kLocked}, {"Bravo"}},
      {"two failures", {Failing("a", 3), Failing("b", 9)}, {kAbsent}, {}},
      {"names sort against detection order",
       {Healthy("a", "Zulu"), Healthy("b", "Alpha"), Healthy("c", "Mike")},
       {},
       {"Alpha", "Mike", "Zulu"}},
      {"no name", {unnamed}, {}, {"Unknown Device"}},
      {"library makes no device", {not_made, Healthy("b", "Bravo")}, {kFailed}, {"Bravo"}},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.what);
    boxes_.messages.clear();
    boxes_.captions.clear();
    Detect(s.devices);

    EXPECT_EQ(boxes_.messages, s.messages);
    // Builds one "Warn!" per expected message; without messages both sides are empty.
    EXPECT_EQ(boxes_.captions, std::vector<wxString>(s.messages.size(), "Warn!"));
    EXPECT_EQ(Labels(combo()), s.listed);
    EXPECT_TRUE(app().refresh_button_->IsEnabled());
    EXPECT_EQ(status(), "");
    if (s.listed.empty()) {
      EXPECT_TRUE(app().right_pane_->ZLIsShown(0));
      EXPECT_EQ(tree()->GetCount(), 0u);
    } else {
      // The first device in the selector's order is selected and shown.
      EXPECT_EQ(combo()->GetSelection(), 0);
      EXPECT_EQ(tree()->GetItemText(tree()->GetRootItem()), s.listed[0]);
      EXPECT_EQ(tree()->GetSelection(), tree()->GetRootItem());
      EXPECT_TRUE(app().right_pane_->ZLIsShown(1));
      // The records keep the order of detection while the selector is sorted. With Zulu, Alpha and
      // Mike, row 0 is "Alpha" but its record has index 1, so the name has to be looked up through
      // current_index.
      const DeviceContextList& list = AppData::current_device_list_;
      EXPECT_EQ(list.items[list.current_index].name, s.listed[0]);
    }
  }
}

TEST_F(DetectionTest, OpensTheFirstTenDevicesOnly) {
  std::vector<FakeDeviceEntry> devices;
  // The names run from "Device 10" to "Device 20", all with two digits, so sorting keeps the order
  // of detection and the one left out is "Device 20".
  for (int i = 0; i < 11; ++i) {
    devices.push_back(Healthy("dev" + std::to_string(i), "Device " + std::to_string(i + 10)));
  }
  Detect(devices);
  EXPECT_EQ(AppData::current_device_list_.count, 10);
  EXPECT_EQ(combo()->GetCount(), 10u);
  // Ten creations and ten initialisations show that the eleventh device is not opened at all,
  // rather than opened and then hidden.
  EXPECT_EQ(fake().created.size(), 10u);
  EXPECT_EQ(fake().init_folders.size(), 10u);
  EXPECT_EQ(combo()->FindString("Device 20"), wxNOT_FOUND);
  EXPECT_TRUE(boxes_.messages.empty());
}

TEST_F(DetectionTest, PathEntryIsListedWithoutAWorkingFolder) {
  const fs::path working(ZLAppPath::GetTemporaryDir().utf8_string());
  // The same rule is checked from two sides: the fake notes the folders it was initialised with,
  // and the directory itself must hold as many entries afterwards as now.
  const auto before = std::distance(fs::directory_iterator(working), fs::directory_iterator());
  FakeDeviceEntry mirror = Healthy("/media/mirror", "Mirror");
  mirror.type = "path";
  mirror.camera_roll = 0;  // whose thumbnails would have a cache of their own
  Detect({mirror});
  EXPECT_EQ(Labels(combo()), std::vector<wxString>{"Mirror"});
  EXPECT_TRUE(fake().init_folders.empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(working), fs::directory_iterator()), before);
}

TEST_F(DetectionTest, RefreshEmptiesTheSelectorAndTreeThenShowsTheSameDeviceAgain) {
  Detect({Healthy("a", "Zulu"), Healthy("b", "Alpha")});
  // SetSelection changes the row without sending an event, so the choice is also handed to the
  // pane as the event a user's click would cause.
  combo()->SetSelection(1);
  wxCommandEvent select(wxEVT_COMBOBOX, kDeviceComboBoxId);
  select.SetInt(1);
  left()->GetEventHandler()->ProcessEvent(select);
  ASSERT_EQ(tree()->GetItemText(tree()->GetRootItem()), "Zulu");
  // Row 1 of the sorted selector is "Zulu", which was detected first and is therefore record 0.
  ASSERT_EQ(AppData::current_device_list_.current_index, 0);

  wxCommandEvent click(wxEVT_BUTTON, kRefreshButtonId);
  // The click is handled before ProcessEvent returns, but the worker's report waits for an event
  // loop. The checks up to WaitForCompletion therefore see the state in between, however fast the
  // worker is.
  left()->GetEventHandler()->ProcessEvent(click);
  // Detecting: nothing that borrows the records is left.
  EXPECT_EQ(tree()->GetCount(), 0u);
  EXPECT_TRUE(combo()->IsListEmpty());
  EXPECT_TRUE(app().right_pane_->ZLIsShown(0));
  EXPECT_FALSE(app().refresh_button_->IsEnabled());
  EXPECT_EQ(status(), "Detecting ...");

  WaitForCompletion();
  // The worker released both records of the first detection before reopening.
  EXPECT_EQ(fake().freed, 2);
  EXPECT_EQ(Labels(combo()), (std::vector<wxString>{"Alpha", "Zulu"}));
  // The device shown before the Refresh is shown again.
  EXPECT_EQ(combo()->GetSelection(), 1);
  EXPECT_EQ(tree()->GetItemText(tree()->GetRootItem()), "Zulu");
  EXPECT_TRUE(app().refresh_button_->IsEnabled());
}

// A Refresh while a cancelled export is still inside a device call: the
// pane shows the detection at once and goes on handling events; the worker
// frees the device only after the export has left it.
TEST_F(DetectionTest, RefreshWhileAnExportHoldsTheDeviceWaitsWithoutFreezingTheWindow) {
  Detect({Healthy("a", "Alpha")});
  // Plays the part of the running export: as long as this lease lives, the detection worker has to
  // wait at device_use_ before it may free the records.
  auto export_lease = std::make_unique<DeviceUseLease>(AppData::device_use_);
  completed_ = false;
  wxCommandEvent click(wxEVT_BUTTON, kRefreshButtonId);
  left()->GetEventHandler()->ProcessEvent(click);
  bool handled = false;
  // Runs only when the window's event queue is served. Seeing it done while one waiter stands at
  // the lease shows that the worker is waiting and not the GUI thread.
  left()->CallAfter([&handled] { handled = true; });
  ASSERT_TRUE(
      glidepath_test::WaitUntil([&] { return handled && AppData::device_use_.waiting() == 1; },
                                "the window to handle events while the detection waits"));
  EXPECT_FALSE(completed_);
  EXPECT_EQ(status(), "Detecting ...");
  EXPECT_EQ(fake().freed, 0);

  // No event is handled between this line and the wait, so the report cannot slip past the flag
  // that WaitForCompletion clears.
  export_lease.reset();
  WaitForCompletion();
  EXPECT_EQ(fake().freed, 1);
  EXPECT_EQ(Labels(combo()), std::vector<wxString>{"Alpha"});
}

// Returns the label and image index of the direct children, in display order, so that one
// comparison covers names, counts, icons and sequence. Deeper levels need a call of their own.
std::vector<std::pair<wxString, int>> Children(wxTreeCtrl* tree, const wxTreeItemId& parent) {
  std::vector<std::pair<wxString, int>> children;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId item = tree->GetFirstChild(parent, cookie); item.IsOk();
       item = tree->GetNextChild(parent, cookie)) {
    children.emplace_back(tree->GetItemText(item), tree->GetItemImage(item));
  }
  return children;
}

// The first node, depth first from `from`, for which `match` holds.
wxTreeItemId FindIf(wxTreeCtrl* tree, const wxTreeItemId& from,
                    const std::function<bool(const wxTreeItemId&)>& match) {
  // A node is tested before its children, so a matching parent wins over a match below it. Without
  // a match the result is an invalid item, and callers have to check IsOk() before using it.
  if (match(from)) return from;
  // The cookie holds the position among one parent's children. Each level of the recursion has its
  // own, so the search below a child does not disturb the walk over its siblings.
  wxTreeItemIdValue cookie;
  for (wxTreeItemId item = tree->GetFirstChild(from, cookie); item.IsOk();
       item = tree->GetNextChild(from, cookie)) {
    const wxTreeItemId found = FindIf(tree, item, match);
    if (found.IsOk()) return found;
  }
  return wxTreeItemId();
}

// Compares the whole label, count included: "Books" alone does not find "Books (2)".
wxTreeItemId Find(wxTreeCtrl* tree, const wxTreeItemId& from, const wxString& label) {
  return FindIf(tree, from,
                [&](const wxTreeItemId& item) { return tree->GetItemText(item) == label; });
}

using Nodes = std::vector<std::pair<wxString, int>>;

// The library itself, a simulated USB device and a folder device: both are
// listed, each with its own tree, and one that waits for "Trust" is asked
// to pair, the wait said in the status bar.
TEST_F(DetectionTest, ListsAUsbDeviceBesideAFolderDevice) {
  const char kPhone[] = "00008030-000A11CE00000001";
  const char kPending[] = "00008030-000A11CE00000002";
  const std::string media = MakeDemoMedia();
  ASSERT_FALSE(HasFailure());
  // Compared at the end, to show that reading over USB and from the folder leaves the media area
  // as it was.
  const std::string before = device_test::TreeSnapshot(media);
  sim_ = std::make_unique<device_test::UsbSimulator>(std::vector<device_test::SimDevice>{
      {kPhone, media, "trusted", {{"name", "\"Ada's iPhone\""}}}, {kPending, media, "pending"}});
  ASSERT_TRUE(sim_->ready());
  library_ = std::make_unique<LibraryService>(media);
  library_scope_ = std::make_unique<ScopedDeviceService>(library_->table);
  left()->ZLDetectDevice();
  WaitForCompletion();

  EXPECT_TRUE(boxes_.messages.empty());
  EXPECT_TRUE(left()->pairing().pairing());
  // The pending device was set up without a name, so the text carries the one the simulator gives
  // by itself.
  EXPECT_EQ(task(),
            "Waiting for \"Simulated iPhone\" to trust this computer: unlock it and tap "
            "Trust when it asks.");
  EXPECT_EQ(Labels(combo()), (std::vector<wxString>{"Ada's iPhone", "Demo iPhone"}));
  const DeviceContextList& list = AppData::current_device_list_;
  // Three records but only two rows: the device that waits for trust keeps its place as record 1,
  // marked as not connected, and is left out of the selector.
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(list.items[0].type, "usb");
  EXPECT_EQ(list.items[0].id, kPhone);
  EXPECT_FALSE(list.items[1].connected);
  EXPECT_EQ(list.items[2].type, "path");
  // The same media area gives the same tree over USB as from the folder.
  EXPECT_EQ(tree()->GetItemText(tree()->GetRootItem()), "Ada's iPhone");
  const Nodes usb = Children(tree(), tree()->GetRootItem());
  // Keeps the later comparison with the folder device's tree from passing on two trees that are
  // empty or nearly so.
  EXPECT_GE(usb.size(), 5u);
  combo()->SetSelection(1);
  wxCommandEvent select(wxEVT_COMBOBOX, kDeviceComboBoxId);
  select.SetInt(1);
  left()->GetEventHandler()->ProcessEvent(select);
  EXPECT_EQ(tree()->GetItemText(tree()->GetRootItem()), "Demo iPhone");
  EXPECT_EQ(Children(tree(), tree()->GetRootItem()), usb);

  EXPECT_TRUE(sim_->WriteAttempts().empty());
  EXPECT_EQ(device_test::TreeSnapshot(media), before);
}

// A device that does not trust this computer is asked on a worker of its own
// once the detection has ended: locked first, then asking, then trusted and
// listed by the detection that the pairing starts.
TEST_F(DetectionTest, PairsADeviceThatWaitsForTrustAndThenListsIt) {
  const char kPhone[] = "00008030-000A11CE00000001";
  const std::string media = MakeDemoMedia();
  ASSERT_FALSE(HasFailure());
  // The simulator's settings are written as literals, so a text value carries its own quotes while
  // numbers and true or false do not.
  UseLibraryWith({{kPhone, media, "locked", {{"name", "\"Ada's iPhone\""}}}},
                 *media_ / "no-such-folder");
  left()->ZLDetectDevice();
  WaitForCompletion();
  EXPECT_TRUE(boxes_.messages.empty());
  EXPECT_TRUE(Labels(combo()).empty());
  EXPECT_TRUE(app().right_pane_->ZLIsShown(kRightPaneGettingStarted));
  EXPECT_TRUE(notice().StartsWith("\"Ada's iPhone\" does not trust this computer yet")) << notice();
  ASSERT_TRUE(glidepath_test::WaitUntil(
      [] { return task().StartsWith("\"Ada's iPhone\" is locked: unlock it with its passcode"); },
      "the passcode to be asked for"));
  // The device is unlocked only after the passcode was asked for; done earlier, the worker could
  // go straight to the trust question and the first text might not appear.
  sim_->Unlock(kPhone);
  ASSERT_TRUE(glidepath_test::WaitUntil(
      [] { return task().StartsWith("Waiting for \"Ada's iPhone\" to trust this computer"); },
      "the question to be shown"));
  // The flag is still set from the first detection. The one to wait for now is started by the
  // pairing once the tap is answered, not by this test.
  completed_ = false;
  sim_->Tap(kPhone, true);
  WaitForCompletion();
  EXPECT_EQ(Labels(combo()), std::vector<wxString>{"Ada's iPhone"});
  EXPECT_EQ(tree()->GetItemText(tree()->GetRootItem()), "Ada's iPhone");
  EXPECT_FALSE(left()->pairing().pairing());
  EXPECT_TRUE(task().empty());
  EXPECT_TRUE(boxes_.messages.empty());
  EXPECT_TRUE(sim_->WriteAttempts().empty());
}

// "Don't Trust", and Cancel: each said, neither asked again by a Refresh,
// both asked again through "Pair this device again".
TEST_F(DetectionTest, ARefusalOrACancelIsSaidAndAskedAgainOnlyOnRequest) {
  const char kPhone[] = "00008030-000A11CE00000001";
  const wxString refused =
      "\"Simulated iPhone\" was told not to trust this computer.\n\nTo ask again, unplug it and "
      "plug it in again, or choose Advanced > Pair this device again; then tap Trust on the "
      "device.";
  const wxString held_back =
      "\"Simulated iPhone\" does not trust this computer. To ask it again, choose Advanced > Pair "
      "this device again, or unplug it and plug it in again.";
  media_ = std::make_unique<device_test::TempFolder>();
  // With tap_answer set, the simulator refuses by itself and the test makes no Tap() call.
  UseLibraryWith(
      {{kPhone, media_->path(), "pending", {{"tap_after", "1"}, {"tap_answer", "\"dont\""}}}},
      *media_ / "no-such-folder");
  left()->ZLDetectDevice();
  WaitForCompletion();
  ASSERT_TRUE(glidepath_test::WaitUntil([&] { return !boxes_.messages.empty(); }, "the refusal"));
  EXPECT_EQ(boxes_.messages, std::vector<wxString>{refused});
  EXPECT_FALSE(left()->pairing().pairing());
  EXPECT_TRUE(task().empty());
  // The view wraps its text, so the expected one goes through Flat() as well; the blank line after
  // "this computer." then compares as a single blank.
  EXPECT_EQ(notice(), Flat(refused));
  // A plain detection remembers the refusal: it starts no pairing, and the view moves from the
  // refusal to the text that says how to ask again.
  left()->ZLDetectDevice();
  WaitForCompletion();
  EXPECT_FALSE(left()->pairing().pairing());
  EXPECT_EQ(notice(), Flat(held_back));

  // Asked again on request; this time the user cancels the wait.
  sim_->Set(kPhone, "state", "\"pending\"");
  sim_->Set(kPhone, "tap_after", "0");
  left()->ZLPairDeviceAgain();
  ASSERT_TRUE(left()->pairing().pairing());
  ASSERT_TRUE(glidepath_test::WaitUntil([] { return !task().empty(); }, "the wait to be shown"));
  wxButton* cancel = app().status_bar_->cancel_button();
  // A command event starts at the button and climbs through its parents, so it reaches the handler
  // wherever that is bound. The event object names the button, as a real click would.
  wxCommandEvent click(wxEVT_BUTTON, cancel->GetId());
  click.SetEventObject(cancel);
  cancel->ProcessWindowEvent(click);
  // Checked before any event loop runs: for the pane the pairing is over as soon as Cancel is
  // handled, not when its worker gets round to stopping.
  EXPECT_FALSE(left()->pairing().pairing());
  EXPECT_TRUE(task().empty());
  EXPECT_EQ(notice(), Flat(held_back));
  left()->ZLDetectDevice();
  WaitForCompletion();
  EXPECT_FALSE(left()->pairing().pairing());
  // The refusal alone opened a message box; the cancel shows only in the view.
  EXPECT_EQ(boxes_.messages.size(), 1u);
}

// The device refuses the TLS version of the lockdown session: the detection
// says so and names the library; without usbmuxd, the getting-started view
// says how to install and start it.
TEST_F(DetectionTest, AFailedSecureSessionAndASilentUsbmuxdAreExplained) {
  const char kPhone[] = "00008030-000A11CE00000001";
  media_ = std::make_unique<device_test::TempFolder>();
  UseLibraryWith({{kPhone, media_->path(), "trusted", {{"refuse_tls", "true"}}}},
                 *media_ / "no-such-folder");
  left()->ZLDetectDevice();
  WaitForCompletion();
  ASSERT_EQ(boxes_.messages.size(), 1u);
  // Comparing with SecureSessionAdvice's own output would accept whatever it says, so the check
  // after this one pins down the library's name and version.
  EXPECT_EQ(boxes_.messages[0],
            "The secure connection to the device failed: its TLS handshake did not succeed.\n\n" +
                SecureSessionAdvice(glidepath::UsbLibraryVersion()));
  EXPECT_TRUE(boxes_.messages[0].Contains("libimobiledevice " +
                                          wxString(glidepath::BuiltUsbLibraryVersion()) + "."));
  EXPECT_FALSE(left()->pairing().pairing());

  // The simulator has to be gone and the address must lead to a socket that does not exist;
  // otherwise a usbmuxd running on the test machine could answer.
  sim_.reset();
  setenv("USBMUXD_SOCKET_ADDRESS", ("UNIX:" + (*media_ / "no-usbmuxd")).c_str(), 1);
  left()->ZLDetectDevice();
  WaitForCompletion();
  // The environment belongs to the whole process, so the variable is removed as soon as the
  // detection is over, or later tests would look for the same missing socket.
  unsetenv("USBMUXD_SOCKET_ADDRESS");
  EXPECT_TRUE(app().right_pane_->ZLIsShown(kRightPaneGettingStarted));
  EXPECT_EQ(notice(), Flat(UsbmuxdSilentText()));
  EXPECT_TRUE(notice().Contains("sudo apt install usbmuxd"));
  EXPECT_TRUE(notice().Contains("sudo systemctl start usbmuxd"));
}

// A player in disk mode read through the real reader program shows the
// categories it has; one whose reader crashes is still listed, with its
// music from its files, and said once, not again at the next detection.
TEST_F(DetectionTest, APlayerIsListedWithItsCategoriesAndACrashingReaderIsSaidOnce) {
  media_ = std::make_unique<device_test::TempFolder>();
  const std::string player = *media_ / "player";
  device_test::ToolRun demo = device_test::RunProgram(GLIDEPATH_DEMO_IPOD_TOOL, {"--out", player});
  ASSERT_EQ(demo.status, 0) << demo.err;
  const std::string before = device_test::TreeSnapshot(player);
  PodDeviceSetIpodReader(GLIDEPATH_IPOD_READER);
  library_ = std::make_unique<LibraryService>(player);
  library_scope_ = std::make_unique<ScopedDeviceService>(library_->table);
  left()->ZLDetectDevice();
  WaitForCompletion();
  EXPECT_TRUE(boxes_.messages.empty());
  EXPECT_EQ(Labels(combo()), std::vector<wxString>{"Demo iPod"});
  EXPECT_EQ(AppData::current_device_list_.items[0].type, kPodEntryTypeIpod);
  const Nodes read = Children(tree(), tree()->GetRootItem());
  EXPECT_EQ(read, (Nodes{{"Music (6)", 4},
                         {"Movies (2)", 5},
                         {"Podcasts (1)", 7},
                         {"Audiobooks (1)", 8},
                         {"Playlists (3)", 11},
                         {"Voice Memos (1)", 12}}));
  // The image that RootImageFollowsTheProductType expects for "iPod9,1".
  EXPECT_EQ(tree()->GetItemImage(tree()->GetRootItem()), 2);

  const std::string crash = *media_ / "crash";
  {
    FILE* script = fopen(crash.c_str(), "w");
    ASSERT_NE(script, nullptr);
    // The script kills its own shell with SIGSEGV, so the reader ends by a signal, as a crash
    // does, and not with an ordinary exit status. It has to be closed and made executable before
    // the next detection runs it.
    fputs("#!/bin/sh\nkill -SEGV $$\n", script);
    fclose(script);
    chmod(crash.c_str(), 0755);
  }
  PodDeviceSetIpodReader(crash.c_str());
  // Each round clears the messages first, so the second one shows that the crash is not told again
  // although the player is read and listed as before.
  for (int detection = 0; detection < 2; ++detection) {
    SCOPED_TRACE(detection);
    boxes_.messages.clear();
    left()->ZLDetectDevice();
    WaitForCompletion();
    EXPECT_EQ(boxes_.messages.size(), detection == 0 ? 1u : 0u);
    if (!boxes_.messages.empty()) {
      EXPECT_TRUE(boxes_.messages[0].StartsWith("This player's database could not be read."));
    }
    // Without the database the player goes by its folder's name instead of "Demo iPod", Music
    // counts 9 rather than 6, and Podcasts, Audiobooks, Playlists and Voice Memos have no node.
    EXPECT_EQ(Labels(combo()), std::vector<wxString>{"player"});
    EXPECT_EQ(Children(tree(), tree()->GetRootItem()),
              (Nodes{{"Music (9)", 4}, {"Movies (2)", 5}}));
  }
  // The setting takes no service table, so it would outlive this test's library and still name a
  // script in the test's temporary folder.
  PodDeviceSetIpodReader("");
  EXPECT_EQ(device_test::TreeSnapshot(player), before);
}

// Finds a node by its category and so does not depend on the label's language or count. The cast
// is unchecked: item data in this tree has to be NavigationTreeCtrlData, or null.
wxTreeItemId FindKind(wxTreeCtrl* tree, const wxTreeItemId& from, int kind) {
  return FindIf(tree, from, [&](const wxTreeItemId& item) {
    const auto* data = static_cast<NavigationTreeCtrlData*>(tree->GetItemData(item));
    return data != nullptr && data->kind == kind;
  });
}

// Plug and go with the library, a simulated USB device and a folder device:
// plugging the USB device in or out detects by itself, and the device and
// node the user was looking at are shown again afterwards.
TEST_F(DetectionTest, PluggingInAndOutDetectsByItselfAndKeepsWhatWasShown) {
  const char kPhone[] = "00008030-000A11CE00000001";
  const std::string media = MakeDemoMedia();
  ASSERT_FALSE(HasFailure());
  // A mount table that nothing changes during the test keeps mounts on the test machine from
  // causing reports of their own, which would upset the count of three at the end.
  media_->Write("mounts", "sysfs /sys sysfs rw 0 0\n");
  // The phone is known to the simulator but not plugged in yet, so the first detection finds the
  // folder device alone.
  sim_ = std::make_unique<device_test::UsbSimulator>(std::vector<device_test::SimDevice>{
      {kPhone, media, "trusted", {{"name", "\"Ada's iPhone\""}, {"plugged", "false"}}}});
  ASSERT_TRUE(sim_->ready());
  library_ = std::make_unique<LibraryService>(media);
  library_scope_ = std::make_unique<ScopedDeviceService>(library_->table);
  left()->ZLDetectDevice();
  WaitForCompletion();
  ASSERT_EQ(Labels(combo()), std::vector<wxString>{"Demo iPhone"});
  const wxTreeItemId music = FindKind(tree(), tree()->GetRootItem(), kCategoryMusic);
  ASSERT_TRUE(music.IsOk());
  // This is the selection that has to survive the three detections below, each of which empties
  // and rebuilds the tree.
  tree()->SelectItem(music);

  DeviceWatchSources sources;
  sources.usb = NewUsbmuxdEventSource();
  sources.mount_table = *media_ / "mounts";
  DeviceWatchTiming timing;
  timing.settle = std::chrono::milliseconds(100);
  DeviceWatcher watcher(std::move(sources), timing, AppData::device_use_, left()->report_link());
  // The pane is given the address of a local object, so it is set back to null before the watcher
  // goes out of scope.
  left()->set_device_watcher(&watcher);
  ASSERT_TRUE(watcher.Start());

  const struct {
    const char* what;
    bool plugged;
    bool during_export;
    std::vector<wxString> listed;
  } steps[] = {{"plugged in", true, false, {"Ada's iPhone", "Demo iPhone"}},
               {"unplugged during an export", false, true, {"Demo iPhone"}},
               {"plugged in again", true, false, {"Ada's iPhone", "Demo iPhone"}}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    std::unique_ptr<DeviceUseLease> export_lease;
    if (step.during_export) export_lease = std::make_unique<DeviceUseLease>(AppData::device_use_);
    // Taken before the change, so that a look the watcher made earlier is not mistaken for the one
    // that sees the unplug.
    const int looks = watcher.looks();
    completed_ = false;
    if (step.plugged) {
      sim_->Plug(kPhone);
    } else {
      sim_->Unplug(kPhone);
    }
    if (export_lease) {
      // Seen and put off: no detection while the export runs, one right after.
      ASSERT_TRUE(glidepath_test::WaitUntil([&] { return watcher.looks() > looks; },
                                            "the watcher to see the unplug"));
      // Handles whatever has been queued for the pane so far. A detection started in spite of the
      // lease would show as a completion or as a disabled Refresh button.
      ASSERT_TRUE(glidepath_test::PumpUntilIdle());
      EXPECT_FALSE(completed_);
      EXPECT_TRUE(app().refresh_button_->IsEnabled());
      export_lease.reset();
    }
    WaitForCompletion();
    EXPECT_EQ(Labels(combo()), step.listed);
    // The folder device's Music, though "Ada's iPhone" sorts first.
    EXPECT_EQ(combo()->GetStringSelection(), "Demo iPhone");
    const wxTreeItemId shown = tree()->GetSelection();
    ASSERT_TRUE(shown.IsOk());
    EXPECT_EQ(static_cast<NavigationTreeCtrlData*>(tree()->GetItemData(shown))->kind,
              kCategoryMusic);
    EXPECT_TRUE(app().right_pane_->ZLIsShown(kRightPanePublicList));
    EXPECT_TRUE(app().refresh_button_->IsEnabled());
  }
  // One report for each step: the unplug that had to wait for the export is counted once and not
  // twice.
  EXPECT_EQ(watcher.reports(), 3);
  left()->set_device_watcher(nullptr);
  EXPECT_TRUE(sim_->WriteAttempts().empty());
}

// A dialog open (the export's folder chooser, say) may act on the records
// once it closes: a change seen meanwhile is detected only after it closed.
TEST_F(DetectionTest, AChangeSeenWhileADialogIsOpenIsDetectedOnceItHasClosed) {
  Detect({Healthy("a", "Alpha")});
  media_ = std::make_unique<device_test::TempFolder>();
  media_->Write("mounts", "");
  DeviceWatchSources sources;
  // The USB source stays unset and the mount table does not change; the change in this test is the
  // event queued from inside the dialog.
  sources.mount_table = *media_ / "mounts";
  DeviceWatchTiming timing;
  timing.settle = std::chrono::milliseconds(50);
  auto watcher = std::make_unique<DeviceWatcher>(std::move(sources), timing, AppData::device_use_,
                                                 left()->report_link());
  left()->set_device_watcher(watcher.get());
  ASSERT_TRUE(watcher->Start());

  // The recorder would answer the chooser at once. It has to step aside for ShowModal to run a
  // modal loop, and it is registered again right after.
  boxes_.Unregister();
  wxDialog chooser(frame_, wxID_ANY, "Select export folder");
  // Starts as true, so the check below also fails if the code in the dialog never gets to set it.
  bool detected_meanwhile = true;
  // Queued before ShowModal and so run by the dialog's own loop, while the dialog is open.
  chooser.CallAfter([&] {
    left()->GetEventHandler()->QueueEvent(
        new wxThreadEvent(wxEVT_THREAD, kThreadEventDevicesChanged));
    // Put off by the pane, and told again by the watcher.
    EXPECT_TRUE(glidepath_test::WaitUntil([&] { return watcher->reports() >= 2; },
                                          "the change to be put off"));
    // Either sign counts: a detection that has already reported, or one still running, which keeps
    // Refresh disabled.
    detected_meanwhile = completed_ || !app().refresh_button_->IsEnabled();
    chooser.EndModal(wxID_CANCEL);
  });
  // Cleared here and not in the wait, because the dialog's loop handles events too and may already
  // deliver the completion; the wait below is told to accept that one.
  completed_ = false;
  chooser.ShowModal();
  boxes_.Register();
  EXPECT_FALSE(detected_meanwhile);
  // The detection may have ended already, in the dialog's last events.
  WaitForCompletion(false);
  EXPECT_EQ(Labels(combo()), std::vector<wxString>{"Alpha"});

  // The pane has to let go of the pointer before the watcher is deleted on the next line.
  left()->set_device_watcher(nullptr);
  watcher.reset();
  // A report still queued may start one more detection: it ends first.
  ASSERT_TRUE(glidepath_test::PumpUntilIdle());
  // Refresh is enabled again when a detection ends, so this keeps TearDown from deleting the
  // windows while one is still running.
  EXPECT_TRUE(glidepath_test::WaitUntil([] { return app().refresh_button_->IsEnabled(); },
                                        "the last detection to end"));
}

TEST_F(DetectionTest, DeviceSelectionBuildsOneNodePerCategoryWithCounts) {
  Detect({Healthy("udid", "Demo iPhone")});
  const wxTreeItemId root = tree()->GetRootItem();
  EXPECT_EQ(tree()->GetItemText(root), "Demo iPhone");
  EXPECT_EQ(tree()->GetItemImage(root), 1);
  // No Movies, TV Shows, Podcasts, Audiobooks, Ringtones or Voice Memos; the
  // others keep their own images.
  EXPECT_EQ(Children(tree(), root), (Nodes{{"Music (3)", 4},
                                           {"Books (2)", 9},
                                           {"Playlists (1)", 11},
                                           {"Camera Roll (5)", 13},
                                           {"Photos (6)", 14}}));
  const wxTreeItemId books = Find(tree(), root, "Books (2)");
  // A parent's count is its own and not the sum of its children: "Books" says 2 although its two
  // nodes hold 2 and 1.
  EXPECT_EQ(Children(tree(), books), (Nodes{{"Novels (2)", 9}, {"Poems (1)", 9}}));
  EXPECT_EQ(Children(tree(), Find(tree(), root, "Playlists (1)")), (Nodes{{"Road Trip (4)", 11}}));
  EXPECT_TRUE(tree()->IsExpanded(root));
  EXPECT_TRUE(tree()->IsExpanded(books));
}

TEST_F(DetectionTest, SelectingANodeShowsItsViewAndClearsTheStatusLine) {
  Detect({Healthy("udid", "Demo iPhone")});
  // Detection leaves the root selected, so as the first case it would be no change of selection;
  // at the end of the table it is one.
  const struct {
    const char* label;
    int view;
  } cases[] = {{"Music (3)", 3},       {"Novels (2)", 3}, {"Road Trip (4)", 3},
               {"Camera Roll (5)", 4}, {"Photos (6)", 6}, {"Demo iPhone", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Gives the status line something to lose; without it the empty text expected below would
    // prove nothing.
    app().status_bar_->SetStatusText("stale");
    const wxTreeItemId item = Find(tree(), tree()->GetRootItem(), c.label);
    ASSERT_TRUE(item.IsOk());
    tree()->SelectItem(item);
    EXPECT_TRUE(app().right_pane_->ZLIsShown(c.view));
    EXPECT_EQ(status(), "");
  }
}

TEST_F(DetectionTest, RootImageFollowsTheProductType) {
  // The two mixed names show the order of the tests: "iPhone with iPad" gives 0 and "iPod iPhone"
  // gives 1, so iPad goes before iPhone and iPhone before iPod. The match depends on case, since
  // "ipad mini" falls through to 3, like an empty type.
  const struct {
    const char* type;
    int image;
  } cases[] = {{"iPad13,1", 0},  {"iPhone14,2", 1}, {"iPod9,1", 2},          {"", 3},
               {"ipad mini", 3}, {"Watch6,1", 3},   {"iPhone with iPad", 0}, {"iPod iPhone", 1}};
  std::vector<FakeDeviceEntry> devices;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // "T0" to "T7" sort in the order of the table, so row i of the selector is case i. Eight
    // devices also stay below the limit of ten.
    devices.push_back(Healthy("d" + std::to_string(i), "T" + std::to_string(i)));
    devices.back().product_type = cases[i].type;
  }
  Detect(devices);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].type);
    combo()->SetSelection(static_cast<int>(i));
    wxCommandEvent select(wxEVT_COMBOBOX, kDeviceComboBoxId);
    select.SetInt(static_cast<int>(i));
    left()->GetEventHandler()->ProcessEvent(select);
    EXPECT_EQ(tree()->GetItemText(tree()->GetRootItem()), "T" + std::to_string(i));
    EXPECT_EQ(tree()->GetItemImage(tree()->GetRootItem()), cases[i].image);
  }
}

TEST_F(DetectionTest, ChangeLanguageRelabelsTheCategoryNodesOnly) {
  Detect({Healthy("udid", "Demo iPhone")});
  const wxTreeItemId root = tree()->GetRootItem();
  const wxTreeItemId music = Find(tree(), root, "Music (3)");
  const wxTreeItemId novels = Find(tree(), root, "Novels (2)");
  // Both labels are overwritten to make the effect visible: the category gets its name and count
  // back, while the text of a single book list is left alone.
  tree()->SetItemText(music, "stale");
  tree()->SetItemText(novels, "kept");
  left()->ChangeLanguage();
  EXPECT_EQ(tree()->GetItemText(music), "Music (3)");
  EXPECT_EQ(tree()->GetItemText(novels), "kept");
  EXPECT_EQ(tree()->GetItemText(root), "Demo iPhone");
}

TEST_F(DetectionTest, NodeMenuOffersTheExportCommandOfItsKind) {
  // In each row the command is 235 plus the kind, so kind 7 gives 242; kinds and command ids have
  // to keep the same order.
  const struct {
    int kind;
    int id;
    const char* label;
  } cases[] = {{1, 236, "Export All Music"},          {6, 241, "Export All Books"},
               {7, 242, "Export Selected Book"},      {8, 243, "Export All Ringtones"},
               {10, 245, "Export Selected Playlist"}, {11, 246, "Export All Voice Memos"},
               {13, 248, "Export All Photos"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // The caller owns the returned menu, hence the unique_ptr.
    std::unique_ptr<wxMenu> menu(left()->CreateNavigationPopupMenu(c.kind, nullptr));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->GetMenuItemCount(), 1u);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), c.id);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), c.label);
  }
  // A kind without an export command gives null and not an empty menu, so a caller has to check
  // before showing it.
  for (int kind : {0, 14}) EXPECT_EQ(left()->CreateNavigationPopupMenu(kind, nullptr), nullptr);
}

}  // namespace
