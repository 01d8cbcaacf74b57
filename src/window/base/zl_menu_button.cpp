// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/base/zl_menu_button.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "window/base/accessible.h"
#include "window/image_util.h"

namespace {
// Prepares a menu button's pictures once, in the constructor, and afterwards only chooses which to
// show. The label is measured first, the background is tiled to that size, and the text is drawn
// on two copies in two colours; Create then takes the window's size from the finished normal look.
// Hovering switches the state, unless the owning bar has turned that off while the button's menu
// is open. A press goes out as a command event, and the bar does the rest.
constexpr int kLabelPadding = 16;

// With padding 16, text 40 by 14 in a look 28 high is drawn at (8, 7). An accel of wxNOT_FOUND
// underlines nothing.
void DrawLabel(wxBitmap& look, const wxString& label, int accel, const wxFont& font,
               const wxColour& colour, const wxSize& text) {
  wxMemoryDC dc(look);
  dc.SetFont(font);
  dc.SetTextForeground(colour);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  // The padding is shared on both sides and the label centred in the height,
  // so that the row reads evenly whatever the bar's height. The mnemonic's
  // letter ("&" in the label) is underlined.
  const wxSize look_size = ImageUtil::LogicalSize(look);
  dc.DrawLabel(label, wxRect(kLabelPadding / 2, (look_size.y - text.y) / 2, text.x, text.y),
               wxALIGN_LEFT | wxALIGN_TOP, accel);
}

}  // namespace

ZlMenuButton::ZlMenuButton(wxMenu* menu, const wxString& label, const wxBitmap& background,
                           wxWindow* parent, wxWindowID id, const wxColour& normal_colour,
                           const wxColour& active_colour, const wxPoint& pos, long style,
                           const wxValidator& validator)
    : menu_(menu) {
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  font.SetPointSize(10);
  SetFont(font);

  // Measured and drawn without the "&", which would otherwise widen the button.
  const wxString shown = wxControl::RemoveMnemonics(label);
  wxSize text;
  {
    // The window does not exist yet, so the text is measured through a memory DC, which needs a
    // bitmap selected.
    wxBitmap probe(1, 1);
    wxMemoryDC dc(probe);
    dc.SetFont(font);
    text = dc.GetTextExtent(shown);
  }
  // The index refers to the label without its "&": "E&xit" gives 1, the "x" of "Exit", stored as
  // "X" for the bar's upper-case comparison.
  const int accel = wxControl::FindAccelIndex(label);
  if (accel != wxNOT_FOUND && static_cast<size_t>(accel) < shown.length()) {
    mnemonic_ = wxToupper(shown[accel]);
  }
  // As high as the bar's background, or higher where a large font needs it.
  const int height =
      std::max(background.IsOk() ? ImageUtil::LogicalSize(background).y : 0, text.y + 4);
  // Drawn at the screen's density, so that the label is as sharp as any text.
  wxBitmap tiled;
  tiled.CreateWithDIPSize(wxSize(text.x + kLabelPadding, height), ImageUtil::DisplayScale());
  if (background.IsOk()) {
    ImageUtil::FillBigBitmapWithSmallBitmap(tiled, background);
  } else {
    wxMemoryDC dc(tiled);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
  }
  // GetSubBitmap makes a separate copy while the tiles are still bare, so neither look receives
  // the other's text.
  looks_[kActivateLook] = tiled.GetSubBitmap(wxRect(ImageUtil::LogicalSize(tiled)));
  looks_[kNormalLook] = tiled;
  DrawLabel(looks_[kNormalLook], shown, accel, font, normal_colour, text);
  DrawLabel(looks_[kActivateLook], shown, accel, font, active_colour, text);
  // Must follow the drawing of the looks, since the window takes its size from the normal one.
  Create(parent, id, pos, style, validator);
  SetLabel(shown);
  ZLSetAccessible(this, shown, AccessibleRole::kMenu);
}

// Defined here, where wxMenu is a complete type; the header only declares it, and unique_ptr needs
// the full type to delete the menu.
ZlMenuButton::~ZlMenuButton() = default;

bool ZlMenuButton::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, long style,
                          const wxValidator& validator) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  return wxControl::Create(parent, id, pos, ImageUtil::LogicalSize(looks_[kNormalLook]), style,
                           validator, wxControlNameStr);
}

// Deletes the previous menu, so that one must not be popped up at the time.
void ZlMenuButton::set_menu(wxMenu* menu) { menu_.reset(menu); }

wxSize ZlMenuButton::DoGetBestSize() const { return ImageUtil::LogicalSize(looks_[kNormalLook]); }

// Refresh only marks the area; Update asks for the paint at once, before the bar goes on to run
// its menu.
void ZlMenuButton::Repaint() {
  Refresh(true);
  Update();
}

void ZlMenuButton::MakeActivate() {
  state_ = 1;
  Repaint();
}

void ZlMenuButton::MakeNormal() {
  state_ = 0;
  Repaint();
}

// Returns false when the button was already in the requested state, but repaints in either case.
bool ZlMenuButton::Enable(bool enable) {
  const bool changed = wxControl::Enable(enable);
  Update();
  Refresh(true);
  return changed;
}

void ZlMenuButton::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  // The normal look is the base layer. It also serves a disabled button as long as no disabled
  // look has been set; the constructor makes none.
  if (looks_[kNormalLook].IsOk()) dc.DrawBitmap(looks_[kNormalLook], 0, 0, true);
  if (!IsEnabled()) {
    if (looks_[kDisabledLook].IsOk()) dc.DrawBitmap(looks_[kDisabledLook], 0, 0, true);
  } else if (state_ == 1 && looks_[kActivateLook].IsOk()) {
    dc.DrawBitmap(looks_[kActivateLook], 0, 0, true);
  }
}

void ZlMenuButton::OnEnterWindow(wxMouseEvent&) {
  // The bar clears this flag while the button's menu is open. Otherwise moving the pointer into
  // the menu would drop the highlight through OnLeaveWindow.
  if (!auto_change_state_) return;
  MakeActivate();
}

void ZlMenuButton::OnLeaveWindow(wxMouseEvent&) {
  if (!auto_change_state_) return;
  MakeNormal();
}

void ZlMenuButton::OnLeftDown(wxMouseEvent&) {
  wxCommandEvent press(wxEVT_BUTTON, GetId());
  press.SetEventObject(this);
  // Handled synchronously: when the bar opens a menu in response, this call returns only after
  // that menu has closed.
  GetEventHandler()->ProcessEvent(press);
}

// clang-format off
wxBEGIN_EVENT_TABLE(ZlMenuButton, wxControl)
  EVT_PAINT(ZlMenuButton::OnPaint)
  EVT_ENTER_WINDOW(ZlMenuButton::OnEnterWindow)
  EVT_LEAVE_WINDOW(ZlMenuButton::OnLeaveWindow)
  EVT_LEFT_DOWN(ZlMenuButton::OnLeftDown)
wxEND_EVENT_TABLE()
