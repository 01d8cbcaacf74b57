// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_WINDOW_BASE_ZL_MENU_BAR_H
#define GLIDEPATH_WINDOW_BASE_ZL_MENU_BAR_H

#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/panel.h>
#include <wx/timer.h>

class wxMenu;
class ZlMenuButton;

/// A skinned menu bar: a row of ZlMenuButtons, each popping up its menu just
/// below itself. While a menu is open, moving the pointer onto another button
/// of the row closes it and opens that button's menu, as in a native menu bar.
///
/// GTK offers no message-filter hook on a menu's modal loop; instead a timer
/// samples the pointer while the menu is open (it keeps firing inside that
/// loop) and cancels the GTK menu when the pointer reaches another button.
class ZLMenuBar : public wxPanel {
 public:
  ZLMenuBar(wxBitmap* background, wxWindow* parent, wxWindowID id,
            const wxPoint& pos = wxDefaultPosition, long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
  ~ZLMenuBar() override;

  bool Create(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos);

  /// Adds a button for `menu` (which it then owns) at the right end of the row.
  void AppendMenuButton(int id, wxMenu* menu, const wxString& label, const wxColour& normal_colour,
                        const wxColour& current_colour);
  /// Removes every button and its menu so that the row can be built again.
  void ClearAllMenu();
  /// Pops up the menu of button `id` and follows the pointer from menu to menu.
  void TrackPopupMenu(int id);
  /// Opens the menu whose label's mnemonic is `letter` (Alt and that letter):
  /// the arrows then move in it and Escape closes it. False when no button
  /// has that mnemonic.
  bool OpenByMnemonic(int letter);
  void OnPress(wxCommandEvent& event);
  /// The id of the button under a screen point, or -1.
  int PointerTest(const wxPoint& screen_point) const;
  /// One pointer move while a menu is open (screen coordinates).
  void TrackPopupMenuProc(const wxPoint& screen_point);
  void InverseState();

  wxBitmap* background() const { return background_.get(); }
  void set_background(wxBitmap* bitmap) { background_.reset(bitmap); }
  int state() const { return state_; }
  void set_state(int state) { state_ = state; }
  int next_x() const { return next_x_; }
  void set_next_x(int x) { next_x_ = x; }
  int next_y() const { return next_y_; }
  void set_next_y(int y) { next_y_ = y; }
  const std::vector<ZlMenuButton*>& buttons() const { return buttons_; }
  bool tracking() const { return tracking_; }

  /// The bar whose menu is open.
  static ZLMenuBar* menu_bar_;
  /// The pointer watch, running only while a menu is open.
  static wxTimer* hook_;
  /// Id of the button whose menu is open; -1 before any.
  static int current_id_;
  /// What follows when the open menu closes: a button id to open next, -2
  /// when the pointer was last over the open menu's own button, -1 when over
  /// no button of the bar.
  static int next_id_;

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);
  ZlMenuButton* FindButton(int id) const;

  std::unique_ptr<wxBitmap> background_;
  int state_ = 0;
  int next_x_ = 0;
  int next_y_ = 0;
  std::vector<ZlMenuButton*> buttons_;
  bool tracking_ = false;
  bool from_keyboard_ = false;
  // Buttons removed while their menu was still open; destroyed once it closed.
  std::vector<ZlMenuButton*> retired_;

  wxDECLARE_EVENT_TABLE();
};

/// Runs for every pointer sample while a menu of the bar is open.
void MessageHookProc(const wxPoint& screen_point);

#endif
