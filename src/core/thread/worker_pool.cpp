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

WorkerPool::WorkerPool(int workers) : state_(std::make_shared<State>()) {
  state_->limit = workers < 1 ? 1 : workers;
}

WorkerPool::~WorkerPool() { Join(std::chrono::seconds(10)); }

int WorkerPool::workers() const { return state_->limit; }

void WorkerPool::Submit(Task task) {
  {
    std::unique_lock<std::mutex> lock(state_->lock);
    if (!state_->stopping) {
      state_->tasks.push_back(std::move(task));
      if (state_->threads - state_->busy < static_cast<int>(state_->tasks.size()) &&
          state_->threads < state_->limit) {
        ++state_->threads;
        threads_.emplace_back(Work, state_);
      }
      state_->wake.notify_one();
      return;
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
  bool ended;
  {
    std::unique_lock<std::mutex> lock(state_->lock);
    ended = state_->idle.wait_for(lock, limit, [&] { return state_->threads == 0; });
  }
  // Threads that left their loop end at once; one still busy past the limit
  // is let go, holding its own share of the state.
  for (std::thread& thread : threads_) {
    if (ended) {
      thread.join();
    } else {
      thread.detach();
    }
  }
  threads_.clear();
  return ended;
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
