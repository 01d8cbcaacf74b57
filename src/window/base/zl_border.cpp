#include "window/base/zl_border.h"

#include "window/base/zl_resizable_frame_base.h"

ZLBorder::ZLBorder(int, ZLResizableFrameBase* frame, const wxSize& size) {
  Create(frame, wxID_ANY, wxDefaultPosition, size, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
}
