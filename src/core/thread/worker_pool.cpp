// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/thread/worker_pool.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

struct WorkerPool::State {
  std::mutex lock;
  std::condition_variable wake;  // a task came, or the pool stops
  std::condition_variable idle;  // a task ended, or a thread left
  std::deque<Task> tasks;
  int limit = 1;
  int threads = 0;
  int busy = 0;
  bool stopping = false;
};

namespace {

// The workers share the state, so one still busy after a bounded join
// never touches freed memory.
void Work(std::shared_ptr<WorkerPool::State> state) {
  std::unique_lock<std::mutex> lock(state->lock);
  for (;;) {
    state->wake.wait(lock, [&] { return state->stopping || !state->tasks.empty(); });
    if (state->tasks.empty()) break;
    WorkerPool::Task task = std::move(state->tasks.front());
    state->tasks.pop_front();
    ++state->busy;
    lock.unlock();
    task(true);
    task = nullptr;
    lock.lock();
    --state->busy;
    state->idle.notify_all();
  }
  --state->threads;
  state->idle.notify_all();
}

}  // namespace

WorkerPool::WorkerPool(int workers)
    : state_(std::make_shared<State>()), group_("conversions", [state = state_] {
        // The program's end: the tasks not yet begun are not begun.
        std::lock_guard<std::mutex> lock(state->lock);
        state->stopping = true;
        state->wake.notify_all();
      }) {
  state_->limit = workers < 1 ? 1 : workers;
}

// A task under way reads no stop; one conversion ends well within this.
WorkerPool::~WorkerPool() { Join(std::chrono::seconds(10)); }

int WorkerPool::workers() const { return state_->limit; }

void WorkerPool::Submit(Task task) {
  {
    std::unique_lock<std::mutex> lock(state_->lock);
    if (!state_->stopping) {
      const bool more = state_->threads - state_->busy <= static_cast<int>(state_->tasks.size()) &&
                        state_->threads < state_->limit;
      // No thread is started once the program ends; the threads there are
      // still take the task.
      if (more && group_.Start([state = state_](const StopToken&) { Work(state); })) {
        ++state_->threads;
      }
      if (state_->threads > 0) {
        state_->tasks.push_back(std::move(task));
        state_->wake.notify_one();
        return;
      }
    }
  }
  task(false);
}

void WorkerPool::WaitIdle() {
  std::unique_lock<std::mutex> lock(state_->lock);
  state_->idle.wait(lock, [&] { return state_->tasks.empty() && state_->busy == 0; });
}

void WorkerPool::Stop() {
  std::deque<Task> dropped;
  {
    std::unique_lock<std::mutex> lock(state_->lock);
    state_->stopping = true;
    dropped.swap(state_->tasks);
    state_->wake.notify_all();
    state_->idle.notify_all();
  }
  for (Task& task : dropped) task(false);
}

bool WorkerPool::Join(std::chrono::milliseconds limit) {
  Stop();
  return group_.Join(limit);
}

int DefaultWorkerCount() {
  int count = static_cast<int>(std::thread::hardware_concurrency());
  if (count < 1) count = 1;
  if (const char* text = std::getenv("GLIDEPATH_WORKERS")) {
    const int asked = std::atoi(text);
    if (asked >= 1 && asked < count) count = asked;
  }
  return count;
}
