// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/transfer_app.h"

#include <gdk/gdk.h>
#include <glib-unix.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include <wx/cmdline.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/image.h>
#include <wx/msgdlg.h>

#include "app/command_line.h"
#include "app/single_instance.h"
#include "app/transfer_frame.h"
#include "core/app_data.h"
#include "core/device/device_watcher.h"
#include "core/domain/domain_face.h"
#include "core/domain/option_data.h"
#include "core/pictures/picture_decoders.h"
#include "core/thread/worker_group.h"
#include "core/util/app_util.h"
#include "core/util/crash_report.h"
#include "core/util/zl_app_path.h"
#include "window/left_pane.h"

// Last: its macros (None, Status, Bool) would meet names of the headers above.
#include <X11/Xlib.h>

// Defines wxGetApp() here rather than beside main(), so that the tests, which
// bring the toolkit up themselves, link the same application object.
wxIMPLEMENT_APP_NO_MAIN(TransferApp);

namespace {

gboolean OnEndSignal(gpointer) {
  if (TransferFrame* frame = wxGetApp().frame_) frame->program_end().End();
  // Kept: a second signal while ending is taken here too, not by its
  // default action.
  return G_SOURCE_CONTINUE;
}

int OnDisplayLost(Display*) {
  // Xlib ends the process after this returns, and no window can be touched:
  // the workers are stopped as on Cancel and waited for, then the end.
  StopAllWorkers();
  WaitForAllWorkers(std::chrono::steady_clock::now() + ProgramEnd::kBound);
  ProgramEnd::EndNow("the display went away");
}

wxString CrashReportFolder() { return ZLAppPath::GetTemporaryDir() + "/Crash reports"; }

}  // namespace

TransferApp::TransferApp() = default;

TransferApp::~TransferApp() = default;

wxString TransferApp::GetTitle() { return ZLAppPath::GetProductAlias(); }

void TransferApp::OnInitCmdLine(wxCmdLineParser& parser) {
  wxApp::OnInitCmdLine(parser);
  for (const command_line::Option& option : command_line::kOptions) {
    if (option.value != nullptr) {
      parser.AddOption("", option.name, option.help, wxCMD_LINE_VAL_STRING,
                       wxCMD_LINE_PARAM_OPTIONAL);
    } else {
      parser.AddSwitch("", option.name, option.help);
    }
  }
}

bool TransferApp::OnCmdLineParsed(wxCmdLineParser& parser) {
  if (!wxApp::OnCmdLineParsed(parser)) return false;
  for (const wxCmdLineArg& arg : parser.GetArguments()) {
    if (arg.GetKind() == wxCMD_LINE_OPTION && arg.GetLongName() == "device") {
      device_folders_.Add(arg.GetStrVal());
    }
    if (arg.GetKind() == wxCMD_LINE_SWITCH && arg.GetLongName() == "no-device-watch") {
      watch_devices_ = false;
    }
    if (arg.GetKind() == wxCMD_LINE_SWITCH && arg.GetLongName() == "demo") open_demo_ = true;
  }
  return true;
}

wxWindow* TransferApp::main_window() const { return frame_; }

void TransferApp::ClearWindowRegistry() {
  frame_ = nullptr;
  WindowRegistry::ClearWindowRegistry();
}

bool TransferApp::InitServices() {
  static bool archive_handler_added = false;
  if (!archive_handler_added) {
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
    archive_handler_added = true;
  }
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr) wxImage::AddHandler(new wxJPEGHandler);
  // Before any thumbnail loader runs: the handlers list is not for threads to change.
  pictures::RegisterPictureHandlers();
  if (!OptionData::Init()) return false;
  if (!AppData::Init()) return false;
  DomainFace::LoadFace(AppUtil::getInstallDirectory() + "/Themes/face.xml");
  return true;
}

bool TransferApp::OnInit() {
  if (!wxApp::OnInit()) return false;
  // The window system is up: errors are shown in the window again.
  delete wxLog::SetActiveTarget(new wxLogGui);
  // Before anything of the per-user folder is read or written.
  instance_ = std::make_unique<SingleInstance>(ZLAppPath::GetTemporaryDir().utf8_string());
  if (instance_->another_running()) {
    second_start_ = true;
    if (!instance_->RaiseOther()) {
      std::fprintf(stderr, "%s is already running for this user.\n", GetTitle().utf8_str().data());
    }
    return true;
  }
  instance_->Listen([this] { RaiseMainWindow(); });
  crash_report::Install(CrashReportFolder().utf8_string());
  WatchEndSignals();
  WatchDisplayLoss();
  if (!InitServices()) return false;
  if (open_demo_) OpenDemoDevice();
  if (PodDeviceService* service = AppData::device_service_.table()) {
    for (const wxString& folder : device_folders_) {
      PodDeviceServiceAddFolder(service, folder.utf8_str());
    }
  }
  frame_ = new TransferFrame(nullptr, wxID_ANY, GetTitle(), wxDefaultPosition, wxDefaultSize);
  frame_->Show();
  StartDeviceWatch();
  TellOfCrashReports();
  return true;
}

int TransferApp::OnRun() {
  if (second_start_) return 0;
  return wxApp::OnRun();
}

int TransferApp::OnExit() {
  // The windows have gone; so does the watcher. Nothing that a worker uses
  // goes with the statics after main returns while a worker still runs.
  device_watcher_.reset();
  StopAllWorkers();
  if (!WaitForAllWorkers(std::chrono::steady_clock::now() + WorkerGroup::kBound)) {
    ProgramEnd::EndNow("a task did not stop in time");
  }
  // No worker reads it any more.
  RemoveDemoDevice();
  instance_.reset();
  return wxApp::OnExit();
}

void TransferApp::WatchEndSignals() {
  static bool watching = false;
  if (watching) return;
  watching = true;
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add(signal_number, OnEndSignal, nullptr);
  }
}

void TransferApp::WatchDisplayLoss() { XSetIOErrorHandler(OnDisplayLost); }

void TransferApp::RaiseMainWindow() {
  if (frame_ == nullptr || frame_->program_end().ending()) return;
  frame_->Show();
  frame_->Iconize(false);
  frame_->Raise();
  // Before the asking start hears that it was done.
  gdk_display_flush(gdk_display_get_default());
}

void TransferApp::TellOfCrashReports() {
  const std::vector<std::string> reports = crash_report::TakeNew(CrashReportFolder().utf8_string());
  if (reports.empty() || frame_ == nullptr) return;
  // After the window is up, from the event loop.
  CallAfter([this, path = wxString::FromUTF8(reports.back())] {
    if (frame_ == nullptr) return;
    wxMessageDialog box(
        frame_,
        wxString::Format(
            // TRANSLATORS: %s is the full path of a text file.
            _("The program ended unexpectedly the last time it ran. A report of what happened "
              "was saved in this file:\n\n%s\n\nNothing was sent anywhere."),
            path),
        GetTitle(), wxOK | wxICON_INFORMATION | wxCENTRE);
    box.SetOKLabel(_("OK"));
    box.ShowModal();
  });
}

void TransferApp::OpenDemoDevice() {
  // The generator lies beside the program, in the build's stage as installed.
  const wxString generator = ZLAppPath::GetExecutionDir() + "/glidepath-demo-device";
  std::string error;
  if (!demo_device_.Make(generator.utf8_string(), &error)) {
    fprintf(stderr, "glidepath: %s\n", error.c_str());
    wxMessageBox(_("The demo device could not be made."), GetTitle(), wxOK | wxICON_ERROR);
    return;
  }
  device_folders_.Insert(wxString::FromUTF8(demo_device_.folder()), 0);
  // Removed when the program ends, however it is asked to (OnExit,
  // ProgramEnd::EndNow).
}

void TransferApp::RemoveDemoDevice() { demo_device_.Remove(); }

void TransferApp::StartDeviceWatch() {
  if (!watch_devices_ || left_pane_ == nullptr) return;
  device_watcher_ =
      std::make_unique<DeviceWatcher>(DeviceWatchSources::System(), DeviceWatchTiming(),
                                      AppData::device_use_, left_pane_->report_link());
  left_pane_->set_device_watcher(device_watcher_.get());
  device_watcher_->Start();
}
