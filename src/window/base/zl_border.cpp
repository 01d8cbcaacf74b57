// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/base/zl_border.h"

#include <wx/utils.h>

#include "window/base/zl_resizable_frame_base.h"

namespace {
// Turns a drag on one of eight strips into new rectangles for the frame. The press stores, in
// screen coordinates, the frame's fixed point and the distance from the pointer to the dragged
// edge. Each motion adds that distance to the pointer, builds a rectangle and hands it to the
// frame, until the capture ends. The side number indexes this table and selects the cases in the
// helpers, so they must all keep the same order.
const wxStockCursor kCursors[8] = {
    wxCURSOR_SIZENWSE, wxCURSOR_SIZENS,   wxCURSOR_SIZENESW, wxCURSOR_SIZEWE,
    wxCURSOR_SIZEWE,   wxCURSOR_SIZENESW, wxCURSOR_SIZENS,   wxCURSOR_SIZENWSE,
};

// A corner passes one horizontal and one vertical test, a plain edge just one: side 5 moves left
// and bottom, side 6 only the bottom.
bool MovesLeft(int side) { return side == 0 || side == 3 || side == 5; }
bool MovesRight(int side) { return side == 2 || side == 4 || side == 7; }
bool MovesTop(int side) { return side == 0 || side == 1 || side == 2; }
bool MovesBottom(int side) { return side == 5 || side == 6 || side == 7; }

}  // namespace

ZLBorder::ZLBorder(int side, ZLResizableFrameBase* frame, const wxSize& size)
    : frame_(frame), side_(side) {
  Create(frame, wxID_ANY, wxDefaultPosition, size, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
  if (side >= 0 && side < 8) SetCursor(wxCursor(kCursors[side]));
}

// For a frame at (100, 50) sized 400 by 300, side 2 is held at (100, 350) and side 1 at (500,
// 350).
wxPoint ZLBorder::AnchorOf(int side, const wxRect& frame) {
  const int x = frame.x;
  const int y = frame.y;
  const int w = frame.width;
  const int h = frame.height;
  switch (side) {
    case 2:
      return wxPoint(x, y + h);
    case 4:
    case 6:
    case 7:
      return wxPoint(x, y);
    case 5:
      return wxPoint(x + w, y);
    default:  // 0, 1, 3
      return wxPoint(x + w, y + h);
  }
}

// An axis the side does not move stays 0, and OnLeftDown ignores it.
wxPoint ZLBorder::EdgeOf(int side, const wxRect& frame) {
  wxPoint edge(0, 0);
  if (MovesLeft(side)) edge.x = frame.x;
  if (MovesRight(side)) edge.x = frame.x + frame.width;
  if (MovesTop(side)) edge.y = frame.y;
  if (MovesBottom(side)) edge.y = frame.y + frame.height;
  return edge;
}

wxRect ZLBorder::ResizedRect(int side, const wxPoint& anchor, const wxPoint& p,
                             const wxSize& current) {
  switch (side) {
    case 0:
      return wxRect(p.x, p.y, anchor.x - p.x, anchor.y - p.y);
    case 1:
      // With the anchor at (500, 350), the pointer at y 70 and a width of 400, this gives x 100, y
      // 70 and 400 by 280. No minimum size is applied here.
      return wxRect(anchor.x - current.x, p.y, current.x, anchor.y - p.y);
    case 2:
      return wxRect(anchor.x, p.y, p.x - anchor.x, anchor.y - p.y);
    case 3:
      return wxRect(p.x, anchor.y - current.y, anchor.x - p.x, current.y);
    case 4:
      return wxRect(anchor.x, anchor.y, p.x - anchor.x, current.y);
    case 5:
      return wxRect(p.x, anchor.y, anchor.x - p.x, p.y - anchor.y);
    case 6:
      return wxRect(anchor.x, anchor.y, current.x, p.y - anchor.y);
    case 7:
      return wxRect(anchor.x, anchor.y, p.x - anchor.x, p.y - anchor.y);
    default:
      return wxRect(anchor, current);
  }
}

void ZLBorder::OnLeftDown(wxMouseEvent& event) {
  event.Skip();
  if (!Acting()) return;
  if (!HasCapture()) CaptureMouse();
  const wxRect frame = frame_->GetRect();
  anchor_ = AnchorOf(side_, frame);
  const wxPoint pointer = ClientToScreen(event.GetPosition());
  const wxPoint edge = EdgeOf(side_, frame);
  // A right edge at 500 pressed at 497 gives an offset of 3, so a pointer at 520 later puts the
  // edge at 523.
  grab_offset_.x = MovesLeft(side_) || MovesRight(side_) ? edge.x - pointer.x : 0;
  grab_offset_.y = MovesTop(side_) || MovesBottom(side_) ? edge.y - pointer.y : 0;
}

void ZLBorder::OnMotion(wxMouseEvent& event) {
  event.Skip();
  // Without the capture the drag did not start on this strip.
  if (!Acting() || frame_->IsMaximized() || !event.LeftIsDown() || !HasCapture()) return;
  // Where the pointer is now: a motion's own position is relative to this
  // strip, which the resize may already have moved.
  const wxPoint pointer = wxGetMousePosition() + grab_offset_;
  const wxRect rect = ResizedRect(side_, anchor_, pointer, frame_->GetSize());
  frame_->ZLUpdateSize(rect.GetPosition(), rect.GetSize());
}

void ZLBorder::OnLeftUp(wxMouseEvent& event) {
  event.Skip();
  if (HasCapture()) ReleaseMouse();
}

void ZLBorder::OnMouseCaptureLost(wxMouseCaptureLostEvent& event) {
  event.Skip();
  // wx requires a window that captures the mouse to handle this event; the capture may already be
  // gone, hence the test.
  if (HasCapture()) ReleaseMouse();
}

// clang-format off
wxBEGIN_EVENT_TABLE(ZLBorder, wxPanel)
  EVT_LEFT_DOWN(ZLBorder::OnLeftDown)
  EVT_LEFT_UP(ZLBorder::OnLeftUp)
  EVT_MOTION(ZLBorder::OnMotion)
  EVT_MOUSE_CAPTURE_LOST(ZLBorder::OnMouseCaptureLost)
wxEND_EVENT_TABLE()
