// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/base/zl_title_bar.h"

#include <algorithm>

#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "window/base/accessible.h"
#include "window/base/zl_button.h"
#include "window/base/zl_resizable_frame_base.h"
#include "window/image_util.h"

namespace {
// Builds, lays out and drives a caption bar drawn from bitmaps. The constructor takes over the
// bitmaps, filed by the two enums below as row and column of looks_, and then calls Create, which
// makes the icon, title and buttons and lays them out. Size changes of the bar or its title lead
// back to ZLLayoutControl. A drag runs from press to motion to release: the press stores the
// pointer's offset from the frame's corner, and motion moves the frame by it. Drags and button
// clicks do nothing until a frame is set and attached.
enum Button { kMinimize = 0, kMaximize = 1, kRestore = 2, kClose = 3 };
enum Look { kNormal = 0, kHover = 1, kPressed = 2 };

constexpr int kIconSize = 16;
constexpr int kTitleHeight = 16;

// A null window counts as zero wide, so the best size can be worked out before the buttons exist.
int WidthOf(const wxWindow* window) { return window != nullptr ? window->GetSize().x : 0; }

}  // namespace

ZLTitleBar::ZLTitleBar(int style, wxBitmap* background, wxBitmap* icon, wxBitmap* minimize_normal,
                       wxBitmap* minimize_hover, wxBitmap* minimize_pressed,
                       wxBitmap* maximize_normal, wxBitmap* maximize_hover,
                       wxBitmap* maximize_pressed, wxBitmap* restore_normal,
                       wxBitmap* restore_hover, wxBitmap* restore_pressed, wxBitmap* close_normal,
                       wxBitmap* close_hover, wxBitmap* close_pressed, wxWindow* parent,
                       wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                       const wxPoint& left_margin, const wxPoint& right_margin, int icon_gap,
                       int button_gap)
    : title_(title),
      left_margin_(left_margin),
      right_margin_(right_margin),
      background_(background),
      icon_(icon),
      style_(style),
      icon_gap_(icon_gap),
      button_gap_(button_gap) {
  // The rows follow Button and the columns follow Look; changing either enum's order means
  // changing this table too.
  wxBitmap* looks[4][3] = {{minimize_normal, minimize_hover, minimize_pressed},
                           {maximize_normal, maximize_hover, maximize_pressed},
                           {restore_normal, restore_hover, restore_pressed},
                           {close_normal, close_hover, close_pressed}};
  // Ownership passes here, before Create, because the buttons are made with plain pointers taken
  // from looks_.
  for (int button = 0; button < 4; ++button) {
    for (int look = 0; look < 3; ++look) looks_[button][look].reset(looks[button][look]);
  }
  Create(parent, id, pos, size);
}

ZLTitleBar::~ZLTitleBar() {
  // The buttons draw with looks owned here; they go first.
  DestroyChildren();
}

// On failure no child is made and title_text_ stays null, which ZLLayoutControl tests for.
bool ZLTitleBar::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
  if (!wxCustomBackgroundWindow<wxPanel>::Create(parent, id, pos, size,
                                                 wxTAB_TRAVERSAL | wxBORDER_NONE, "panel")) {
    return false;
  }
  if (background_ && background_->IsOk()) SetBackgroundBitmap(*background_);

  if ((style_ & kShowIcon) != 0) {
    // A null icon still gets its 16 by 16 control, so the title starts at the same place with or
    // without a picture.
    icon_control_ = new wxStaticBitmap(this, wxID_ANY, icon_ ? *icon_ : wxNullBitmap,
                                       wxDefaultPosition, wxSize(kIconSize, kIconSize));
  }
  title_text_ = new wxStaticText(this, wxID_ANY, title_);
  title_text_->SetForegroundColour(*wxWHITE);
  // The label receives its own mouse events, so they are routed to the bar's handlers; otherwise a
  // press on the text would not start a drag.
  title_text_->Bind(wxEVT_LEFT_DOWN, &ZLTitleBar::OnLeftDown, this);
  title_text_->Bind(wxEVT_LEFT_UP, &ZLTitleBar::OnLeftUp, this);
  title_text_->Bind(wxEVT_MOUSE_CAPTURE_LOST, &ZLTitleBar::OnMouseCaptureLost, this);
  title_text_->Bind(wxEVT_MOTION, &ZLTitleBar::OnMotion, this);
  title_text_->Bind(wxEVT_SIZE, &ZLTitleBar::OnTitleSize, this);

  auto make = [this](int button, wxWindowID button_id) {
    return new ZLButton(background_.get(), looks_[button][kNormal].get(),
                        looks_[button][kHover].get(), looks_[button][kPressed].get(), this,
                        button_id, wxDefaultPosition);
  };
  minimize_button_ = make(kMinimize, kMinimizeId);
  maximize_button_ = make(kMaximize, kMaximizeId);
  restore_button_ = make(kRestore, kRestoreId);
  close_button_ = make(kClose, kCloseId);
  // Maximize and restore share one place on the bar, and the bar starts out for a frame that is
  // not maximized.
  restore_button_->Hide();
  // The window's own keys do what these do: Tab passes them by.
  for (ZLButton* button : {minimize_button_, maximize_button_, restore_button_, close_button_}) {
    button->set_keyboard_focusable(false);
  }
  SetupString();
  ZLLayoutControl();
  return true;
}

// Uses the title and all four buttons without a null test, so it may run only after Create has
// made them.
void ZLTitleBar::SetupString() {
  if (icon_control_ != nullptr) {
    ZLSetAccessible(icon_control_, title_text_->GetLabel(), AccessibleRole::kImage);
  }
  minimize_button_->SetAccessibleName(_("Minimize"));
  maximize_button_->SetAccessibleName(_("Maximize"));
  restore_button_->SetAccessibleName(_("Restore"));
  close_button_->SetAccessibleName(_("Close"));
}

// The restore button is left out because it shares the maximize button's place. With a left margin
// of 10, an icon gap of 5, a title 100 wide, three buttons of 30, a button gap of 2 and a right
// margin of 8, the width is 10 + 21 + 100 + 90 + 4 + 8 = 233.
wxSize ZLTitleBar::DoGetBestSize() const {
  int width = left_margin_.x;
  if ((style_ & kShowIcon) != 0) width += kIconSize + icon_gap_;
  width += title_text_ != nullptr ? title_text_->GetBestSize().x : 0;
  width += WidthOf(minimize_button_) + WidthOf(maximize_button_) + WidthOf(close_button_);
  width += 2 * button_gap_ + right_margin_.x;
  const int height =
      background_ && background_->IsOk() ? ImageUtil::LogicalSize(*background_).y : GetSize().y;
  return wxSize(width, height);
}

void ZLTitleBar::ZLLayoutControl() {
  // Without a title the buttons do not exist either, and placing them would go through null
  // pointers.
  if (title_text_ == nullptr) return;
  // Resizing the title below can raise its size event; the flag keeps OnTitleSize from queuing yet
  // another layout.
  laying_out_ = true;
  const wxSize bar = GetClientSize();
  const bool centred = (style_ & kCentreVertically) != 0;
  // Reads the window's present size, so a window must be resized before it is placed. When
  // centring, `top` is ignored: a button 20 high in a bar 30 high lands at y = 5.
  auto place = [&bar, centred](wxWindow* window, int x, int top) {
    const wxSize size = window->GetSize();
    window->Move(x, centred ? (bar.y - size.y) / 2 : top);
  };

  int title_x = left_margin_.x;
  if (icon_control_ != nullptr) {
    place(icon_control_, left_margin_.x, left_margin_.y);
    title_x += icon_control_->GetSize().x + icon_gap_;
  }
  // The text keeps at least its own height so that no glyph is cut.
  title_text_->SetSize(title_text_->GetBestSize().x,
                       std::max(kTitleHeight, title_text_->GetBestSize().y));
  place(title_text_, title_x, left_margin_.y);

  // Buttons are placed from the right edge inwards. In a bar 800 wide with a right margin of 10,
  // buttons of 30 and a gap of 2, close is at 760, maximize at 728 and minimize at 696.
  const int close_x = bar.x - right_margin_.x - WidthOf(close_button_);
  const int maximize_x = close_x - WidthOf(maximize_button_) - button_gap_;
  const int minimize_x = maximize_x - WidthOf(minimize_button_) - button_gap_;
  place(close_button_, close_x, right_margin_.y);
  place(maximize_button_, maximize_x, right_margin_.y);
  place(restore_button_, maximize_x, right_margin_.y);
  place(minimize_button_, minimize_x, right_margin_.y);
  laying_out_ = false;
}

void ZLTitleBar::OnSize(wxSizeEvent& event) {
  ZLLayoutControl();
  event.Skip();
}

void ZLTitleBar::OnTitleSize(wxSizeEvent& event) {
  // A new label or font changes the text's size: place it again.
  if (!laying_out_) CallAfter(&ZLTitleBar::ZLLayoutControl);
  event.Skip();
}

// The bar holds the capture whether the press came to it or to its title:
// a GTK label has no window of its own to grab the pointer with.
wxPoint ZLTitleBar::ScreenPointOf(const wxMouseEvent& event) const {
  // The position is relative to the window that got the event, bar or title, so that same window
  // must convert it.
  auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
  return (window != nullptr ? window : this)->ClientToScreen(event.GetPosition());
}

void ZLTitleBar::OnLeftDown(wxMouseEvent& event) {
  event.Skip();
  if (!Acting()) return;
  // wxWidgets expects each capture to be matched by a release, so a bar that already holds the
  // mouse does not capture again.
  if (!HasCapture()) CaptureMouse();
  // Both points are in screen coordinates. A press at (500, 310) on a frame at (400, 300) stores
  // (100, 10); with the pointer at (520, 330) the frame is asked to go to (420, 320).
  drag_offset_ = ScreenPointOf(event) - frame_->GetPosition();
}

void ZLTitleBar::OnMotion(wxMouseEvent& event) {
  event.Skip();
  // Asking for the capture ties the move to a press that this bar took, so a button held down from
  // elsewhere does not drag the frame.
  if (!Acting() || frame_->IsMaximized() || !event.LeftIsDown() || !HasCapture()) return;
  // The pointer now: the motion's position is relative to a bar that moves
  // with the frame.
  frame_->ZLUpdatePosition(wxGetMousePosition() - drag_offset_);
}

// Does not ask Acting(), so the capture is given back even if the frame was detached during the
// drag.
void ZLTitleBar::OnLeftUp(wxMouseEvent& event) {
  event.Skip();
  if (HasCapture()) ReleaseMouse();
}

// wxWidgets requires a window that captures the mouse to handle this event.
void ZLTitleBar::OnMouseCaptureLost(wxMouseCaptureLostEvent& event) {
  event.Skip();
  if (HasCapture()) ReleaseMouse();
}

void ZLTitleBar::OnCloseBoxClicked(wxCommandEvent& event) {
  if (Acting()) frame_->OnCloseBoxClicked(event);
}

void ZLTitleBar::OnMaximizeBoxClicked(wxCommandEvent&) {
  if (!Acting()) return;
  // Both the maximize and the restore button arrive here; the frame's state, not the button
  // clicked, decides the direction.
  const bool maximize = !frame_->IsMaximized();
  frame_->Maximize(maximize);
  // Exactly one of the two buttons is shown after a click.
  maximize_button_->Show(!maximize);
  restore_button_->Show(maximize);
}

void ZLTitleBar::OnMinimizeBoxClicked(wxCommandEvent&) {
  if (Acting() && !frame_->IsIconized()) frame_->Iconize(true);
}

// clang-format off
wxBEGIN_EVENT_TABLE(ZLTitleBar, wxPanel)
  EVT_SIZE(ZLTitleBar::OnSize)
  EVT_LEFT_DOWN(ZLTitleBar::OnLeftDown)
  EVT_LEFT_UP(ZLTitleBar::OnLeftUp)
  EVT_MOUSE_CAPTURE_LOST(ZLTitleBar::OnMouseCaptureLost)
  EVT_MOTION(ZLTitleBar::OnMotion)
  EVT_BUTTON(ZLTitleBar::kCloseId, ZLTitleBar::OnCloseBoxClicked)
  EVT_BUTTON(ZLTitleBar::kMaximizeId, ZLTitleBar::OnMaximizeBoxClicked)
  EVT_BUTTON(ZLTitleBar::kRestoreId, ZLTitleBar::OnMaximizeBoxClicked)
  EVT_BUTTON(ZLTitleBar::kMinimizeId, ZLTitleBar::OnMinimizeBoxClicked)
wxEND_EVENT_TABLE()
