#ifndef GLIDEPATH_WINDOW_NO_DEVICE_VIEW_H
#define GLIDEPATH_WINDOW_NO_DEVICE_VIEW_H

#include <wx/custombgwin.h>
#include <wx/panel.h>

class wxStaticText;

/// The getting-started view, shown while no device is selected.
class NoDeviceView : public wxCustomBackgroundWindow<wxPanel> {
 public:
  NoDeviceView(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos,
               const wxSize& size);
  ~NoDeviceView() override;

  void SetupString();
  void ChangeLanguage();

 private:
  wxBitmap* background_ = nullptr;
  wxStaticText* title_text_ = nullptr;
  wxStaticText* instruction_text_ = nullptr;
};

#endif
