// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_WINDOW_BASE_ZL_BUTTON_H
#define GLIDEPATH_WINDOW_BASE_ZL_BUTTON_H

#include <wx/bitmap.h>
#include <wx/control.h>

/// A push button that is entirely a picture: the normal look, with the
/// current (hover), pressed, focus or disabled look drawn over it. It paints
/// the part of its parent's background under it first, so that it looks
/// transparent on a skinned surface. A click arrives as an ordinary
/// wxEVT_BUTTON with the button's id.
///
/// The looks belong to the creator and must outlive the button.
class ZLButton : public wxControl {
 public:
  enum State { kNormal = 0, kCurrent = 1, kPressed = 2 };

  ZLButton(wxBitmap* background, wxBitmap* normal, wxBitmap* current, wxBitmap* pressed,
           wxWindow* parent, wxWindowID id, const wxPoint& pos, wxBitmap* focus = nullptr,
           wxBitmap* disabled = nullptr);

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos);

  int state() const { return state_; }

  /// Whether Tab stops at the button (the caption buttons are left out: the
  /// window's own keys do their work). Space or Enter presses it.
  void set_keyboard_focusable(bool focusable) { keyboard_focusable_ = focusable; }
  bool AcceptsFocusFromKeyboard() const override;
  /// The ring drawn around the button while it has the keyboard focus.
  void set_focus_colour(const wxColour& colour) { focus_colour_ = colour; }
  /// What a screen reader calls the button; its tooltip when none is given.
  void SetAccessibleName(const wxString& name);

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent& event);
  void OnFocusChanged(wxFocusEvent& event);
  void OnEnterWindow(wxMouseEvent& event);
  void OnLeaveWindow(wxMouseEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void DoSetToolTip(wxToolTip* tip) override;
  /// Sends the click, as a press and release inside the button does.
  void Click();

  void ChangeState(int state);
  /// Reports a broken look once per button, so a missing theme does not
  /// raise a report on every repaint.
  void ReportOnce(unsigned flag, const char* message);

  wxBitmap* background_;
  wxBitmap* normal_;
  wxBitmap* current_;
  wxBitmap* pressed_;
  wxBitmap* focus_;
  wxBitmap* disabled_;
  int state_ = kNormal;
  unsigned reported_ = 0;
  bool keyboard_focusable_ = true;
  bool named_ = false;
  /// The focus came from the keyboard, not a click: the ring shows.
  bool ring_ = false;
  wxColour focus_colour_{124, 184, 255};

  wxDECLARE_EVENT_TABLE();
};

#endif
