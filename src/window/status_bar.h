#ifndef GLIDEPATH_WINDOW_STATUS_BAR_H
#define GLIDEPATH_WINDOW_STATUS_BAR_H

#include <wx/custombgwin.h>
#include <wx/panel.h>

class wxStaticText;

/// Stand-in status strip with its one line of hint text.
class StatusBar : public wxCustomBackgroundWindow<wxPanel> {
 public:
  StatusBar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

  wxStaticText* hint() const { return hint_; }
  void SetStatusText(const wxString& text);

 private:
  wxStaticText* hint_ = nullptr;
};

#endif
