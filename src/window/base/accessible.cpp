// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/base/accessible.h"

#include <gtk/gtk.h>

#include <wx/event.h>
#include <wx/utils.h>
#include <wx/window.h>

namespace {

// Puts names and roles on the ATK object of a window's GTK widget, and holds two input tests for
// buttons. The setters and the getter all go through AccessibleOf, so they do nothing, or give an
// empty string, until the control has a native widget. The two tests keep no state of their own
// and are meant to be called from inside an event handler.
AtkRole ToAtk(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::kPushButton:
      return ATK_ROLE_PUSH_BUTTON;
    case AccessibleRole::kMenuBar:
      return ATK_ROLE_MENU_BAR;
    case AccessibleRole::kMenu:
      return ATK_ROLE_MENU;
    case AccessibleRole::kList:
      return ATK_ROLE_LIST;
    case AccessibleRole::kTree:
      return ATK_ROLE_TREE;
    case AccessibleRole::kTable:
      return ATK_ROLE_TABLE;
    case AccessibleRole::kComboBox:
      return ATK_ROLE_COMBO_BOX;
    case AccessibleRole::kProgressBar:
      return ATK_ROLE_PROGRESS_BAR;
    case AccessibleRole::kImage:
      return ATK_ROLE_IMAGE;
    case AccessibleRole::kLabel:
      return ATK_ROLE_LABEL;
  }
  return ATK_ROLE_UNKNOWN;
}

// The widget that takes the focus is the one a screen reader follows: for a
// list, its tree view inside the scrolled frame.
AtkObject* AccessibleOf(const wxWindow* window) {
  if (window == nullptr) return nullptr;
  GtkWidget* widget = const_cast<wxWindow*>(window)->GetConnectWidget();
  if (widget == nullptr) widget = window->GetHandle();
  return widget != nullptr ? gtk_widget_get_accessible(widget) : nullptr;
}

}  // namespace

void ZLSetAccessible(wxWindow* window, const wxString& name, AccessibleRole role) {
  AtkObject* object = AccessibleOf(window);
  if (object == nullptr) return;
  atk_object_set_role(object, ToAtk(role));
  // The converted buffer lives until the end of this statement, which is enough because ATK keeps
  // its own copy.
  atk_object_set_name(object, name.utf8_str());
}

void ZLSetAccessibleName(wxWindow* window, const wxString& name) {
  if (AtkObject* object = AccessibleOf(window)) atk_object_set_name(object, name.utf8_str());
}

wxString ZLAccessibleName(const wxWindow* window) {
  AtkObject* object = AccessibleOf(window);
  const char* name = object != nullptr ? atk_object_get_name(object) : nullptr;
  // ATK gives null for an object that was never named, and that must not reach FromUTF8.
  return name != nullptr ? wxString::FromUTF8(name) : wxString();
}

bool ZLIsPressKey(const wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  // Shift counts as a modifier here, so Shift+Space is no press.
  return !event.HasAnyModifiers() &&
         (key == WXK_SPACE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER);
}

bool ZLFocusFromKeyboard() {
  const wxMouseState mouse = wxGetMouseState();
  // With no button held, focus set by program code counts as keyboard focus too.
  return !mouse.LeftIsDown() && !mouse.RightIsDown() && !mouse.MiddleIsDown();
}
