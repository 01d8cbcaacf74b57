// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_WINDOW_BASE_ZL_RESIZABLE_FRAME_BASE_H
#define GLIDEPATH_WINDOW_BASE_ZL_RESIZABLE_FRAME_BASE_H

#include <wx/frame.h>

/// A borderless, shaped top-level frame with rounded corners that is moved
/// and resized by its own caption bar and border strips, only ever within the
/// primary screen.
///
/// Maximizing is done by the frame itself (the primary screen's work area),
/// so that it behaves the same with any window manager or with none.
class ZLResizableFrameBase : public wxFrame {
 public:
  ZLResizableFrameBase();

  /// Rounds the top corners (all four with `round_all`) with `radius`; the
  /// shape is re-applied on every size change.
  void ZLSetRoundRectShape(bool round_all, double radius);

  /// Moves the frame unless the corner would leave the primary screen.
  virtual void ZLUpdatePosition(const wxPoint& position);
  /// Moves and resizes the frame together, or not at all when the corner
  /// would leave the primary screen or the size is outside minimum..screen.
  virtual void ZLUpdateSize(const wxPoint& position, const wxSize& size);
  /// Asks the frame to close; its close handler may still refuse.
  virtual void OnCloseBoxClicked(wxCommandEvent& event);

  void Maximize(bool maximize = true) override;
  bool IsMaximized() const override;
  void Restore() override;

  bool round_all_corners() const { return round_all_corners_; }
  double corner_radius() const { return corner_radius_; }

  /// The primary screen's size, which bounds moves and resizes.
  static wxSize ScreenSize();

 private:
  void OnSize(wxSizeEvent& event);

  bool round_all_corners_ = false;
  double corner_radius_ = 8.0;
  bool maximized_ = false;
  wxRect restored_rect_;

  wxDECLARE_EVENT_TABLE();
};

/// The shape of a window of `size` with rounded corners (the bottom ones
/// square unless `round_all`).
wxRegion ZLRoundRectRegion(const wxSize& size, bool round_all, double radius);

#endif
