// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_WINDOW_RIGHT_PANE_H
#define GLIDEPATH_WINDOW_RIGHT_PANE_H

#include <wx/custombgwin.h>
#include <wx/panel.h>

class NoDeviceView;
class DeviceInfoView;
class DeviceContentView;

/// The content pane: getting-started view, device summary or category views,
/// at most one of them visible.
class RightPane : public wxCustomBackgroundWindow<wxPanel> {
 public:
  RightPane(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos,
            const wxSize& size);
  ~RightPane() override;

  /// A RightPaneView; any other number hides all.
  void ZLShowView(int view);
  bool ZLIsShown(int view) const;

 private:
  NoDeviceView* no_device_view_ = nullptr;
  DeviceInfoView* device_info_view_ = nullptr;
  DeviceContentView* device_content_view_ = nullptr;
  wxBitmap* background_ = nullptr;

  wxDECLARE_EVENT_TABLE();
};

#endif
