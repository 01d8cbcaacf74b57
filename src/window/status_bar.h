#ifndef GLIDEPATH_WINDOW_STATUS_BAR_H
#define GLIDEPATH_WINDOW_STATUS_BAR_H

#include <wx/custombgwin.h>
#include <wx/panel.h>

class wxStaticText;

/// The skinned strip at the bottom of the main window with one line of hint
/// text (ticked items and their size, detection progress).
class StatusBar : public wxCustomBackgroundWindow<wxPanel> {
 public:
  StatusBar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

  wxStaticText* hint() const { return hint_; }
  /// Shows `text` as the hint; an empty text clears the line.
  void SetStatusText(const wxString& text);

 private:
  wxStaticText* hint_ = nullptr;
};

#endif
