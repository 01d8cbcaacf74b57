// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/base/zl_fixed_dialog_base.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "window/base/zl_button.h"
#include "window/base/zl_resizable_frame_base.h"
#include "window/image_util.h"

namespace {
// Used only when the theme has no background, so that the dialog stays usable.
const wxSize kFallbackSize(420, 260);

// Measured down from the dialog's top edge; the icon's horizontal place is worked out from the
// width in DoPaint.
constexpr int kIconTop = 26;

}  // namespace

// Runs Create itself, so a constructed dialog needs no second call.
ZLFixedDialogBase::ZLFixedDialogBase(wxBitmap* background, wxBitmap* close_normal,
                                     wxBitmap* close_hover, wxBitmap* close_pressed,
                                     wxWindow* parent, wxWindowID id, const wxString& title,
                                     const wxPoint& pos, bool round_all_corners, double radius,
                                     const wxPoint& title_position, const wxPoint& close_margin)
    : title_(title),
      background_(background),
      round_all_corners_(round_all_corners),
      radius_(radius),
      title_position_(title_position),
      close_margin_(close_margin) {
  // The looks need their owners before Create runs, because Create hands the close button raw
  // pointers to them.
  close_looks_[0].reset(close_normal);
  close_looks_[1].reset(close_hover);
  close_looks_[2].reset(close_pressed);
  Create(parent, id, title, pos);
}

ZLFixedDialogBase::~ZLFixedDialogBase() {
  // The close button draws with looks owned here; it goes first.
  DestroyChildren();
}

bool ZLFixedDialogBase::Create(wxWindow* parent, wxWindowID id, const wxString& title,
                               const wxPoint& pos) {
  // A null or invalid background still gives a working dialog: here it selects the fallback size,
  // and DoPaint tests the same condition to choose a plain fill.
  const bool has_background = background_ && background_->IsOk();
  const wxSize size = has_background ? ImageUtil::LogicalSize(*background_) : kFallbackSize;
  icon_ = ImageUtil::GetScaledBitmap("application/application.png");

  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // SetShape works only on a window created with wxFRAME_SHAPED. On failure close_button_ stays
  // null and no mouse handler is bound.
  if (!wxDialog::Create(parent, id, title, pos, size, wxFRAME_SHAPED | wxBORDER_NONE, "dialog")) {
    return false;
  }
  // Needs the created window, since the region is built from GetSize().
  ZLSetRoundRectShape(round_all_corners_, radius_);

  Bind(wxEVT_LEFT_DOWN, &ZLFixedDialogBase::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &ZLFixedDialogBase::OnLeftUp, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &ZLFixedDialogBase::OnMouseCaptureLost, this);
  Bind(wxEVT_MOTION, &ZLFixedDialogBase::OnMotion, this);

  close_button_ = new ZLButton(background_.get(), close_looks_[0].get(), close_looks_[1].get(),
                               close_looks_[2].get(), this, kCloseId, wxDefaultPosition);
  // The margin is counted from the right edge to the button's right side: a 420 wide dialog with
  // margin 10 and a 20 wide button puts it at x = 390.
  close_button_->Move(size.x - close_margin_.x - close_button_->GetSize().x, close_margin_.y);
  close_button_->SetAccessibleName(_("Close"));
  // Escape closes the box as its close button does.
  SetEscapeId(kCloseId);
  return true;
}

void ZLFixedDialogBase::ZLSetRoundRectShape(bool round_all, double radius) {
  round_all_corners_ = round_all;
  radius_ = radius;
  const wxRegion region = ZLRoundRectRegion(GetSize(), round_all, radius);
  // An empty size gives an invalid region, and the current shape is then kept.
  if (region.IsOk()) SetShape(region);
}

bool ZLFixedDialogBase::Layout() {
  // Children keep their places: the toolkit would otherwise stretch a lone
  // child (the close button) over the whole dialog.
  return true;
}

// Draws into an off-screen buffer that reaches the window when dc is destroyed, so the layers of
// DoPaint never show one by one.
void ZLFixedDialogBase::OnPaint(wxPaintEvent&) {
  wxBufferedPaintDC dc(this);
  DoPaint(dc);
}

// Paints from back to front: background, icon, title. An override that called this base version
// last would have its own drawing covered.
void ZLFixedDialogBase::DoPaint(wxDC& dc) {
  if (background_ && background_->IsOk()) {
    dc.DrawBitmap(*background_, 0, 0, false);
  } else {
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.Clear();
  }
  if (icon_.IsOk()) {
    // Centred by logical size, not raw pixels, so a high-density icon is not shifted: a 64 wide
    // icon in a 420 wide dialog starts at x = 178.
    dc.DrawBitmap(icon_, (GetClientSize().x - ImageUtil::LogicalSize(icon_).x) / 2, kIconTop, true);
  }
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  font.MakeBold();
  dc.SetFont(font);
  // The title sits on the dark band at the top of the dialog's background.
  dc.SetTextForeground(*wxWHITE);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.DrawText(title_, title_position_);
}

void ZLFixedDialogBase::OnCloseClick(wxCommandEvent&) {
  // EndModal only ends the loop: ShowModal returns 1001 and its caller still owns the dialog. A
  // modeless dialog has no such caller, so it destroys itself.
  if (IsModal()) {
    EndModal(kCloseId);
  } else {
    Destroy();
  }
}

void ZLFixedDialogBase::OnLeftDown(wxMouseEvent& event) {
  event.Skip();
  if (event.GetEventObject() != this) return;
  // The capture keeps motion events coming when the pointer outruns the dialog, and OnMotion takes
  // it as the sign that a drag is on.
  if (!HasCapture()) CaptureMouse();
  // The distance from the dialog's corner to the pointer, kept for the whole drag. With the dialog
  // at (100, 100), a press at screen (130, 110) stores (30, 10); a pointer at (200, 150) then
  // moves the dialog to (170, 140).
  drag_offset_ = ClientToScreen(event.GetPosition()) - GetPosition();
}

void ZLFixedDialogBase::OnMotion(wxMouseEvent& event) {
  event.Skip();
  if (event.GetEventObject() != this || !event.LeftIsDown() || !HasCapture()) return;
  // The pointer now, not the motion's position relative to a dialog that moves.
  Move(wxGetMousePosition() - drag_offset_);
}

void ZLFixedDialogBase::OnLeftUp(wxMouseEvent& event) {
  event.Skip();
  // Ends the drag. wxWidgets asserts on releasing a capture that is not held, hence the test.
  if (HasCapture()) ReleaseMouse();
}

// wxWidgets requires a window that captures the mouse to handle this event; the drag ends here
// without a button release.
void ZLFixedDialogBase::OnMouseCaptureLost(wxMouseCaptureLostEvent& event) {
  event.Skip();
  if (HasCapture()) ReleaseMouse();
}

// clang-format off
wxBEGIN_EVENT_TABLE(ZLFixedDialogBase, wxDialog)
  EVT_PAINT(ZLFixedDialogBase::OnPaint)
  EVT_BUTTON(ZLFixedDialogBase::kCloseId, ZLFixedDialogBase::OnCloseClick)
wxEND_EVENT_TABLE()
