#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/transfer_app.h"

int main(int argc, char** argv) {
  // Answered before the toolkit starts, so that it needs no display.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("glidepath %s\n", GLIDEPATH_VERSION);
    return 0;
  }
  // The shaped, borderless windows and the pointer queries of the menu bar
  // need X11; where a session offers both, take X11 unless the user chose.
  if (std::getenv("DISPLAY") != nullptr && std::getenv("GDK_BACKEND") == nullptr) {
    setenv("GDK_BACKEND", "x11", 1);
  }
  wxApp::SetInstance(new TransferApp);
  return wxEntry(argc, argv);
}
