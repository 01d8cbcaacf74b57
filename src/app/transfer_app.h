#ifndef GLIDEPATH_APP_TRANSFER_APP_H
#define GLIDEPATH_APP_TRANSFER_APP_H

#include <memory>

#include <wx/app.h>
#include <wx/arrstr.h>

#include "core/device/demo_device.h"
#include "window/window_registry.h"

class DeviceWatcher;
class TransferFrame;

/// The application object; it puts the program together and is the registry
/// of the main window's parts, each null until its window exists.
class TransferApp : public wxApp, public WindowRegistry {
 public:
  TransferApp();
  ~TransferApp() override;
  bool OnInit() override;
  void OnInitCmdLine(wxCmdLineParser& parser) override;
  bool OnCmdLineParsed(wxCmdLineParser& parser) override;

  /// The product display title, also the main window's title.
  static wxString GetTitle();
  /// Start-up steps that need no window: archive and image handlers,
  /// options, shared state, skin description.
  static bool InitServices();
  /// Plug and go: a detection starts by itself when devices come and go.
  void StartDeviceWatch();
  /// Removes the demo device made for --demo, if any; the process is about to end.
  void RemoveDemoDevice();

  wxWindow* main_window() const override;
  void ClearWindowRegistry() override;

  TransferFrame* frame_ = nullptr;

 private:
  /// --demo: writes a demo device and opens it before every other folder.
  void OpenDemoDevice();
  static void OnTerminationSignal(int number);

  wxArrayString device_folders_;
  bool watch_devices_ = true;
  bool open_demo_ = false;
  DemoDevice demo_device_;
  /// Detection by itself when devices come and go; runs until the process ends.
  std::unique_ptr<DeviceWatcher> device_watcher_;
};

wxDECLARE_APP(TransferApp);

#endif
