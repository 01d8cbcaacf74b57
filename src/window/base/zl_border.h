// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_WINDOW_BASE_ZL_BORDER_H
#define GLIDEPATH_WINDOW_BASE_ZL_BORDER_H

#include <wx/custombgwin.h>
#include <wx/panel.h>

class ZLResizableFrameBase;

/// One of the eight thin strips around a ZLResizableFrameBase that resize it.
/// Sides 0 to 7 run top-left, top, top-right, left, right, bottom-left,
/// bottom, bottom-right; each shows its own resize cursor. It acts on the
/// frame only once attached.
class ZLBorder : public wxCustomBackgroundWindow<wxPanel> {
 public:
  ZLBorder(int side, ZLResizableFrameBase* frame, const wxSize& size);

  int side() const { return side_; }
  bool attached() const { return attached_; }
  void set_attached(bool attached) { attached_ = attached; }

  /// The frame rectangle for a drag of this side to the screen point
  /// `pointer`, given the anchor taken at the press and the frame's size now.
  static wxRect ResizedRect(int side, const wxPoint& anchor, const wxPoint& pointer,
                            const wxSize& current);
  /// The fixed point of the frame while this side is dragged.
  static wxPoint AnchorOf(int side, const wxRect& frame);
  /// The frame's edge (or corner) that this side moves.
  static wxPoint EdgeOf(int side, const wxRect& frame);

 private:
  bool Acting() const { return frame_ != nullptr && attached_; }
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);

  ZLResizableFrameBase* frame_;
  bool attached_ = false;
  int side_;
  wxPoint anchor_;
  // From the pointer to the edge being dragged, so that the edge follows the
  // pointer without jumping to it at the first move.
  wxPoint grab_offset_;

  wxDECLARE_EVENT_TABLE();
};

#endif
