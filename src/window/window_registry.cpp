// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/window_registry.h"

#include <wx/app.h>
#include <wx/debug.h>

// Resets the shared table of window pointers and finds that table through the running application
// object. Resetting only drops the pointers and destroys no window, so code that reads one
// afterwards must expect null.
void WindowRegistry::ClearWindowRegistry() {
  tool_bar_ = nullptr;
  title_bar_ = nullptr;
  left_pane_ = nullptr;
  device_combo_box_ = nullptr;
  refresh_button_ = nullptr;
  navigation_tree_ = nullptr;
  right_pane_ = nullptr;
  no_device_view_ = nullptr;
  device_info_view_ = nullptr;
  device_content_view_ = nullptr;
  public_view_splitter_ = nullptr;
  filter_panel_ = nullptr;
  genre_filter_list_ = nullptr;
  artist_filter_list_ = nullptr;
  album_filter_list_ = nullptr;
  public_list_view_ = nullptr;
  camera_roll_list_view_ = nullptr;
  camera_roll_icon_view_ = nullptr;
  photo_list_view_ = nullptr;
  photo_icon_view_ = nullptr;
  status_bar_ = nullptr;
  progress_dialog_ = nullptr;
  edit_menu_ = nullptr;
}

WindowRegistry& GetWindowRegistry() {
  // A cross cast between unrelated bases, checked at run time: the application class must derive
  // from WindowRegistry as well.
  auto* registry = dynamic_cast<WindowRegistry*>(wxAppConsole::GetInstance());
  wxASSERT_MSG(registry != nullptr, "the application object keeps the window registry");
  return *registry;
}
