#include "window/base/zl_resizable_frame_base.h"

#include <wx/dcmemory.h>
#include <wx/region.h>

ZLResizableFrameBase::ZLResizableFrameBase() {
  Bind(wxEVT_SIZE, &ZLResizableFrameBase::OnSize, this);
}

void ZLResizableFrameBase::OnSize(wxSizeEvent& event) {
  ZLSetRoundRectShape(false, 8.0);
  event.Skip();
}

void ZLResizableFrameBase::ZLSetRoundRectShape(bool round_all, double radius) {
  const wxSize size = GetSize();
  if (size.x <= 0 || size.y <= 0) return;
  wxBitmap bitmap(size);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetPen(*wxWHITE_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRoundedRectangle(0, 0, size.x, size.y, radius);
    if (!round_all) {
      dc.DrawRectangle(0, size.y - static_cast<int>(radius), size.x, static_cast<int>(radius));
    }
  }
  SetShape(wxRegion(bitmap, *wxBLACK));
}
