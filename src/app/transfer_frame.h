// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_APP_TRANSFER_FRAME_H
#define GLIDEPATH_APP_TRANSFER_FRAME_H

#include <memory>

#include <wx/intl.h>

#include "app/program_end.h"
#include "window/base/zl_resizable_frame_base.h"

class wxGridBagSizer;

/// The main window: border strips around the caption bar, tool bar, client
/// area and status bar on a 6 x 3 grid.
class TransferFrame : public ZLResizableFrameBase {
 public:
  TransferFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                const wxSize& size);
  ~TransferFrame() override;

  void CreateBorder(wxGridBagSizer* sizer);
  void SetAppIcon();

  /// Refresh requests addressed to the frame itself are ignored; its
  /// children still repaint themselves.
  void Refresh(bool erase_background = true, const wxRect* rect = nullptr) override;
  void RefreshAll();

  void SelectLanguage(int code);
  void StoreLanguage(int code);

  bool detection_started() const { return detection_started_; }
  wxLocale* locale() const { return locale_.get(); }
  /// How the program ends, for the application's signal watch and for tests.
  ProgramEnd& program_end() { return program_end_; }

 private:
  void OnIdle(wxIdleEvent& event);
  void OnClose(wxCloseEvent& event);
  /// The main window's keyboard shortcuts, whichever control has the focus.
  void OnCharHook(wxKeyEvent& event);
  void OnLanguage(wxCommandEvent& event);
  void OnCheckForUpdate(wxCommandEvent& event);

  bool detection_started_ = false;
  std::unique_ptr<wxLocale> locale_;
  ProgramEnd program_end_;

  wxDECLARE_EVENT_TABLE();
};

#endif
