// The program's wxGetApp comes with its main(); tests that bring the toolkit
// up with a TransferApp of their own get it here. Weak, so that a test main
// that defines it wins.
#include "app/transfer_app.h"

__attribute__((weak)) TransferApp& wxGetApp() {
  return *static_cast<TransferApp*>(wxApp::GetInstance());
}
