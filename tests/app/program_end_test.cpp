// SPDX-License-Identifier: GPL-3.0-or-later
// How the program ends, on its own windows and a simulated USB device: a
// close request, File > Quit, the window manager's close while the export's
// progress dialog is open, and SIGTERM, during a slow export, thumbnail
// loading and a detection. The runs that end the whole program do so in a
// child process of this test (a death test), which starts the program as
// main does and runs its event loop and its exit, so that the exit status,
// the time taken and what was left in the export folder are seen from
// outside.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/transfer_app.h"
#include "app/transfer_frame.h"
#include "core/app_data.h"
#include "core/category.h"
#include "core/device/do_detect_device.h"
#include "core/device/fake_device_service.h"
#include "core/domain/option_data.h"
#include "core/export/export_memory.h"
#include "core/export/export_reader.h"
#include "core/thread/worker_group.h"
#include "core/util/zl_app_path.h"
#include "device_fixture.h"
#include "support/gui_test_support.h"
#include "support/test_support.h"
#include "usb_simulator.h"
#include "window/export_commands.h"
#include "window/picture_grid_view.h"
#include "window/right_pane.h"
#include "window/tool_bar.h"

// Last: the X headers' macros (None, Status, Bool) would meet names above.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace {

namespace fs = std::filesystem;
using glidepath_test::WaitUntil;
using SystemClock = std::chrono::system_clock;

const char kPhone[] = "00008030-000A11CE00000019";
const char kQuestion[] = "An export is running. Stop it and quit?";
// Shared by the test and its child: the folder everything of a run lives in.
const char kRootVariable[] = "GLIDEPATH_PROGRAM_END_TEST_ROOT";

// Answers the program's message boxes in place of the user and records them.
class MessageAnswer : public wxModalDialogHook {
 public:
  explicit MessageAnswer(int answer) : answer_(answer) { Register(); }
  ~MessageAnswer() override { Unregister(); }

  std::vector<std::string> shown;

 protected:
  int Enter(wxDialog* dialog) override {
    auto* box = wxDynamicCast(dialog, wxMessageDialog);
    if (box == nullptr) return wxID_NONE;
    shown.push_back(box->GetMessage().utf8_string());
    return answer_;
  }
  void Exit(wxDialog*) override {}

 private:
  int answer_;
};

// What a window manager sends when its close button is pressed.
void SendWindowManagerClose(wxWindow* window) {
  GdkWindow* gdk_window = gtk_widget_get_window(static_cast<GtkWidget*>(window->GetHandle()));
  Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = GDK_WINDOW_XID(gdk_window);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  XFlush(display);
}

// The names in a folder, hidden ones included; none when it is not there.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  return names;
}

bool HasHiddenEntry(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (!name.empty() && name[0] == '.') return true;
  }
  return false;
}

class ProgramEndTest : public testing::Test {
 protected:
  void SetUp() override {
    activator_ = std::make_unique<wxEventLoopActivator>(&loop_);
    // The child of a death test finds the folder its parent made.
    if (const char* given = std::getenv(kRootVariable)) {
      root_ = given;
    } else {
      root_ = glidepath_test::MakeTempFolder().utf8_string();
      setenv(kRootVariable, root_.c_str(), 1);
    }
    fs::create_directories(root_ + "/Documents");
    ZLAppPath::SetDocumentsDirOverride(wxString::FromUTF8(root_ + "/Documents"));
    media_ = root_ + "/media";
    if (!wxDirExists(wxString::FromUTF8(media_))) {
      const device_test::ToolRun demo =
          device_test::RunProgram(GLIDEPATH_DEMO_DEVICE_TOOL, {"--out", media_});
      ASSERT_EQ(demo.status, 0) << demo.err;
    }
  }
  void TearDown() override {
    unsetenv(kRootVariable);
    if (wxGetApp().frame_ != nullptr) {
      EXPECT_TRUE(WaitUntil([] { return !wxGetApp().tool_bar_->export_commands()->running(); },
                            "the export to end"));
    }
    EXPECT_TRUE(glidepath_test::TakeDownMainWindow());
    // The records hold devices of the library's own service, which the next
    // test may have replaced.
    {
      wxMutexLocker lock(AppData::current_device_list_lock_);
      DeviceContextList& list = AppData::current_device_list_;
      for (int i = 0; i < list.count; ++i) ReleaseDeviceRecord(list.items[i]);
      list.count = 0;
    }
    sim_.reset();
    activator_.reset();
  }

  void StartSimulator(std::vector<std::pair<std::string, std::string>> settings = {}) {
    sim_ = std::make_unique<device_test::UsbSimulator>(
        std::vector<device_test::SimDevice>{{kPhone, media_, "trusted", std::move(settings)}});
    ASSERT_TRUE(sim_->ready());
  }

  // Until the first detection has opened the USB device.
  static testing::AssertionResult DeviceOpened() {
    return WaitUntil(
        [] {
          TransferApp& app = wxGetApp();
          return app.frame_ != nullptr && app.frame_->detection_started() &&
                 app.refresh_button_->IsEnabled() && !app.device_combo_box_->IsListEmpty();
        },
        "the USB device to be opened", 2 * glidepath_test::kDeadlineMs);
  }

  // The program's own start, as main runs it, up to the first detection's end.
  static testing::AssertionResult StartProgram() {
    if (!wxTheApp->CallOnInit()) return testing::AssertionFailure() << "the start failed";
    return DeviceOpened();
  }

  // Exports all Music into the export folder, through a link so slow that
  // each file takes a second or two, and waits until one has arrived and
  // the next one is being copied.
  // Shows a thumbnail view: the loaders wait while none is shown.
  static void ShowThumbnails() { wxGetApp().right_pane_->ZLShowView(kRightPaneCameraRollIcons); }

  testing::AssertionResult StartSlowExport() {
    // The thumbnails first: their reads would hold the slow link.
    ShowThumbnails();
    testing::AssertionResult loaded = WaitUntil(
        [] {
          TransferApp& app = wxGetApp();
          return app.camera_roll_icon_view_->items().IsAllPictureShow() &&
                 app.photo_icon_view_->items().IsAllPictureShow();
        },
        "the thumbnails", 2 * glidepath_test::kDeadlineMs);
    if (!loaded) return loaded;
    OptionData::data_.select_folder = false;
    OptionData::data_.show_finished = false;
    OptionData::data_.music_path = wxString::FromUTF8(Exports());
    sim_->Set(kPhone, "bandwidth", "4000");
    wxCommandEvent command(wxEVT_MENU, kExportCatalogFirstId);
    wxGetApp().tool_bar_->GetEventHandler()->ProcessEvent(command);
    // A file exported, and the export going on (a copy shows no name until
    // it is whole).
    return WaitUntil(
        [this] {
          const std::vector<std::string> names = Names(Exports());
          return wxGetApp().tool_bar_->export_commands()->running() &&
                 std::any_of(names.begin(), names.end(),
                             [](const std::string& name) { return name[0] != '.'; });
        },
        "a file to be exported and the export going on", 3 * glidepath_test::kDeadlineMs);
  }

  // The rest of the program's life, as main has it: the event loop until the
  // main window has gone, the application's end, and the process's exit
  // with what they returned.
  [[noreturn]] static void RunToTheEnd() {
    const int status = wxTheApp->OnRun();
    const int exit_status = wxTheApp->OnExit();
    std::exit(status != 0 ? status : exit_status);
  }

  std::string Exports() const { return root_ + "/Export"; }

  void NoteRequestTime() const {
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(SystemClock::now().time_since_epoch())
            .count();
    glidepath_test::WriteFile(wxString::FromUTF8(root_ + "/requested"), std::to_string(now));
  }

  std::chrono::milliseconds SinceRequest() const {
    const std::string text = glidepath_test::ReadFile(wxString::FromUTF8(root_ + "/requested"));
    if (text.empty()) return std::chrono::milliseconds::max();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        SystemClock::now().time_since_epoch() - std::chrono::milliseconds(std::stoll(text)));
  }

  wxGUIEventLoop loop_;
  std::unique_ptr<wxEventLoopActivator> activator_;
  std::string root_;
  std::string media_;
  std::unique_ptr<device_test::UsbSimulator> sim_;
};

// The main window as the program builds it, without the program's start.
TransferFrame* OpenWindow() {
  EXPECT_TRUE(TransferApp::InitServices());
  auto* frame = new TransferFrame(nullptr, wxID_ANY, TransferApp::GetTitle(), wxPoint(0, 0),
                                  wxSize(1000, 700));
  wxGetApp().frame_ = frame;
  wxTheApp->SetTopWindow(frame);
  frame->Show();
  return frame;
}

// While the export's progress dialog holds the main window, the window
// manager's close is no longer dropped: it asks, and No keeps the export
// going and the window open.
TEST_F(ProgramEndTest, TheWindowManagersCloseDuringAnExportAsksFirst) {
  StartSimulator();
  TransferFrame* frame = OpenWindow();
  ASSERT_TRUE(DeviceOpened());
  ASSERT_TRUE(StartSlowExport());
  MessageAnswer no(wxID_NO);
  ASSERT_FALSE(frame->IsEnabled());
  SendWindowManagerClose(frame);
  ASSERT_TRUE(WaitUntil([&no] { return !no.shown.empty(); }, "the question"));
  EXPECT_EQ(no.shown, std::vector<std::string>{kQuestion});
  EXPECT_FALSE(frame->program_end().ending());
  EXPECT_TRUE(wxGetApp().tool_bar_->export_commands()->running());
  EXPECT_TRUE(frame->IsShown());
  wxGetApp().tool_bar_->export_commands()->Cancel();
}

// File > Quit while a thumbnail is read from a device that stopped
// answering: the read is broken off and the window goes, every worker ended.
TEST_F(ProgramEndTest, QuitWhileAThumbnailReadGetsNoAnswerEndsEveryWorker) {
  StartSimulator({{"stall_read_after", "0"}, {"fault_match", "\"DCIM\""}});
  TransferFrame* frame = OpenWindow();
  ASSERT_TRUE(DeviceOpened());
  ShowThumbnails();
  ASSERT_TRUE(WaitUntil(
      [this] {
        const std::vector<std::string> log = sim_->Log();
        for (const std::string& line : log) {
          if (line.rfind("stall", 0) == 0) return true;
        }
        return false;
      },
      "a thumbnail read to hang", 2 * glidepath_test::kDeadlineMs));
  wxCommandEvent quit(wxEVT_MENU, kQuitId);
  wxGetApp().tool_bar_->GetEventHandler()->ProcessEvent(quit);
  EXPECT_TRUE(glidepath_test::Gone(frame));
  EXPECT_EQ(RunningWorkers(), 0);
}

// The caption's close while a device does not answer its opening: the
// detection is broken off and the window goes.
TEST_F(ProgramEndTest, ClosingDuringADetectionThatGetsNoAnswerEndsIt) {
  glidepath_test::FakeDeviceEntry stuck{"stuck"};
  stuck.hangs = true;
  glidepath_test::ScopedFakeDeviceService service({stuck});
  TransferFrame* frame = OpenWindow();
  ASSERT_TRUE(WaitUntil([&service] { return service.fake().hanging == 1; }, "the detection"));
  frame->Close(false);
  EXPECT_TRUE(glidepath_test::Gone(frame));
  EXPECT_EQ(service.fake().interrupts, 1);
  EXPECT_EQ(RunningWorkers(), 0);
}

enum class Way { kCaptionClose, kWindowManager, kSigterm };

class ProgramEndDeathTest : public ProgramEndTest, public testing::WithParamInterface<Way> {
 protected:
  // The child's run: the program started as main starts it, a slow export,
  // the end asked for in `way`, and the rest of the program's life.
  [[noreturn]] void EndDuringSlowExport(Way way) {
    if (!StartProgram() || !StartSlowExport()) std::exit(2);
    MessageAnswer yes(wxID_YES);
    TransferFrame* frame = wxGetApp().frame_;
    NoteRequestTime();
    switch (way) {
      case Way::kCaptionClose:
        frame->Close(false);
        break;
      case Way::kWindowManager:
        // The progress dialog holds the main window disabled.
        SendWindowManagerClose(frame);
        break;
      case Way::kSigterm:
        kill(getpid(), SIGTERM);
        if (!WaitUntil([frame] { return !frame->IsShown(); }, "the window to hide")) std::exit(3);
        kill(getpid(), SIGTERM);
        break;
    }
    RunToTheEnd();
  }
};

// However the end is asked for during a slow USB export, the export stops as
// Cancel stops it and the program ends within 3 seconds with status 0,
// leaving no temporary and no partial file, and the memory holding just
// what was exported. A second SIGTERM while ending changes nothing.
TEST_P(ProgramEndDeathTest, DuringASlowUsbExportTheProgramStopsItAndEndsCleanly) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  const Way way = GetParam();
  StartSimulator();
  EXPECT_EXIT(EndDuringSlowExport(way), testing::ExitedWithCode(0), "");
  EXPECT_LE(SinceRequest(), ProgramEnd::kBound);

  const std::vector<std::string> left = Names(Exports());
  EXPECT_FALSE(HasHiddenEntry(left)) << "a temporary was left";
  std::set<std::string> whole;
  for (const auto& entry : fs::recursive_directory_iterator(media_ + "/iTunes_Control/Music")) {
    if (entry.is_regular_file()) whole.insert(glidepath_test::ReadFile(entry.path().string()));
  }
  for (const std::string& name : left) {
    EXPECT_EQ(whole.count(glidepath_test::ReadFile(Exports() + "/" + name)), 1u)
        << name << " is not a whole copy of a device file";
  }
  // The memory holds what arrived, and nothing else.
  device_test::TempFolder work;
  device_test::FolderDevice usb(kPhone, "usb");
  ASSERT_EQ(usb->Init(usb.get(), work.path().c_str()), 0);
  plist_t info = usb->GetInfo(usb.get());
  const std::string key = ExportDeviceKey("usb", kPhone, info);
  plist_free(info);
  plist_t music = usb->GetMusicList(usb.get(), 0, 0);
  ExportItemList items;
  export_reader::GetExportList(items, music);
  plist_free(music);
  ExportMemory memory(ExportMemoryFile());
  ASSERT_TRUE(memory.Load(key));
  size_t remembered = 0;
  for (const ExportItemInfo& item : items) {
    if (const ExportMemory::Record* record = memory.Find(item)) {
      ++remembered;
      EXPECT_TRUE(fs::exists(record->destination)) << record->destination;
    }
  }
  EXPECT_GE(remembered, 1u);
  EXPECT_EQ(remembered, left.size());
}

INSTANTIATE_TEST_SUITE_P(Ways, ProgramEndDeathTest,
                         testing::Values(Way::kCaptionClose, Way::kWindowManager, Way::kSigterm),
                         [](const testing::TestParamInfo<Way>& info) {
                           switch (info.param) {
                             case Way::kCaptionClose:
                               return std::string("CaptionClose");
                             case Way::kWindowManager:
                               return std::string("WindowManager");
                             default:
                               return std::string("Sigterm");
                           }
                         });

}  // namespace
