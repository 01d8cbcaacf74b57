#include "app/transfer_app.h"

#include <signal.h>

#include <cstdio>
#include <initializer_list>

#include <wx/cmdline.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/image.h>
#include <wx/msgdlg.h>

#include "app/command_line.h"
#include "app/transfer_frame.h"
#include "core/app_data.h"
#include "core/device/device_watcher.h"
#include "core/domain/domain_face.h"
#include "core/domain/option_data.h"
#include "core/pictures/picture_decoders.h"
#include "core/util/app_util.h"
#include "core/util/zl_app_path.h"
#include "window/left_pane.h"

// Defines wxGetApp() here rather than beside main(), so that the tests, which
// bring the toolkit up themselves, link the same application object.
wxIMPLEMENT_APP_NO_MAIN(TransferApp);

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
  return true;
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
  // Closing the window removes it (TransferFrame::OnClose); so does a request
  // to end from outside, which otherwise ends the process on the spot.
  for (int number : {SIGTERM, SIGINT, SIGHUP}) SetSignalHandler(number, OnTerminationSignal);
}

void TransferApp::RemoveDemoDevice() { demo_device_.Remove(); }

void TransferApp::OnTerminationSignal(int number) {
  wxGetApp().RemoveDemoDevice();
  std::fflush(nullptr);
  // Ends as the request would have without the handler.
  signal(number, SIG_DFL);
  raise(number);
}

void TransferApp::StartDeviceWatch() {
  if (!watch_devices_ || left_pane_ == nullptr) return;
  device_watcher_ =
      std::make_unique<DeviceWatcher>(DeviceWatchSources::System(), DeviceWatchTiming(),
                                      AppData::device_use_, left_pane_->report_link());
  left_pane_->set_device_watcher(device_watcher_.get());
  device_watcher_->Start();
}
