#include "support/gui_test_support.h"

#include <wx/button.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include "app/transfer_app.h"
#include "app/transfer_frame.h"
#include "support/test_support.h"

namespace glidepath_test {

bool FinishDetection() {
  TransferApp& app = wxGetApp();
  if (app.frame_ != nullptr) app.frame_->Hide();
  // The refresh button is disabled from the start of a detection until its
  // report has been handled.
  wxStopWatch watch;
  while (app.refresh_button_ != nullptr && !app.refresh_button_->IsEnabled()) {
    if (watch.Time() > 20000) return false;
    PumpEvents();
    wxMilliSleep(10);
  }
  return true;
}

}  // namespace glidepath_test
