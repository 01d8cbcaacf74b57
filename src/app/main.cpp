// SPDX-License-Identifier: GPL-3.0-or-later
#include <wx/log.h>

#include <cstdlib>

#include "app/command_line.h"
#include "app/transfer_app.h"

int main(int argc, char** argv) {
  // --help, --version and a usage error need no window, nor a display.
  const int answered = command_line::Answer(argc, argv);
  if (answered != command_line::kStart) return answered;
  // The shaped, borderless windows and the pointer queries of the menu bar
  // need X11; where a session offers both, take X11 unless the user chose.
  if (std::getenv("DISPLAY") != nullptr && std::getenv("GDK_BACKEND") == nullptr) {
    setenv("GDK_BACKEND", "x11", 1);
  }
  // Until the window system is up a message box cannot be shown: what goes
  // wrong before then (no display, say) is said on standard error.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  wxApp::SetInstance(new TransferApp);
  // A program that could not start (no display, say) fails with status 1.
  return wxEntry(argc, argv) == 0 ? 0 : 1;
}
