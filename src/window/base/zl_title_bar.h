#ifndef GLIDEPATH_WINDOW_BASE_ZL_TITLE_BAR_H
#define GLIDEPATH_WINDOW_BASE_ZL_TITLE_BAR_H

#include <wx/panel.h>

class ZLResizableFrameBase;

/// Stand-in caption bar: the title on the caption background.
class ZLTitleBar : public wxPanel {
 public:
  static ZLTitleBar* CreateMainTitleBar(ZLResizableFrameBase* frame, const wxString& title);

 private:
  ZLTitleBar(wxWindow* parent, const wxString& title);
};

#endif
