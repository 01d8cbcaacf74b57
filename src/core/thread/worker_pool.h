// SPDX-License-Identifier: GPL-3.0-or-later
// A small pool of worker threads for work that runs beside something else
// (HEIC conversion beside the copy of other files). The pool's threads are
// workers of a WorkerGroup of its own, which the program's end reaches too:
// stopping drops the work not yet begun, and the destructor waits for the
// work under way.
#ifndef GLIDEPATH_CORE_THREAD_WORKER_POOL_H
#define GLIDEPATH_CORE_THREAD_WORKER_POOL_H

#include <chrono>
#include <functional>
#include <memory>

#include "core/thread/worker_group.h"

class WorkerPool {
 public:
  /// A task learns whether it was dropped (`run` false) instead of run, so
  /// that it can give back what it holds.
  using Task = std::function<void(bool run)>;

  /// Threads start with the first tasks, up to `workers` (at least one).
  /// Submit, Stop and Join are the owner thread's.
  explicit WorkerPool(int workers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void Submit(Task task);
  /// Waits until every task submitted so far has run or been dropped.
  void WaitIdle();
  /// Drops the tasks not yet begun (each told so) and takes no more.
  void Stop();
  /// Stops, then waits up to `limit` for the tasks under way; true when
  /// every thread has ended.
  bool Join(std::chrono::milliseconds limit);

  int workers() const;

  /// Shared by the pool and its threads.
  struct State;

 private:
  std::shared_ptr<State> state_;
  /// Last: its threads have ended before the state's owner share goes.
  WorkerGroup group_;
};

/// As many workers as the machine has cores, fewer where GLIDEPATH_WORKERS
/// says so.
int DefaultWorkerCount();

#endif
