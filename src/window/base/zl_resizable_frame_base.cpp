// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/base/zl_resizable_frame_base.h"

#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/region.h>

// Shapes a borderless-style frame and keeps its geometry within limits. The rounded outline is
// painted into a bitmap and converted to a region, which the frame stores the parameters for and
// rebuilds on every size event. Maximizing is done by resizing to the display's work area, with
// the frame's own flag and saved rectangle in place of the window manager's state.
wxRegion ZLRoundRectRegion(const wxSize& size, bool round_all, double radius) {
  if (size.x <= 0 || size.y <= 0) return wxRegion();
  wxBitmap bitmap(size);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    // The outline must be white too, or the border pixels would fall outside the region.
    dc.SetPen(*wxWHITE_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRoundedRectangle(0, 0, size.x, size.y, radius);
    // Squares the bottom corners by refilling the lowest strip: at height 300 and radius 8, rows
    // 292 to 299 become fully white.
    if (!round_all) {
      const int r = static_cast<int>(radius);
      dc.DrawRectangle(0, size.y - r, size.x, r);
    }
  }
  // Black counts as transparent, so the region is what was painted white.
  return wxRegion(bitmap, *wxBLACK);
}

ZLResizableFrameBase::ZLResizableFrameBase() = default;

wxSize ZLResizableFrameBase::ScreenSize() { return wxDisplay().GetGeometry().GetSize(); }

void ZLResizableFrameBase::ZLSetRoundRectShape(bool round_all, double radius) {
  round_all_corners_ = round_all;
  corner_radius_ = radius;
  const wxRegion region = ZLRoundRectRegion(GetSize(), round_all, radius);
  if (region.IsOk()) SetShape(region);
}

void ZLResizableFrameBase::OnSize(wxSizeEvent& event) {
  ZLSetRoundRectShape(round_all_corners_, corner_radius_);
  event.Skip();
}

void ZLResizableFrameBase::ZLUpdatePosition(const wxPoint& position) {
  const wxSize screen = ScreenSize();
  // Positions off the screen are ignored, not clamped: at width 1920, x = 1919 is accepted and
  // 1920 is not.
  if (position.x < 0 || position.x >= screen.x || position.y < 0 || position.y >= screen.y) return;
  Move(position);
}

void ZLResizableFrameBase::ZLUpdateSize(const wxPoint& position, const wxSize& size) {
  const wxSize screen = ScreenSize();
  const wxSize minimum = GetMinSize();
  if (position.x < 0 || position.x >= screen.x || position.y < 0 || position.y >= screen.y) return;
  // One bad dimension rejects the whole change, position included.
  if (size.x < minimum.x || size.x > screen.x || size.y < minimum.y || size.y > screen.y) return;
  SetSize(position.x, position.y, size.x, size.y);
}

// Passing false lets a close handler veto.
void ZLResizableFrameBase::OnCloseBoxClicked(wxCommandEvent&) { Close(false); }

void ZLResizableFrameBase::Maximize(bool maximize) {
  // A repeated Maximize(true) would otherwise save the maximized rectangle as the one to restore.
  if (maximize == maximized_) return;
  if (maximize) {
    restored_rect_ = GetRect();
    maximized_ = true;
    // The work area of the screen the frame is on, so panels stay visible.
    const int display = wxDisplay::GetFromWindow(this);
    SetSize(
        wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea());
  } else {
    maximized_ = false;
    SetSize(restored_rect_);
  }
}

bool ZLResizableFrameBase::IsMaximized() const { return maximized_; }

void ZLResizableFrameBase::Restore() {
  // Leaves the iconized state first; Maximize(false) then does nothing unless the frame was
  // maximized.
  if (IsIconized()) Iconize(false);
  Maximize(false);
}

// clang-format off
wxBEGIN_EVENT_TABLE(ZLResizableFrameBase, wxFrame)
  EVT_SIZE(ZLResizableFrameBase::OnSize)
wxEND_EVENT_TABLE()
