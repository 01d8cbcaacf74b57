#ifndef GLIDEPATH_WINDOW_BASE_ZL_RESIZABLE_FRAME_BASE_H
#define GLIDEPATH_WINDOW_BASE_ZL_RESIZABLE_FRAME_BASE_H

#include <wx/frame.h>

/// Stand-in: a borderless frame with a rounded shape.
class ZLResizableFrameBase : public wxFrame {
 public:
  ZLResizableFrameBase();

  void ZLSetRoundRectShape(bool round_all, double radius);

 private:
  void OnSize(wxSizeEvent& event);
};

#endif
