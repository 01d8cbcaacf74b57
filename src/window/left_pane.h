#ifndef GLIDEPATH_WINDOW_LEFT_PANE_H
#define GLIDEPATH_WINDOW_LEFT_PANE_H

#include <wx/custombgwin.h>
#include <wx/panel.h>

class wxButton;
class wxComboBox;
class wxTreeCtrl;

/// The navigation pane: device selector, refresh button and category tree.
class LeftPane : public wxCustomBackgroundWindow<wxPanel> {
 public:
  LeftPane(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos,
           const wxSize& size);
  ~LeftPane() override;

  void SetupString();
  void ChangeLanguage();

  /// Starts a detection of the connected devices.
  void ZLDetectDevice();

 private:
  wxBitmap* background_ = nullptr;
  wxComboBox* device_combo_box_ = nullptr;
  wxButton* refresh_button_ = nullptr;
  wxTreeCtrl* navigation_tree_ = nullptr;

  wxDECLARE_EVENT_TABLE();
};

#endif
