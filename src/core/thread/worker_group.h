// SPDX-License-Identifier: GPL-3.0-or-later
// Owned worker threads. Every worker belongs to a WorkerGroup, kept by the
// part of the program that starts it (a pane, the export commands, the
// watcher of plugged devices). When the group goes, or the program ends, it
// tells its workers to stop and waits for their end, within a bound, so that
// nothing a worker uses (the shared state, a device, a window's link, the
// handshake) is destroyed while it still runs. No worker is ever detached.
#ifndef GLIDEPATH_CORE_THREAD_WORKER_GROUP_H
#define GLIDEPATH_CORE_THREAD_WORKER_GROUP_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct StopState;
struct WorkerGroupState;

/// What a worker reads to know that it is to stop. Copies share one state. A
/// default token never stops: a body run on the caller's own thread, as tests
/// do, ends by itself.
class StopToken {
 public:
  StopToken() = default;

  bool stop_requested() const;
  /// Sleeps until `timeout` has passed or the stop is asked; true when asked.
  bool WaitFor(std::chrono::milliseconds timeout) const;

 private:
  friend class StopCallback;
  friend struct WorkerGroupState;
  explicit StopToken(std::shared_ptr<StopState> state) : state_(std::move(state)) {}

  std::shared_ptr<StopState> state_;
};

/// A call that the stop of a worker makes, on the thread that stops it. A
/// kWake callback runs as soon as the stop is asked: it ends a wait of the
/// worker's own (a condition, a poll). A kInterrupt callback runs only when
/// the worker has not ended a grace time after the stop: it breaks off a call
/// that reads no stop flag, such as a read from a device that stopped
/// answering (never by freeing what the worker uses). Registered for as long
/// as the object lives, on the worker's thread; a callback registered after
/// its moment runs at once. Its destructor waits for a call in progress, so
/// what the callback uses may go right after it.
class StopCallback {
 public:
  enum When { kWake, kInterrupt };

  StopCallback(const StopToken& token, std::function<void()> callback, When when = kWake);
  ~StopCallback();
  StopCallback(const StopCallback&) = delete;
  StopCallback& operator=(const StopCallback&) = delete;

 private:
  std::shared_ptr<StopState> state_;
  uint64_t id_ = 0;
};

/// The workers one part of the program started. Any thread may start and
/// stop them; a group is destroyed by its owner, never by one of its own
/// workers.
class WorkerGroup {
 public:
  /// How long a stopped worker may take to end by itself before its
  /// kInterrupt callbacks run.
  static constexpr std::chrono::milliseconds kGrace{500};
  /// What the destructor waits at most: the program ends within 3 seconds
  /// of a close request, and the windows still have to go after this.
  static constexpr std::chrono::milliseconds kBound{2500};

  /// `name` names the threads and the diagnostics. `on_stop`, when given,
  /// runs once when the group is told to stop (before any worker's kWake
  /// callbacks), for what all its workers wait on (a handshake to close).
  explicit WorkerGroup(std::string name, std::function<void()> on_stop = nullptr);
  /// Stops the workers and waits for their end; a worker that has not ended
  /// after kBound is a fault that would let it use freed memory, so the
  /// program stops there with a message rather than go on.
  ~WorkerGroup();
  WorkerGroup(const WorkerGroup&) = delete;
  WorkerGroup& operator=(const WorkerGroup&) = delete;

  /// Runs `body` on a thread of its own. False when the group was told to
  /// stop or no thread could be made; `body` is then dropped unrun.
  bool Start(std::function<void(const StopToken&)> body);
  /// Tells every worker to stop, now and later: Start refuses from here on.
  void RequestStop();
  /// Waits up to `bound` until every worker started so far has ended,
  /// interrupting (kInterrupt) those that are late after a stop; true when
  /// all have ended and been joined.
  bool Join(std::chrono::milliseconds bound = kBound);
  /// Workers started and not yet ended.
  int running() const;
  /// Told to stop: the owner is going, or the program ends.
  bool stop_requested() const;

 private:
  std::shared_ptr<WorkerGroupState> state_;
};

/// Every group of the process at once: the end of the program. Tells every
/// worker to stop.
void StopAllWorkers();
/// Waits until every worker of every group has ended, interrupting the late
/// ones; false when some had not by `deadline`.
bool WaitForAllWorkers(std::chrono::steady_clock::time_point deadline);
/// Workers of every group that have not ended.
int RunningWorkers();

#endif
