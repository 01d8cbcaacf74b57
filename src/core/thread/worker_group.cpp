// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/thread/worker_group.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

using Clock = std::chrono::steady_clock;

// The stop of one worker, shared by its tokens, its callbacks and the group that started it. It
// only moves forward: Request sets `stop` and runs the kWake callbacks, and a later Interrupt sets
// `interrupted` and runs the kInterrupt ones. `changed` serves two kinds of waiter, a worker in
// StopToken::WaitFor and a StopCallback destructor, so it is signalled with notify_all and each
// waiter checks its own condition again.
struct StopState {
  struct Entry {
    std::function<void()> callback;
    StopCallback::When when;
    bool done = false;
  };

  std::mutex mutex;
  std::condition_variable changed;
  // Read without the lock by the worker's checks.
  std::atomic<bool> stop{false};
  // Under `mutex`.
  bool interrupted = false;
  Clock::time_point stop_time;
  std::map<uint64_t, Entry> callbacks;
  // Ids start at 1, so that 0 in `running_id` can mean that no callback is running.
  uint64_t next_id = 1;
  uint64_t running_id = 0;
  std::thread::id running_thread;

  void Request() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (stop) return;
      stop_time = Clock::now();
      // Set under the mutex although it is atomic: WaitFor could otherwise find it false and go to
      // sleep just after the notification, missing the stop.
      stop = true;
    }
    changed.notify_all();
    Run(StopCallback::kWake);
  }

  void Interrupt() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (interrupted) return;
      interrupted = true;
    }
    Run(StopCallback::kInterrupt);
  }

  // Stopped more than `grace` ago and not interrupted yet; when not, the
  // time it will be (max when it is not stopped or already interrupted).
  Clock::time_point InterruptTime(Clock::duration grace) {
    std::lock_guard<std::mutex> lock(mutex);
    // An interrupted worker gives max as well, so Join does not find it late again and goes back
    // to waiting.
    if (!stop || interrupted) return Clock::time_point::max();
    return stop_time + grace;
  }

  // Calls the callbacks of `when` that have not run, each without the lock,
  // so that a callback may take the locks of what it wakes.
  void Run(StopCallback::When when) {
    std::unique_lock<std::mutex> lock(mutex);
    for (auto it = callbacks.begin(); it != callbacks.end();) {
      if (it->second.when != when || it->second.done) {
        ++it;
        continue;
      }
      it->second.done = true;
      const uint64_t id = it->first;
      running_id = id;
      running_thread = std::this_thread::get_id();
      // A copy, because the callback may destroy its own StopCallback, which erases this entry
      // while the function still runs.
      std::function<void()> callback = it->second.callback;
      lock.unlock();
      callback();
      lock.lock();
      running_id = 0;
      changed.notify_all();
      // The map may have changed while the lock was released, so the old iterator is not trusted.
      // Looking up by id works even when the entry itself is gone: after callback 1 the walk goes
      // on with 2, or with 3 when 2 was erased meanwhile.
      it = callbacks.upper_bound(id);
    }
  }
};

bool StopToken::stop_requested() const { return state_ != nullptr && state_->stop; }

bool StopToken::WaitFor(std::chrono::milliseconds timeout) const {
  if (state_ == nullptr) {
    std::this_thread::sleep_for(timeout);
    return false;
  }
  std::unique_lock<std::mutex> lock(state_->mutex);
  // The condition is checked again on each wake-up, since finished callbacks signal `changed` too;
  // the result is the stop flag as it stands at the end, also after a timeout.
  return state_->changed.wait_for(lock, timeout, [this] { return state_->stop.load(); });
}

StopCallback::StopCallback(const StopToken& token, std::function<void()> callback, When when)
    : state_(token.state_) {
  if (state_ == nullptr) return;
  bool now;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    now = when == kWake ? state_->stop.load() : state_->interrupted;
    id_ = state_->next_id++;
    // Entered as done when its moment has passed. The flag is read under the mutex that Request
    // and Interrupt set it under, so either their Run finds the entry still to do or the
    // constructor calls it, not both.
    state_->callbacks.emplace(id_, StopState::Entry{callback, when, now});
  }
  if (now) callback();
}

StopCallback::~StopCallback() {
  if (state_ == nullptr) return;
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->changed.wait(lock, [this] {
    // On the thread that is running the callback there is no wait, as it would be waiting for
    // itself.
    return state_->running_id != id_ || state_->running_thread == std::this_thread::get_id();
  });
  state_->callbacks.erase(id_);
}

// What a group and its threads share; each thread holds a reference, so the state outlives the
// last use by a worker. `mutex` may be held while a StopState's mutex is taken, as Join does, so
// callbacks, which may take other locks, are run only after it is released.
struct WorkerGroupState : std::enable_shared_from_this<WorkerGroupState> {
  struct Worker {
    uint64_t id;
    std::shared_ptr<StopState> stop;
    std::thread thread;
    bool ended = false;
  };

  explicit WorkerGroupState(std::string group_name, std::function<void()> stop_call)
      : name(std::move(group_name)), on_stop(std::move(stop_call)) {}

  const std::string name;
  mutable std::mutex mutex;
  std::condition_variable ended;
  std::list<Worker> workers;
  uint64_t next_id = 1;
  bool stopping = false;
  // Held while on_stop runs, so that the owner can take it away safely.
  std::mutex on_stop_mutex;
  std::function<void()> on_stop;
  // One thread joins at a time: the owner's and the program's end may meet.
  std::mutex join_mutex;

  bool Start(std::function<void(const StopToken&)> body) {
    auto stop = std::make_shared<StopState>();
    std::vector<std::thread> finished;
    bool started = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (stopping) return false;
      TakeEnded(&finished);
      const uint64_t id = next_id++;
      workers.push_back(Worker{id, stop, std::thread()});
      try {
        // Made under the mutex: a body that returns at once must wait for it in Trampoline before
        // setting `ended`, so TakeEnded cannot meet an ended worker whose thread is not stored
        // yet.
        workers.back().thread = std::thread(&WorkerGroupState::Trampoline, shared_from_this(), id,
                                            stop, std::move(body));
        started = true;
      } catch (const std::system_error&) {
        workers.pop_back();
      }
    }
    for (std::thread& thread : finished) thread.join();
    return started;
  }

  static void Trampoline(std::shared_ptr<WorkerGroupState> self, uint64_t id,
                         std::shared_ptr<StopState> stop,
                         std::function<void(const StopToken&)> body) {
    // Thread names show in a debugger and in the system's process list.
    pthread_setname_np(pthread_self(), self->name.substr(0, 15).c_str());
    body(StopToken(stop));
    // What the body holds goes while the worker still counts as running.
    body = nullptr;
    {
      std::lock_guard<std::mutex> lock(self->mutex);
      for (Worker& worker : self->workers) {
        if (worker.id == id) worker.ended = true;
      }
    }
    self->ended.notify_all();
  }

  // Under `mutex`: moves the threads of ended workers out, to be joined.
  void TakeEnded(std::vector<std::thread>* threads) {
    for (auto it = workers.begin(); it != workers.end();) {
      if (it->ended) {
        threads->push_back(std::move(it->thread));
        it = workers.erase(it);
      } else {
        ++it;
      }
    }
  }

  void RequestStop() {
    std::vector<std::shared_ptr<StopState>> stops;
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Set in the same locked section that collects the stops: a worker is either in the list
      // already or refused by Start.
      stopping = true;
      for (const Worker& worker : workers) {
        if (!worker.ended) stops.push_back(worker.stop);
      }
    }
    {
      std::lock_guard<std::mutex> lock(on_stop_mutex);
      // Emptied before the call, so a second RequestStop does not run it again. It must not call
      // RequestStop on its own group, as `on_stop_mutex` is held here.
      if (on_stop) std::exchange(on_stop, nullptr)();
    }
    for (const std::shared_ptr<StopState>& stop : stops) stop->Request();
  }

  // Sleeps until a worker ends, the next one is due for its interrupt, or the deadline comes. With
  // a stop at 0 ms and a deadline at 2500 ms, it wakes at 500 ms, interrupts, then waits for the
  // remaining 2000 ms. Without a stop nobody is interrupted.
  bool Join(Clock::time_point deadline) {
    std::lock_guard<std::mutex> joining(join_mutex);
    std::vector<std::thread> finished;
    bool all_ended;
    {
      std::unique_lock<std::mutex> lock(mutex);
      for (;;) {
        std::vector<std::shared_ptr<StopState>> late;
        Clock::time_point wake = deadline;
        const Clock::time_point now = Clock::now();
        all_ended = true;
        for (const Worker& worker : workers) {
          if (worker.ended) continue;
          all_ended = false;
          const Clock::time_point interrupt = worker.stop->InterruptTime(WorkerGroup::kGrace);
          if (interrupt <= now) {
            late.push_back(worker.stop);
          } else {
            wake = std::min(wake, interrupt);
          }
        }
        if (all_ended) break;
        if (!late.empty()) {
          lock.unlock();
          for (const std::shared_ptr<StopState>& stop : late) stop->Interrupt();
          lock.lock();
          // Workers may have ended or been added while the lock was released, so the list is
          // looked through afresh before any wait.
          continue;
        }
        if (now >= deadline) break;
        ended.wait_until(lock, wake);
      }
      // Also after a missed deadline: those that did end are joined, and the others stay in the
      // list for a later Join.
      TakeEnded(&finished);
    }
    for (std::thread& thread : finished) thread.join();
    return all_ended;
  }

  int running() const {
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(
        std::count_if(workers.begin(), workers.end(), [](const Worker& w) { return !w.ended; }));
  }
};

namespace {

// Every group of the process, for the end of the program. Never destroyed: a
// group may go after the statics.
struct Registry {
  std::mutex mutex;
  std::vector<std::weak_ptr<WorkerGroupState>> groups;

  // Hands out owning references, so that callers can stop or join the groups without the
  // registry's lock while other groups come and go.
  std::vector<std::shared_ptr<WorkerGroupState>> Snapshot() {
    std::vector<std::shared_ptr<WorkerGroupState>> live;
    std::lock_guard<std::mutex> lock(mutex);
    for (const std::weak_ptr<WorkerGroupState>& group : groups) {
      if (std::shared_ptr<WorkerGroupState> state = group.lock()) live.push_back(state);
    }
    return live;
  }
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

WorkerGroup::WorkerGroup(std::string name, std::function<void()> on_stop)
    : state_(std::make_shared<WorkerGroupState>(std::move(name), std::move(on_stop))) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.groups.push_back(state_);
}

WorkerGroup::~WorkerGroup() {
  {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto& groups = registry.groups;
    groups.erase(std::remove_if(groups.begin(), groups.end(),
                                [this](const std::weak_ptr<WorkerGroupState>& group) {
                                  // Entries whose state is already gone are cleared out along with
                                  // this group's own.
                                  return group.expired() || group.lock() == state_;
                                }),
                 groups.end());
  }
  RequestStop();
  if (!Join(kBound)) {
    std::fprintf(stderr, "%s: a worker did not end within %lld ms of its stop\n",
                 state_->name.c_str(), static_cast<long long>(kBound.count()));
    std::abort();
  }
}

bool WorkerGroup::Start(std::function<void(const StopToken&)> body) {
  return state_->Start(std::move(body));
}

void WorkerGroup::RequestStop() { state_->RequestStop(); }

bool WorkerGroup::Join(std::chrono::milliseconds bound) {
  // Made an absolute time once, so that wake-ups within the wait do not lengthen it.
  return state_->Join(Clock::now() + bound);
}

int WorkerGroup::running() const { return state_->running(); }

bool WorkerGroup::stop_requested() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->stopping;
}

void StopAllWorkers() {
  for (const auto& group : TheRegistry().Snapshot()) group->RequestStop();
}

bool WaitForAllWorkers(Clock::time_point deadline) {
  bool all = true;
  // Join stands before `&& all`, so every group is still interrupted and joined after one has
  // failed. They share one deadline; a group reached after it has passed is checked without
  // waiting.
  for (const auto& group : TheRegistry().Snapshot()) all = group->Join(deadline) && all;
  return all;
}

int RunningWorkers() {
  int count = 0;
  for (const auto& group : TheRegistry().Snapshot()) count += group->running();
  return count;
}
