#ifndef GLIDEPATH_WINDOW_TOOL_BAR_H
#define GLIDEPATH_WINDOW_TOOL_BAR_H

#include <wx/custombgwin.h>
#include <wx/panel.h>

/// Stand-in tool bar strip.
class ToolBar : public wxCustomBackgroundWindow<wxPanel> {
 public:
  explicit ToolBar(int language) : language_(language) {}
  ~ToolBar() override;

  bool Create(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos,
              const wxSize& size);

  void ZLEnableAllButton() {}
  void ZLDisableAllButton() {}
  void ZLEnableAllMenuItem(bool) {}
  void ZLEnableSearchEntry() {}
  void ZLDisableSearchEntry() {}
  void ChangeLanguage() {}

 private:
  wxBitmap* background_ = nullptr;
  int language_;
};

#endif
