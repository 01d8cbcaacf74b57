// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_WINDOW_BASE_DH_WORD_BUTTON_H
#define GLIDEPATH_WINDOW_BASE_DH_WORD_BUTTON_H

#include <wx/bitmap.h>
#include <wx/control.h>

/// What DhWordButton paints behind its look.
enum DhWordButtonBgMode {
  /// The part of the parent's full-size background under the button.
  BgModeCrop = 0,
  /// A horizontally repeating strip as tall as the parent, tiled across the
  /// button at the button's vertical offset.
  BgModeStrip = 1,
  /// The button's background colour.
  BgModeColour = 2,
};

/// A push button showing a text on a picture composed to fit the text: each
/// look is cut into a left cap, a middle slice stretched under the text and a
/// right cap. A click arrives as an ordinary wxEVT_BUTTON with the button's id.
class DhWordButton : public wxControl {
 public:
  enum State {
    kNormal = 0,
    kCurrent = 1,
    kPressed = 2,
    kReleased = 3,
    kLeft = 4,
    kDisabled = 6,
  };

  DhWordButton() = default;

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos);

  /// Slices the three looks at `left_width` and `left_width + middle_width`.
  /// An invalid current or pressed look is skipped and painted as normal.
  virtual void SetStatusBitmap(const wxBitmap& normal, int left_width, int middle_width,
                               const wxBitmap& current, const wxBitmap& pressed);
  void SetBackgroundMode(const wxBitmap& bitmap, DhWordButtonBgMode mode);
  bool SetBackgroundColour(const wxColour& colour) override;
  /// Stores the text and font, composes the looks and resizes the button.
  void SetText(const wxString& text, const wxFont& font);
  const wxString& text() const { return text_; }

  bool Enable(bool enable = true) override;
  virtual bool Disable() { return Enable(false); }

  /// The ring drawn around the button while it has the keyboard focus;
  /// Space or Enter presses it then.
  void set_focus_colour(const wxColour& colour) { focus_colour_ = colour; }

  int state() const { return state_; }
  wxPoint text_position() const { return wxPoint(text_x_, text_y_); }
  void set_text_y(int y) { text_y_ = y; }
  const wxBitmap& normal_look() const { return normal_bitmap_[3]; }
  const wxBitmap& current_look() const { return current_bitmap_[3]; }
  const wxBitmap& pressed_look() const { return pressed_bitmap_[3]; }
  const wxBitmap& disabled_look() const { return disabled_bitmap_; }

 protected:
  wxSize DoGetBestSize() const override;

  virtual void OnPaint(wxPaintEvent& event);
  virtual void OnEnter(wxMouseEvent& event);
  virtual void OnLeave(wxMouseEvent& event);
  virtual void OnDown(wxMouseEvent& event);
  virtual void OnDClick(wxMouseEvent& event);
  virtual void OnUp(wxMouseEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnFocusChanged(wxFocusEvent& event);
  /// Draws `look` when it is valid, otherwise `fallback`.
  virtual void DrawExistBitmap(wxDC& dc, const wxBitmap& look, const wxBitmap& fallback);
  virtual void DrawBackground(wxDC& dc);
  /// The look composed of the caps and the middle slice stretched under the text.
  virtual wxBitmap DrawDestBitmap(const wxBitmap& left, const wxBitmap& middle,
                                  const wxBitmap& right);
  virtual void CalcTextX();
  virtual void CalcTextY();

 private:
  void Repaint(bool erase);
  void Click();

  // Left cap, middle slice, right cap and the composed look.
  wxBitmap normal_bitmap_[4];
  wxBitmap pressed_bitmap_[4];
  wxBitmap current_bitmap_[4];
  wxBitmap disabled_bitmap_;
  int state_ = kNormal;
  // The background source and the piece cut from it at the last paint.
  wxBitmap background_[2];
  int cached_x_ = 0;
  int cached_y_ = 0;
  int cached_width_ = 0;
  int cached_height_ = 0;
  DhWordButtonBgMode bg_mode_ = BgModeColour;
  wxString text_;
  int text_x_ = 0;
  int text_y_ = 0;
  wxColour focus_colour_{124, 184, 255};
  /// The focus came from the keyboard, not a click: the ring shows.
  bool ring_ = false;

  wxDECLARE_EVENT_TABLE();
};

#endif
