// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/base/zl_menu_bar.h"

#include <gtk/gtk.h>

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "window/base/accessible.h"
#include "window/base/zl_menu_button.h"

ZLMenuBar* ZLMenuBar::menu_bar_ = nullptr;
wxTimer* ZLMenuBar::hook_ = nullptr;
int ZLMenuBar::current_id_ = -1;
int ZLMenuBar::next_id_ = -1;

namespace {

// Often enough that a switch feels immediate, rarely enough to cost nothing.
constexpr int kPointerSampleMs = 15;

class PointerWatch : public wxTimer {
 public:
  /// A menu opened from the keyboard follows the pointer only once it moves:
  /// where it happens to rest says nothing.
  explicit PointerWatch(bool from_keyboard) : sampled_(from_keyboard) {
    if (from_keyboard) last_ = wxGetMousePosition();
  }

  void Notify() override {
    const wxPoint point = wxGetMousePosition();
    // Only a move counts, as a pointer-move message would; the first sample
    // always does, so a switch is noticed even when the pointer came to rest
    // on another button before the menu appeared.
    if (sampled_ && point == last_) return;
    sampled_ = true;
    last_ = point;
    MessageHookProc(point);
  }

 private:
  bool sampled_ = false;
  wxPoint last_;
};

}  // namespace

void MessageHookProc(const wxPoint& screen_point) {
  if (ZLMenuBar::menu_bar_ != nullptr) ZLMenuBar::menu_bar_->TrackPopupMenuProc(screen_point);
}

ZLMenuBar::ZLMenuBar(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                     long) {
  Create(background, parent, id, pos);
}

ZLMenuBar::~ZLMenuBar() {
  if (menu_bar_ == this) menu_bar_ = nullptr;
}

bool ZLMenuBar::Create(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos) {
  state_ = 0;
  next_x_ = 0;
  next_y_ = 0;
  background_.reset(background);
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  if (!wxPanel::Create(parent, id, pos, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel")) {
    return false;
  }
  ZLSetAccessible(this, wxEmptyString, AccessibleRole::kMenuBar);
  return true;
}

wxSize ZLMenuBar::DoGetBestSize() const { return GetSize(); }

void ZLMenuBar::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (background_ && background_->IsOk()) dc.DrawBitmap(*background_, 0, 0, true);
}

void ZLMenuBar::AppendMenuButton(int id, wxMenu* menu, const wxString& label,
                                 const wxColour& normal_colour, const wxColour& current_colour) {
  auto* button = new ZlMenuButton(menu, label, background_ ? *background_ : wxNullBitmap, this, id,
                                  normal_colour, current_colour, wxPoint(next_x_, next_y_),
                                  wxBORDER_NONE, wxDefaultValidator);
  const wxSize size = button->GetSize();
  next_x_ += size.x;
  SetSize(wxSize(next_x_, size.y));
  SetMinSize(wxSize(next_x_, size.y));
  InvalidateBestSize();
  buttons_.push_back(button);
  Bind(wxEVT_BUTTON, &ZLMenuBar::OnPress, this, id);
}

void ZLMenuBar::ClearAllMenu() {
  next_x_ = 0;
  next_y_ = 0;
  for (ZlMenuButton* button : buttons_) {
    Unbind(wxEVT_BUTTON, &ZLMenuBar::OnPress, this, button->GetId());
    if (tracking_) {
      // Its menu may be the one whose modal loop is still on the stack.
      button->Hide();
      retired_.push_back(button);
    } else {
      button->Destroy();
    }
  }
  buttons_.clear();
}

ZlMenuButton* ZLMenuBar::FindButton(int id) const {
  auto it = std::find_if(buttons_.begin(), buttons_.end(),
                         [id](const ZlMenuButton* button) { return button->GetId() == id; });
  return it != buttons_.end() ? *it : nullptr;
}

void ZLMenuBar::OnPress(wxCommandEvent& event) {
  if (state_ == 0) {
    TrackPopupMenu(event.GetId());
    if (state_ == 0) {
      // The press that closed the menu on its own button must not open it
      // again. GTK's menu keeps that press for itself; when no such press is
      // waiting by the time the queued events are through, the flag goes, so
      // that it never eats the user's next press.
      state_ = 1;
      CallAfter([this] {
        if (state_ == 1) state_ = 0;
      });
      return;
    }
  }
  if (state_ == 1) state_ = 0;
}

void ZLMenuBar::TrackPopupMenu(int id) {
  while (id >= 0) {
    ZlMenuButton* button = FindButton(id);
    if (button == nullptr || button->menu() == nullptr) break;
    menu_bar_ = this;
    current_id_ = id;
    button->set_auto_change_state(false);
    button->MakeActivate();

    PointerWatch watch(from_keyboard_);
    hook_ = &watch;
    tracking_ = true;
    watch.Start(kPointerSampleMs);
    const wxPoint at = button->GetPosition();
    PopupMenu(button->menu(), at.x, at.y + button->GetSize().y + 1);
    watch.Stop();
    hook_ = nullptr;
    tracking_ = false;

    button->set_auto_change_state(true);
    button->MakeNormal();
    if (!retired_.empty()) {
      for (ZlMenuButton* old : retired_) old->Destroy();
      retired_.clear();
      return;
    }
    id = next_id_;
  }
  if (id == -1) InverseState();
}

bool ZLMenuBar::OpenByMnemonic(int letter) {
  for (ZlMenuButton* button : buttons_) {
    if (button->mnemonic() != wxToupper(letter) || !button->IsEnabled()) continue;
    if (tracking_) return true;
    // A menu opened from the keyboard leaves the press flag as it was: no
    // click of the pointer is waiting to be swallowed.
    const int state = state_;
    next_id_ = -2;
    from_keyboard_ = true;
    TrackPopupMenu(button->GetId());
    from_keyboard_ = false;
    state_ = state;
    return true;
  }
  return false;
}

void ZLMenuBar::TrackPopupMenuProc(const wxPoint& screen_point) {
  const int id = PointerTest(screen_point);
  if (id == current_id_) {
    next_id_ = -2;
  } else if (id == -1) {
    next_id_ = -1;
  } else {
    next_id_ = id;
    ZlMenuButton* open = FindButton(current_id_);
    if (open != nullptr && open->menu() != nullptr && open->menu()->m_menu != nullptr) {
      gtk_menu_shell_cancel(GTK_MENU_SHELL(open->menu()->m_menu));
    }
  }
}

int ZLMenuBar::PointerTest(const wxPoint& screen_point) const {
  for (const ZlMenuButton* button : buttons_) {
    const wxPoint local = button->ScreenToClient(screen_point);
    if (button->GetClientRect().Contains(local)) return button->GetId();
  }
  return -1;
}

void ZLMenuBar::InverseState() {
  if (state_ == 0) {
    state_ = 1;
  } else if (state_ == 1) {
    state_ = 0;
  }
}

// clang-format off
wxBEGIN_EVENT_TABLE(ZLMenuBar, wxPanel)
  EVT_PAINT(ZLMenuBar::OnPaint)
wxEND_EVENT_TABLE()
