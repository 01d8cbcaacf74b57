// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/base/dh_word_button.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "window/base/accessible.h"
#include "window/image_util.h"

namespace {
/// A bitmap of the given size (in points, at the looks' density) whose
/// every pixel is fully transparent.
wxBitmap TransparentBitmap(int width, int height, double scale) {
  // Both sides are at least 1, because an empty text between absent caps would otherwise ask for a
  // bitmap of width zero.
  return ImageUtil::NewTransparentBitmap(wxSize(std::max(width, 1), std::max(height, 1)), scale);
}

/// Cuts a look into left cap, middle slice and right cap; the composed slot
/// stays as it is. Widths are in points, whatever the look's density.
void Slice(const wxBitmap& look, int left_width, int middle_width, wxBitmap* slices) {
  const wxSize size = ImageUtil::LogicalSize(look);
  const int w = size.x;
  const int h = size.y;
  // The clamps keep the three widths adding up to the look's width. A look 30 wide cut at 10 and 5
  // gives 10, 5 and 15; with a left width of 40 it gives 30, 0 and 0.
  const int left = std::clamp(left_width, 0, w);
  const int middle = std::clamp(middle_width, 0, w - left);
  const int right = w - left - middle;
  // An empty part becomes an invalid bitmap instead of an empty rectangle passed to GetSubBitmap,
  // and the drawing code tests each part with IsOk.
  slices[0] = left > 0 ? look.GetSubBitmap(wxRect(0, 0, left, h)) : wxBitmap();
  slices[1] = middle > 0 ? look.GetSubBitmap(wxRect(left, 0, middle, h)) : wxBitmap();
  slices[2] = right > 0 ? look.GetSubBitmap(wxRect(left + middle, 0, right, h)) : wxBitmap();
}

int WidthOf(const wxBitmap& bitmap) { return ImageUtil::LogicalSize(bitmap).x; }
int HeightOf(const wxBitmap& bitmap) { return ImageUtil::LogicalSize(bitmap).y; }

}  // namespace

bool DhWordButton::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos) {
  bg_mode_ = BgModeColour;
  text_x_ = 0;
  text_y_ = 0;
  // Everything is painted, background included, through one buffer.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  if (!wxControl::Create(parent, id, pos, wxDefaultSize, wxBORDER_NONE, wxDefaultValidator,
                         wxControlNameStr)) {
    return false;
  }
  // This has to follow the creation, since the name and role sit on the native widget. SetText
  // fills in the name later.
  ZLSetAccessible(this, wxEmptyString, AccessibleRole::kPushButton);
  return true;
}

// Only cuts the looks. What is painted changes at the next SetText, because the composed width
// depends on the text.
void DhWordButton::SetStatusBitmap(const wxBitmap& normal, int left_width, int middle_width,
                                   const wxBitmap& current, const wxBitmap& pressed) {
  // Without a normal look the button shows its text alone.
  if (!normal.IsOk()) return;
  Slice(normal, left_width, middle_width, normal_bitmap_);
  if (current.IsOk()) Slice(current, left_width, middle_width, current_bitmap_);
  if (pressed.IsOk()) Slice(pressed, left_width, middle_width, pressed_bitmap_);
}

void DhWordButton::SetBackgroundMode(const wxBitmap& bitmap, DhWordButtonBgMode mode) {
  background_[0] = bitmap;
  background_[1] = wxBitmap();
  // A cached size of zero differs from that of any button with an area, so the next paint cuts a
  // new piece from the new bitmap.
  cached_x_ = cached_y_ = cached_width_ = cached_height_ = 0;
  bg_mode_ = mode;
}

bool DhWordButton::SetBackgroundColour(const wxColour& colour) {
  // The colour takes over from a bitmap set earlier; DrawBackground no longer looks at that bitmap
  // in this mode.
  bg_mode_ = BgModeColour;
  return wxControl::SetBackgroundColour(colour);
}

// The order matters: the font must be in place before the text is measured, and the offsets before
// the size is worked out. Every look is composed again for the new text width.
void DhWordButton::SetText(const wxString& text, const wxFont& font) {
  text_ = text;
  ZLSetAccessibleName(this, text);
  SetFont(font);
  CalcTextX();
  CalcTextY();

  // The left cap decides whether there is a picture. Without one the text offsets serve as margins
  // on both sides, so a text 14 high at text_y_ 3 makes the button 20 high.
  if (!normal_bitmap_[0].IsOk()) {
    const wxSize extent = GetTextExtent(text_);
    SetSize(wxSize(text_x_ + extent.x + text_x_, text_y_ + extent.y + text_y_));
    InvalidateBestSize();
    Refresh(false);
    return;
  }
  normal_bitmap_[3] = DrawDestBitmap(normal_bitmap_[0], normal_bitmap_[1], normal_bitmap_[2]);
  SetSize(ImageUtil::LogicalSize(normal_bitmap_[3]));
  // wx caches the best size, and DoGetBestSize reports the current size, so the cache has to be
  // dropped after each resize.
  InvalidateBestSize();
  // Derived from the composed normal look. A wxImage carries no scale factor, so it is passed back
  // in to keep the same size in points.
  disabled_bitmap_ = wxBitmap(normal_bitmap_[3].ConvertToImage().ConvertToDisabled(100), 32,
                              normal_bitmap_[3].GetScaleFactor());
  if (pressed_bitmap_[0].IsOk()) {
    pressed_bitmap_[3] = DrawDestBitmap(pressed_bitmap_[0], pressed_bitmap_[1], pressed_bitmap_[2]);
  }
  if (current_bitmap_[0].IsOk()) {
    current_bitmap_[3] = DrawDestBitmap(current_bitmap_[0], current_bitmap_[1], current_bitmap_[2]);
  }
  Refresh(false);
}

wxBitmap DhWordButton::DrawDestBitmap(const wxBitmap& left, const wxBitmap& middle,
                                      const wxBitmap& right) {
  const int text_width = text_.empty() ? 0 : GetTextExtent(text_).x;
  const int left_width = WidthOf(left);
  const double scale = left.IsOk() ? left.GetScaleFactor() : 1.0;
  // A left cap of 8, a text of 40 and a right cap of 8 give a width of 56, with the middle drawn
  // from 8 and the right cap at 48. Height and density come from the left cap.
  wxBitmap result = TransparentBitmap(left_width + text_width + WidthOf(right),
                                      left.IsOk() ? HeightOf(left) : 1, scale);
  wxMemoryDC dc(result);
  if (left.IsOk()) dc.DrawBitmap(left, 0, 0, true);
  if (middle.IsOk() && text_width > 0) {
    wxBitmap stretched = TransparentBitmap(text_width, HeightOf(middle), scale);
    ImageUtil::FillBigBitmapWithSmallBitmap(stretched, middle);
    dc.DrawBitmap(stretched, left_width, 0, true);
  }
  if (right.IsOk()) dc.DrawBitmap(right, left_width + text_width, 0, true);
  // The bitmap is released from the DC before it is handed out, so that the drawing is complete
  // and it can be selected elsewhere.
  dc.SelectObject(wxNullBitmap);
  return result;
}

// The text starts where the left cap ends, which is where DrawDestBitmap puts the stretched
// middle.
void DhWordButton::CalcTextX() { text_x_ = WidthOf(normal_bitmap_[0]); }

// Keeps the offset given through set_text_y; a derived class can compute one instead.
void DhWordButton::CalcTextY() {}

bool DhWordButton::Enable(bool enable) {
  // Enabling returns to the normal look even with the pointer over the button; hover comes back
  // with the next enter event.
  state_ = enable ? kNormal : kDisabled;
  Repaint(false);
  return wxControl::Enable(enable);
}

wxSize DhWordButton::DoGetBestSize() const { return GetSize(); }

void DhWordButton::Repaint(bool erase) {
  Refresh(erase);
  // Paints at once instead of waiting for the event loop, so the released look is on screen before
  // a click handler starts.
  Update();
}

void DhWordButton::OnPaint(wxPaintEvent&) {
  wxBufferedPaintDC dc(this);
  DrawBackground(dc);
  switch (state_) {
    case kCurrent:
      DrawExistBitmap(dc, current_bitmap_[3], normal_bitmap_[3]);
      break;
    case kPressed:
      DrawExistBitmap(dc, pressed_bitmap_[3], normal_bitmap_[3]);
      break;
    case kDisabled:
      DrawExistBitmap(dc, disabled_bitmap_, normal_bitmap_[3]);
      break;
    // The normal, released and left states share the normal look.
    default:
      DrawExistBitmap(dc, normal_bitmap_[3], normal_bitmap_[3]);
      break;
  }
  dc.SetTextForeground(GetForegroundColour());
  dc.SetFont(GetFont());
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.DrawText(text_, text_x_, text_y_);
  if (ring_ && HasFocus()) ImageUtil::DrawFocusRing(dc, GetClientSize(), focus_colour_);
}

void DhWordButton::DrawExistBitmap(wxDC& dc, const wxBitmap& look, const wxBitmap& fallback) {
  if (look.IsOk()) {
    dc.DrawBitmap(look, 0, 0, true);
  } else if (fallback.IsOk()) {
    dc.DrawBitmap(fallback, 0, 0, true);
  }
}

void DhWordButton::DrawBackground(wxDC& dc) {
  const wxPoint pos = GetPosition();
  const wxSize size = GetSize();
  if (bg_mode_ == BgModeColour) {
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(0, 0, size.x, size.y);
    return;
  }
  if (bg_mode_ != BgModeCrop && bg_mode_ != BgModeStrip) return;

  const wxBitmap& source = background_[0];
  // The piece is cut again only after the button has moved or changed size; other paints reuse it.
  const bool moved = pos.x != cached_x_ || pos.y != cached_y_ || size.x != cached_width_ ||
                     size.y != cached_height_;
  if (moved && source.IsOk()) {
    cached_x_ = pos.x;
    cached_y_ = pos.y;
    cached_width_ = size.x;
    cached_height_ = size.y;
    // Dropped first, so that a position outside the source leaves nothing to draw instead of the
    // old piece.
    background_[1] = wxBitmap();
    // The cut must stay inside the source: a button 30 high at y 90 over a source 100 high gets
    // min(30, 10) = 10.
    const int h = std::min(size.y, HeightOf(source) - pos.y);
    if (bg_mode_ == BgModeCrop) {
      const int w = std::min(size.x, WidthOf(source) - pos.x);
      if (w > 0 && h > 0 && pos.x >= 0 && pos.y >= 0) {
        background_[1] = source.GetSubBitmap(wxRect(pos.x, pos.y, w, h));
      }
    } else if (size.x > 0 && h > 0 && pos.y >= 0) {
      wxBitmap strip;
      // The strip is as wide as the button and as tall as the source, so the rows at the button's
      // height can be cut from it. The horizontal position plays no part.
      strip.CreateWithDIPSize(wxSize(size.x, HeightOf(source)), source.GetScaleFactor());
      ImageUtil::FillBigBitmapWithSmallBitmap(strip, source);
      background_[1] = strip.GetSubBitmap(wxRect(0, pos.y, size.x, h));
    }
  }
  if (background_[1].IsOk()) dc.DrawBitmap(background_[1], 0, 0, true);
}

void DhWordButton::OnEnter(wxMouseEvent&) {
  state_ = kCurrent;
  Repaint(true);
}

void DhWordButton::OnLeave(wxMouseEvent&) {
  // Leaving must not replace kDisabled, or a disabled button would be painted as a normal one.
  if (!IsEnabled()) return;
  state_ = kLeft;
  Repaint(true);
}

void DhWordButton::OnDown(wxMouseEvent&) {
  state_ = kPressed;
  Repaint(true);
}

void DhWordButton::OnDClick(wxMouseEvent&) {
  // The second press of a quick pair arrives as a double click. Without this state OnUp would
  // ignore its release and lose the second click.
  state_ = kPressed;
  Repaint(false);
}

void DhWordButton::OnUp(wxMouseEvent& event) {
  // An enter or leave since the press has replaced kPressed, so the release that follows it sends
  // no click.
  if (state_ != kPressed) return;
  // X hands the release to the window that got the press; one outside the
  // button is no click.
  if (!GetClientRect().Contains(event.GetPosition())) {
    state_ = kLeft;
    Repaint(true);
    return;
  }
  state_ = kReleased;
  Repaint(true);
  // Comes last, so a state the handler sets, for example by disabling the button, is not
  // overwritten here.
  Click();
}

void DhWordButton::Click() {
  wxCommandEvent click(wxEVT_BUTTON, GetId());
  click.SetEventObject(this);
  // Goes through the event handler chain, and as a command event it climbs to the parents until
  // one handles it.
  GetEventHandler()->ProcessEvent(click);
}

void DhWordButton::OnKeyDown(wxKeyEvent& event) {
  if (!ZLIsPressKey(event)) {
    // Other keys are passed on so that Tab and shortcuts keep working. A press key is consumed
    // even while the button is disabled.
    event.Skip();
    return;
  }
  if (IsEnabled()) Click();
}

void DhWordButton::OnFocusChanged(wxFocusEvent& event) {
  // Losing the focus always clears the ring; the event is skipped below so that wx does its own
  // focus handling.
  ring_ = event.GetEventType() == wxEVT_SET_FOCUS && ZLFocusFromKeyboard();
  Repaint(false);
  event.Skip();
}

// clang-format off
wxBEGIN_EVENT_TABLE(DhWordButton, wxControl)
  EVT_PAINT(DhWordButton::OnPaint)
  EVT_ENTER_WINDOW(DhWordButton::OnEnter)
  EVT_LEAVE_WINDOW(DhWordButton::OnLeave)
  EVT_LEFT_DOWN(DhWordButton::OnDown)
  EVT_LEFT_DCLICK(DhWordButton::OnDClick)
  EVT_LEFT_UP(DhWordButton::OnUp)
  EVT_KEY_DOWN(DhWordButton::OnKeyDown)
  EVT_SET_FOCUS(DhWordButton::OnFocusChanged)
  EVT_KILL_FOCUS(DhWordButton::OnFocusChanged)
wxEND_EVENT_TABLE()
