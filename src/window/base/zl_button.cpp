// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/base/zl_button.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/tooltip.h>

#include "window/base/accessible.h"
#include "window/image_util.h"

namespace {
// Paints a button from bitmaps it only borrows and sends its clicks as wxEVT_BUTTON. Erasing lays
// down the parent's tiled background, then painting draws the normal look and at most one other
// look over it, chosen by the enabled flag, state_ and the focus. Mouse events change state_
// through ChangeState, which repaints at once, while a press key goes straight to Click. These
// flags are the bits of reported_, one for each kind of broken look.
enum ReportFlag : unsigned {
  kNormalAbsent = 1 << 0,
  kNormalInvalid = 1 << 1,
  kDisabledInvalid = 1 << 2,
  kFocusInvalid = 1 << 3,
  kCurrentInvalid = 1 << 4,
  kPressedInvalid = 1 << 5,
};

bool Usable(const wxBitmap* bitmap) { return bitmap != nullptr && bitmap->IsOk(); }

}  // namespace

ZLButton::ZLButton(wxBitmap* background, wxBitmap* normal, wxBitmap* current, wxBitmap* pressed,
                   wxWindow* parent, wxWindowID id, const wxPoint& pos, wxBitmap* focus,
                   wxBitmap* disabled)
    : background_(background),
      normal_(normal),
      current_(current),
      pressed_(pressed),
      focus_(focus),
      disabled_(disabled) {
  // Create takes the button's size from normal_, so the looks must be stored before this call.
  Create(parent, id, pos);
}

bool ZLButton::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos) {
  wxASSERT_MSG(normal_ != nullptr, "ZLButton::Create():normal != NULL failed");
  // Lets null pass, so that a missing look raises the first assertion alone.
  wxASSERT_MSG(normal_ == nullptr || normal_->IsOk(), "ZLButton::Create():normal->IsOk() failed");
  const wxSize size = Usable(normal_) ? ImageUtil::LogicalSize(*normal_) : wxDefaultSize;
  if (!wxControl::Create(parent, id, pos, size, wxBORDER_NONE, wxDefaultValidator,
                         wxControlNameStr)) {
    return false;
  }
  ZLSetAccessible(this, wxEmptyString, AccessibleRole::kPushButton);
  return true;
}

bool ZLButton::AcceptsFocusFromKeyboard() const {
  // Only Tab traversal is affected; this does not keep a mouse click from giving the focus.
  return keyboard_focusable_ && wxControl::AcceptsFocusFromKeyboard();
}

void ZLButton::SetAccessibleName(const wxString& name) {
  // From here on tooltips leave the name alone, even when the given name is empty.
  named_ = true;
  ZLSetAccessibleName(this, name);
}

void ZLButton::DoSetToolTip(wxToolTip* tip) {
  wxControl::DoSetToolTip(tip);
  // The base call comes first because this reads back the tooltip it has stored.
  if (!named_) ZLSetAccessibleName(this, GetToolTipText());
}

void ZLButton::Click() {
  wxCommandEvent click(wxEVT_BUTTON, GetId());
  click.SetEventObject(this);
  GetEventHandler()->ProcessEvent(click);
}

void ZLButton::OnKeyDown(wxKeyEvent& event) {
  if (!ZLIsPressKey(event)) {
    event.Skip();
    return;
  }
  if (IsEnabled()) Click();
}

wxSize ZLButton::DoGetBestSize() const {
  wxASSERT_MSG(normal_ != nullptr, "ZLButton::DoGetBestSize():normal != NULL failed");
  wxASSERT_MSG(normal_ == nullptr || normal_->IsOk(),
               "ZLButton::DoGetBestSize():normal->IsOk() failed");
  // Without its look the button keeps a small clickable square.
  return Usable(normal_) ? ImageUtil::LogicalSize(*normal_) : wxSize(16, 16);
}

void ZLButton::ReportOnce(unsigned flag, const char* message) {
  // After kNormalInvalid (2) and kFocusInvalid (8), reported_ is 10: both are silent from then on,
  // while kPressedInvalid (32) still gets through.
  if ((reported_ & flag) != 0) return;
  reported_ |= flag;
  wxFAIL_MSG(message);
}

void ZLButton::OnPaint(wxPaintEvent&) {
  // wx expects a paint handler to create this DC even when it draws nothing, so it stands before
  // the early returns.
  wxPaintDC dc(this);
  if (normal_ == nullptr) {
    ReportOnce(kNormalAbsent, "ZLButton::OnPaint():normal != NULL failed");
    return;
  }
  if (!normal_->IsOk()) {
    ReportOnce(kNormalInvalid, "ZLButton::OnPaint():normal->IsOk() failed");
    return;
  }
  dc.DrawBitmap(*normal_, 0, 0, true);

  auto draw = [&dc, this](wxBitmap* look, unsigned flag, const char* message) {
    // A null look is an optional one left out, and the normal look stands for it; only an invalid
    // bitmap is reported.
    if (look == nullptr) return;
    if (!look->IsOk()) {
      ReportOnce(flag, message);
      return;
    }
    dc.DrawBitmap(*look, 0, 0, true);
  };
  // Returns before the state and the ring are considered, so a disabled button shows neither hover
  // nor focus.
  if (!IsEnabled()) {
    draw(disabled_, kDisabledInvalid, "ZLButton::OnPaint():disabled->IsOk() failed");
    return;
  }
  switch (state_) {
    case kNormal:
      // The focus look appears only at rest; hover and press take precedence over it.
      if (HasFocus()) draw(focus_, kFocusInvalid, "ZLButton::OnPaint():focus->IsOk() failed");
      break;
    case kCurrent:
      draw(current_, kCurrentInvalid, "ZLButton::OnPaint():current->IsOk() failed");
      break;
    case kPressed:
      draw(pressed_, kPressedInvalid, "ZLButton::OnPaint():pressed->IsOk() failed");
      break;
  }
  // Without a focus look of its own the button shows the focus as a ring.
  if (ring_ && HasFocus() && focus_ == nullptr) {
    ImageUtil::DrawFocusRing(dc, GetClientSize(), focus_colour_);
  }
}

void ZLButton::OnEraseBackground(wxEraseEvent& event) {
  if (!Usable(background_) || GetParent() == nullptr) {
    // Leaves the erasing to wx when there is nothing to tile.
    event.Skip();
    return;
  }
  wxClientDC client_dc(this);
  // The event may carry no DC, in which case the button's own client DC is used.
  wxDC* dc = event.GetDC() != nullptr ? event.GetDC() : &client_dc;

  // The parent's surface is the background tiled from the parent's top-left
  // corner; only the piece under the button is composed.
  const wxSize parent_size = GetParent()->GetClientSize();
  wxRect rect(GetPosition(), GetSize());
  if (rect.x >= parent_size.x || rect.x < 0) {
    wxFAIL_MSG("ZLButton::OnEraseBackground():(rect.x < width) && (rect.x >= 0) failed");
    return;
  }
  if (rect.y >= parent_size.y || rect.y < 0) {
    wxFAIL_MSG("ZLButton::OnEraseBackground():(rect.y < height) && (rect.y >= 0) failed");
    return;
  }
  // Cuts off what lies beyond the parent: a button 30 wide at x 90 in a parent 100 wide keeps 10.
  rect.width = std::min(rect.width, parent_size.x - rect.x);
  rect.height = std::min(rect.height, parent_size.y - rect.y);
  if (rect.width <= 0 || rect.height <= 0) return;

  wxBitmap piece(rect.width, rect.height);
  {
    // The block ends this DC, which frees the bitmap before it is drawn below.
    wxMemoryDC to(piece);
    const wxSize tile = ImageUtil::LogicalSize(*background_);
    // A tile size of zero would divide by zero in the loops and never advance them.
    const int tile_w = std::max(1, tile.x);
    const int tile_h = std::max(1, tile.y);
    // Starts at the tile edge at or above the button. With y 50, height 20 and tiles 32 high, the
    // rows start at 32 and 64 and are drawn at -18 and 14. GetBottom is the last row inside, hence
    // the + 1.
    for (int y = rect.y - rect.y % tile_h; y < rect.GetBottom() + 1; y += tile_h) {
      for (int x = rect.x - rect.x % tile_w; x < rect.GetRight() + 1; x += tile_w) {
        to.DrawBitmap(*background_, x - rect.x, y - rect.y, false);
      }
    }
  }
  dc->DrawBitmap(piece, 0, 0, false);
}

void ZLButton::ChangeState(int state) {
  state_ = state;
  // Erasing puts the background back first; otherwise the previous look would show through the
  // transparent parts of the new one.
  Refresh(true);
  Update();
}

void ZLButton::OnFocusChanged(wxFocusEvent& event) {
  ring_ = event.GetEventType() == wxEVT_SET_FOCUS && ZLFocusFromKeyboard();
  Refresh(true);
  Update();
  event.Skip();
}

void ZLButton::OnEnterWindow(wxMouseEvent& event) {
  ChangeState(kCurrent);
  event.Skip();
}

void ZLButton::OnLeaveWindow(wxMouseEvent& event) {
  // Also cancels a press: the release that follows finds kNormal and sends no click.
  ChangeState(kNormal);
  event.Skip();
}

void ZLButton::OnLeftDown(wxMouseEvent& event) {
  ChangeState(kPressed);
  event.Skip();
}

void ZLButton::OnLeftUp(wxMouseEvent& event) {
  // Read before ChangeState overwrites the state. A release without a press on this button
  // therefore only updates the look.
  const bool clicked = state_ == kPressed;
  // X hands the release to the window that got the press even when the
  // pointer has left it since; such a release leaves the normal look.
  ChangeState(GetClientRect().Contains(event.GetPosition()) ? kCurrent : kNormal);
  if (clicked) Click();
  event.Skip();
}

// clang-format off
wxBEGIN_EVENT_TABLE(ZLButton, wxControl)
  EVT_PAINT(ZLButton::OnPaint)
  EVT_ERASE_BACKGROUND(ZLButton::OnEraseBackground)
  EVT_SET_FOCUS(ZLButton::OnFocusChanged)
  EVT_KILL_FOCUS(ZLButton::OnFocusChanged)
  EVT_ENTER_WINDOW(ZLButton::OnEnterWindow)
  EVT_LEAVE_WINDOW(ZLButton::OnLeaveWindow)
  EVT_LEFT_DOWN(ZLButton::OnLeftDown)
  EVT_LEFT_UP(ZLButton::OnLeftUp)
  EVT_KEY_DOWN(ZLButton::OnKeyDown)
wxEND_EVENT_TABLE()
