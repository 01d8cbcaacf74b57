#ifndef GLIDEPATH_WINDOW_BASE_ZL_BORDER_H
#define GLIDEPATH_WINDOW_BASE_ZL_BORDER_H

#include <wx/custombgwin.h>
#include <wx/panel.h>

class ZLResizableFrameBase;

/// Stand-in border strip of the main window.
class ZLBorder : public wxCustomBackgroundWindow<wxPanel> {
 public:
  ZLBorder(int side, ZLResizableFrameBase* frame, const wxSize& size);
};

#endif
