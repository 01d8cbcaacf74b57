#include "core/device/pairing_worker.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <utility>

#include <glidepath/usb_stack.h>
#include <wx/event.h>

#include "core/events.h"

struct PairingWorker::State {
  State(const std::string& udid, ReportLink link) : pairing(udid), report(std::move(link)) {}

  glidepath::DevicePairing pairing;
  ReportLink report;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
};

PairingWorker::PairingWorker(std::string udid, long serial, ReportLink report,
                             std::chrono::milliseconds pause)
    : udid_(std::move(udid)),
      serial_(serial),
      pause_(pause),
      state_(std::make_shared<State>(udid_, std::move(report))) {}

PairingWorker::~PairingWorker() { Stop(); }

bool PairingWorker::Start() {
  if (thread_.joinable()) return false;
  std::shared_ptr<State> state = state_;
  const std::string udid = udid_;
  const long serial = serial_;
  const std::chrono::milliseconds pause = pause_;
  try {
    thread_ = std::thread([state, udid, serial, pause] {
      state->pairing.Run(
          [&](glidepath::PairingStep step) {
            auto* event = new wxThreadEvent(wxEVT_THREAD, kThreadEventPairingState);
            event->SetInt(static_cast<int>(step));
            event->SetString(wxString::FromUTF8(udid));
            event->SetExtraLong(serial);
            state->report.Queue(event);
          },
          pause);
      std::lock_guard<std::mutex> lock(state->mutex);
      state->done = true;
      state->ended.notify_all();
    });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

bool PairingWorker::Stop(std::chrono::milliseconds bound) {
  if (!thread_.joinable()) return true;
  state_->pairing.Interrupt();
  bool ended;
  {
    std::unique_lock<std::mutex> lock(state_->mutex);
    ended = state_->ended.wait_for(lock, bound, [this] { return state_->done; });
  }
  if (ended) {
    thread_.join();
  } else {
    thread_.detach();
  }
  return ended;
}
