// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_APP_TRANSFER_APP_H
#define GLIDEPATH_APP_TRANSFER_APP_H

#include <memory>

#include <wx/app.h>
#include <wx/arrstr.h>

#include "core/device/demo_device.h"
#include "window/window_registry.h"

class DeviceWatcher;
class SingleInstance;
class TransferFrame;

/// The application object; it puts the program together and is the registry
/// of the main window's parts, each null until its window exists.
class TransferApp : public wxApp, public WindowRegistry {
 public:
  TransferApp();
  ~TransferApp() override;
  bool OnInit() override;
  int OnRun() override;
  int OnExit() override;
  void OnInitCmdLine(wxCmdLineParser& parser) override;
  bool OnCmdLineParsed(wxCmdLineParser& parser) override;

  /// The product display title, also the main window's title.
  static wxString GetTitle();
  /// Start-up steps that need no window: archive and image handlers,
  /// options, shared state, skin description.
  static bool InitServices();
  /// Plug and go: a detection starts by itself when devices come and go.
  void StartDeviceWatch();
  /// SIGTERM, SIGINT and SIGHUP end the program as a close request does,
  /// without asking; they reach the window thread through the event loop.
  /// Stays for the rest of the process.
  static void WatchEndSignals();
  /// The display went away (the desktop session ended): the workers stop
  /// as on Cancel and the process ends, with no window to touch.
  static void WatchDisplayLoss();
  /// Tells, once the main window is up, of the crash reports written since
  /// the last start.
  void TellOfCrashReports();
  /// Removes the demo device made for --demo, if any; the process is about to end.
  void RemoveDemoDevice();

  wxWindow* main_window() const override;
  void ClearWindowRegistry() override;

  TransferFrame* frame_ = nullptr;

 private:
  /// Brings the main window to the front, for a later start of the program.
  void RaiseMainWindow();
  /// --demo: writes a demo device and opens it before every other folder.
  void OpenDemoDevice();

  wxArrayString device_folders_;
  bool watch_devices_ = true;
  bool open_demo_ = false;
  DemoDevice demo_device_;
  /// Detection by itself when devices come and go; runs until the program
  /// ends.
  std::unique_ptr<DeviceWatcher> device_watcher_;
  /// The lock of the per-user folder, held for the program's life.
  std::unique_ptr<SingleInstance> instance_;
  /// Another start holds the per-user folder: this one ends without a window.
  bool second_start_ = false;
};

wxDECLARE_APP(TransferApp);

#endif
