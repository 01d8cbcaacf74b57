// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_WINDOW_BASE_ZL_FIXED_DIALOG_BASE_H
#define GLIDEPATH_WINDOW_BASE_ZL_FIXED_DIALOG_BASE_H

#include <memory>

#include <wx/bitmap.h>
#include <wx/dialog.h>

class ZLButton;

/// A borderless, shaped dialog of fixed size drawn on its background bitmap:
/// the application icon, the title, a close button (id 1001) in the top
/// right corner, and dragging anywhere on its own surface. Derived dialogs
/// add their drawing in DoPaint after calling the base.
class ZLFixedDialogBase : public wxDialog {
 public:
  enum { kCloseId = 1001 };

  /// Takes ownership of the four bitmaps; any may be null.
  ZLFixedDialogBase(wxBitmap* background, wxBitmap* close_normal, wxBitmap* close_hover,
                    wxBitmap* close_pressed, wxWindow* parent, wxWindowID id, const wxString& title,
                    const wxPoint& pos, bool round_all_corners, double radius,
                    const wxPoint& title_position, const wxPoint& close_margin);
  ~ZLFixedDialogBase() override;

  bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos);

  void ZLSetRoundRectShape(bool round_all, double radius);
  void OnCloseClick(wxCommandEvent& event);

  ZLButton* close_button() const { return close_button_; }

  bool Layout() override;

 protected:
  virtual void DoPaint(wxDC& dc);
  virtual void OnPaint(wxPaintEvent& event);

 private:
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);

  wxString title_;
  std::unique_ptr<wxBitmap> background_;
  wxPoint drag_offset_;
  wxBitmap icon_;
  std::unique_ptr<wxBitmap> close_looks_[3];
  bool round_all_corners_;
  double radius_;
  wxPoint title_position_;
  wxPoint close_margin_;
  ZLButton* close_button_ = nullptr;

  wxDECLARE_EVENT_TABLE();
};

#endif
