// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_WINDOW_BASE_ZL_MENU_BUTTON_H
#define GLIDEPATH_WINDOW_BASE_ZL_MENU_BUTTON_H

#include <memory>

#include <wx/bitmap.h>
#include <wx/control.h>

class wxMenu;

/// A text button of the skinned menu bar that owns its pop-up menu. A press
/// is reported at once as wxEVT_BUTTON; the bar opens the menu.
class ZlMenuButton : public wxControl {
 public:
  enum Look { kNormalLook = 0, kActivateLook = 1, kDisabledLook = 2 };

  /// The looks are the label's width plus 16 pixels wide and as high as
  /// `background`, which is tiled under the label.
  ZlMenuButton(wxMenu* menu, const wxString& label, const wxBitmap& background, wxWindow* parent,
               wxWindowID id, const wxColour& normal_colour, const wxColour& active_colour,
               const wxPoint& pos = wxDefaultPosition, long style = wxBORDER_NONE,
               const wxValidator& validator = wxDefaultValidator);
  ~ZlMenuButton() override;

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, long style,
              const wxValidator& validator);

  void MakeActivate();
  void MakeNormal();

  int state() const { return state_; }
  void set_state(int state) { state_ = state; }
  bool auto_change_state() const { return auto_change_state_; }
  void set_auto_change_state(bool flag) { auto_change_state_ = flag; }
  const wxBitmap& background(int index) const { return looks_[index]; }
  void set_background(int index, const wxBitmap& bitmap) { looks_[index] = bitmap; }
  wxMenu* menu() const { return menu_.get(); }
  void set_menu(wxMenu* menu);

  /// The letter that opens the menu with Alt (upper case), 0 for none.
  wxChar mnemonic() const { return mnemonic_; }
  /// Reached with Alt and its mnemonic, never with Tab.
  bool AcceptsFocusFromKeyboard() const override { return false; }

  bool Enable(bool enable = true) override;
  bool Disable() { return Enable(false); }

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEnterWindow(wxMouseEvent& event);
  void OnLeaveWindow(wxMouseEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void Repaint();

  int state_ = 0;
  bool auto_change_state_ = true;
  wxChar mnemonic_ = 0;
  wxBitmap looks_[4];
  std::unique_ptr<wxMenu> menu_;

  wxDECLARE_EVENT_TABLE();
};

#endif
