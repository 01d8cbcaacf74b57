// SPDX-License-Identifier: GPL-3.0-or-later
// Pairing with a USB device that does not trust this computer yet, on a
// thread of its own: the device shows "Trust This Computer?" and the worker
// waits for the answer, outside any detection.
#ifndef GLIDEPATH_CORE_DEVICE_PAIRING_WORKER_H
#define GLIDEPATH_CORE_DEVICE_PAIRING_WORKER_H

#include <chrono>
#include <memory>
#include <string>

#include "core/thread/report_target.h"
#include "core/thread/worker_group.h"

/// Owns its worker in a WorkerGroup of its own, which the program's end
/// reaches too: Stop (and the destructor) tells the worker to stop, shuts
/// down the connection it is waiting on, and waits for it to end. It reports every new state with
/// kThreadEventPairingState (a glidepath::PairingStep in the integer, the
/// identifier in the string, `serial` in the extra long) and ends after the
/// device's final answer.
class PairingWorker {
 public:
  /// Longer than any single exchange but the opening of a connection.
  static constexpr std::chrono::milliseconds kStopBound{3000};
  /// Between two asks while the device waits for the user.
  static constexpr std::chrono::milliseconds kPause{1000};
  /// What the destructor waits: a round that makes the keys reads no stop
  /// and takes seconds on a busy machine. The program's end has waited for
  /// the worker before its owner goes; tests and a Cancel may not have.
  static constexpr std::chrono::milliseconds kEndBound{15000};

  PairingWorker(std::string udid, long serial, ReportLink report,
                std::chrono::milliseconds pause = kPause);
  ~PairingWorker();
  PairingWorker(const PairingWorker&) = delete;
  PairingWorker& operator=(const PairingWorker&) = delete;

  bool Start();
  /// Returns once the worker has ended, or after `bound`, when the worker is
  /// still inside the library's opening of a connection, which no stop
  /// reaches but its receive timeout ends; it holds everything it uses, and
  /// the destructor waits for it. True when it ended.
  bool Stop(std::chrono::milliseconds bound = kStopBound);
  /// Started and not yet ended.
  bool running() const { return group_.running() > 0; }

  const std::string& udid() const { return udid_; }
  long serial() const { return serial_; }

 private:
  struct State;

  std::string udid_;
  long serial_;
  std::chrono::milliseconds pause_;
  bool started_ = false;
  std::shared_ptr<State> state_;
  /// Last: the worker has ended before the rest goes.
  WorkerGroup group_{"pairing"};
};

#endif
