#ifndef GLIDEPATH_WINDOW_DEVICE_CONTENT_VIEW_H
#define GLIDEPATH_WINDOW_DEVICE_CONTENT_VIEW_H

#include <wx/custombgwin.h>
#include <wx/panel.h>

/// Stand-in content view until the category views are built.
class DeviceContentView : public wxCustomBackgroundWindow<wxPanel> {
 public:
  DeviceContentView(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                    const wxSize& size);
  ~DeviceContentView() override;

  void SetupString() {}
  void ChangeLanguage() { Refresh(true); }
  void ZLShowView(int view) { shown_ = view >= 0 && view <= 4 ? view : -1; }
  bool ZLIsShown(int view) const { return view == shown_ && view >= 0; }

 private:
  wxBitmap* background_ = nullptr;
  int shown_ = -1;
};

#endif
