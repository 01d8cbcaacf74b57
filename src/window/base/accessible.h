// SPDX-License-Identifier: GPL-3.0-or-later
// Names and roles for screen readers. The toolkit here is built without its
// own accessibility classes, so they go straight onto the ATK object of the
// control's GTK widget, which the accessibility bridge reads.
#ifndef GLIDEPATH_WINDOW_BASE_ACCESSIBLE_H
#define GLIDEPATH_WINDOW_BASE_ACCESSIBLE_H

#include <wx/string.h>

class wxKeyEvent;
class wxWindow;

/// The roles the skinned controls and the unlabelled native ones play.
enum class AccessibleRole {
  kPushButton,
  kMenuBar,
  kMenu,
  kList,
  kTree,
  kTable,
  kComboBox,
  kProgressBar,
  kImage,
  kLabel,
};

/// Sets the name and the role a screen reader announces for `window`.
void ZLSetAccessible(wxWindow* window, const wxString& name, AccessibleRole role);
/// Sets the name alone, keeping the role the widget has.
void ZLSetAccessibleName(wxWindow* window, const wxString& name);
/// The name a screen reader hears for `window`; empty when it has none.
wxString ZLAccessibleName(const wxWindow* window);

/// Whether the focus a control has just taken came from the keyboard: a
/// click gives the focus too, but shows no focus ring.
bool ZLFocusFromKeyboard();
/// Whether a key presses a focused button: Space or Enter, alone.
bool ZLIsPressKey(const wxKeyEvent& event);

#endif
