// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/device/pairing_worker.h"

#include <utility>

#include <glidepath/usb_stack.h>
#include <wx/event.h>

#include "core/events.h"

// Runs the pairing of one device on a worker thread and passes each step on as a queued event.
// Start gives the worker a shared State, so the pairing and the report link last until both the
// owner and the worker have let go of them. Stop asks the worker to end and waits up to a bound.
struct PairingWorker::State {
  State(const std::string& udid, ReportLink link) : pairing(udid), report(std::move(link)) {}

  glidepath::DevicePairing pairing;
  ReportLink report;
};

PairingWorker::PairingWorker(std::string udid, long serial, ReportLink report,
                             std::chrono::milliseconds pause)
    : udid_(std::move(udid)),
      serial_(serial),
      pause_(pause),
      state_(std::make_shared<State>(udid_, std::move(report))) {}

PairingWorker::~PairingWorker() { Stop(kEndBound); }

// Succeeds once per object: started_ stays set after the worker ends, while a failed start may be
// tried again.
bool PairingWorker::Start() {
  if (started_) return false;
  // Copied into locals so that the lambda captures no `this`.
  std::shared_ptr<State> state = state_;
  const std::string udid = udid_;
  const long serial = serial_;
  const std::chrono::milliseconds pause = pause_;
  started_ = group_.Start([state, udid, serial, pause](const StopToken& stop) {
    // Ends the round under way and the pause between two asks.
    StopCallback interrupt(stop, [state] { state->pairing.Interrupt(); });
    state->pairing.Run(
        [&](glidepath::PairingStep step) {
          auto* event = new wxThreadEvent(wxEVT_THREAD, kThreadEventPairingState);
          event->SetInt(static_cast<int>(step));
          event->SetString(wxString::FromUTF8(udid));
          event->SetExtraLong(serial);
          state->report.Queue(event);
        },
        pause);
  });
  return started_;
}

bool PairingWorker::Stop(std::chrono::milliseconds bound) {
  // Must come before Join, which would otherwise wait for the device's final answer or the whole
  // bound.
  group_.RequestStop();
  return group_.Join(bound);
}
