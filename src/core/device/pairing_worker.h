// Pairing with a USB device that does not trust this computer yet, on a
// thread of its own: the device shows "Trust This Computer?" and the worker
// waits for the answer, outside any detection.
#ifndef GLIDEPATH_CORE_DEVICE_PAIRING_WORKER_H
#define GLIDEPATH_CORE_DEVICE_PAIRING_WORKER_H

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "core/thread/report_target.h"

/// Owns its thread from Start to Stop or its own end: Stop (and the
/// destructor) tells the worker to stop, shuts down the connection it is
/// waiting on, and waits for it to end. It reports every new state with
/// kThreadEventPairingState (a glidepath::PairingStep in the integer, the
/// identifier in the string, `serial` in the extra long) and ends after the
/// device's final answer.
class PairingWorker {
 public:
  /// Longer than any single exchange but the opening of a connection.
  static constexpr std::chrono::milliseconds kStopBound{3000};
  /// Between two asks while the device waits for the user.
  static constexpr std::chrono::milliseconds kPause{1000};

  PairingWorker(std::string udid, long serial, ReportLink report,
                std::chrono::milliseconds pause = kPause);
  ~PairingWorker();
  PairingWorker(const PairingWorker&) = delete;
  PairingWorker& operator=(const PairingWorker&) = delete;

  bool Start();
  /// Returns once the worker has ended, or after `bound`, when the worker
  /// (still inside the library's opening of a connection) is left to end by
  /// itself: it holds everything it uses and reports to nobody any more.
  /// True when it ended.
  bool Stop(std::chrono::milliseconds bound = kStopBound);

  const std::string& udid() const { return udid_; }
  long serial() const { return serial_; }

 private:
  struct State;

  std::string udid_;
  long serial_;
  std::chrono::milliseconds pause_;
  std::shared_ptr<State> state_;
  std::thread thread_;
};

#endif
