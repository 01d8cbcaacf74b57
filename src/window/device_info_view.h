#ifndef GLIDEPATH_WINDOW_DEVICE_INFO_VIEW_H
#define GLIDEPATH_WINDOW_DEVICE_INFO_VIEW_H

#include <wx/custombgwin.h>
#include <wx/panel.h>

/// Stand-in device summary until the summary view is built.
class DeviceInfoView : public wxCustomBackgroundWindow<wxPanel> {
 public:
  DeviceInfoView(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                 const wxSize& size);
  ~DeviceInfoView() override;

  void SetupString() {}
  void ChangeLanguage() { Refresh(true); }
  void UpdateDeviceInfo(void*) {}

 private:
  wxBitmap* background_ = nullptr;
};

#endif
