// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_WINDOW_NO_DEVICE_VIEW_H
#define GLIDEPATH_WINDOW_NO_DEVICE_VIEW_H

#include <functional>

#include <wx/custombgwin.h>
#include <wx/panel.h>

class wxStaticBitmap;
class wxStaticText;

/// The getting-started view, shown while no device is selected.
class NoDeviceView : public wxCustomBackgroundWindow<wxPanel> {
 public:
  NoDeviceView(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos,
               const wxSize& size);
  ~NoDeviceView() override;

  void SetupString();
  void ChangeLanguage();
  /// While a detection runs the view says so in place of the advice for a
  /// device that cannot be found.
  void ZLShowDetecting(bool detecting);
  bool detecting() const { return detecting_; }
  wxString title() const;

  /// Shows, in place of the instructions, what keeps devices away now (usbmuxd
  /// not running, a device waiting for trust); made anew on a language
  /// change. An empty function brings the instructions back.
  void ZLShowNotice(std::function<wxString()> notice);
  wxStaticText* instruction_text() const { return instruction_text_; }

 private:
  void OnSize(wxSizeEvent& event);

  std::function<wxString()> notice_;
  int wrapped_width_ = -1;
  wxBitmap* background_ = nullptr;
  wxStaticText* title_text_ = nullptr;
  wxStaticText* instruction_text_ = nullptr;
  wxStaticBitmap* picture_ = nullptr;
  bool detecting_ = false;
};

#endif
