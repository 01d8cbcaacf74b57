#ifndef GLIDEPATH_APP_TRANSFER_APP_H
#define GLIDEPATH_APP_TRANSFER_APP_H

#include <wx/app.h>
#include <wx/arrstr.h>

#include "window/window_registry.h"

class TransferFrame;

/// The application object; it puts the program together and is the registry
/// of the main window's parts, each null until its window exists.
class TransferApp : public wxApp, public WindowRegistry {
 public:
  bool OnInit() override;
  void OnInitCmdLine(wxCmdLineParser& parser) override;
  bool OnCmdLineParsed(wxCmdLineParser& parser) override;

  /// The product display title, also the main window's title.
  static wxString GetTitle();
  /// Start-up steps that need no window: archive and image handlers,
  /// options, shared state, skin description.
  static bool InitServices();

  wxWindow* main_window() const override;
  void ClearWindowRegistry() override;

  TransferFrame* frame_ = nullptr;

 private:
  wxArrayString device_folders_;
};

wxDECLARE_APP(TransferApp);

#endif
