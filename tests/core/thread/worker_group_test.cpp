// SPDX-License-Identifier: GPL-3.0-or-later
// Owned workers: a group's end stops its workers and waits for them, a late
// one is interrupted, and the program's end reaches every group.
#include "core/thread/worker_group.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "core/thread/handshake.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A call that pays no heed to any stop flag, as a read from a device that
// stopped answering: it returns only when let go.
class DeafCall {
 public:
  void Enter() {
    std::unique_lock<std::mutex> lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return let_go_; });
  }
  void LetGo() {
    std::lock_guard<std::mutex> lock(mutex_);
    let_go_ = true;
    changed_.notify_all();
  }
  bool WaitEntered() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, 20s, [this] { return entered_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool let_go_ = false;
};

TEST(WorkerGroupTest, ItsEndStopsEveryWorkerAndWaitsUntilAllHaveEnded) {
  std::atomic<int> running{0};
  std::atomic<int> ended{0};
  auto group = std::make_unique<WorkerGroup>("test group");
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(group->Start([&](const StopToken& stop) {
      ++running;
      while (!stop.WaitFor(1h)) {
      }
      --running;
      ++ended;
    }));
  }
  ASSERT_TRUE(glidepath_test::WaitFor([&] { return running == 3; }));
  EXPECT_EQ(group->running(), 3);
  EXPECT_GE(RunningWorkers(), 3);
  group.reset();
  // Nothing of them runs once the group has gone.
  EXPECT_EQ(ended, 3);
  EXPECT_EQ(running, 0);
}

TEST(WorkerGroupTest, AStoppedGroupStartsNothingAndJoinWaitsOnlyForItsBound) {
  WorkerGroup group("test group");
  DeafCall call;
  ASSERT_TRUE(group.Start([&](const StopToken&) { call.Enter(); }));
  ASSERT_TRUE(call.WaitEntered());
  // Not stopped: nothing interrupts it, and the wait gives up at its bound.
  EXPECT_FALSE(group.Join(50ms));
  EXPECT_EQ(group.running(), 1);
  group.RequestStop();
  bool ran = false;
  EXPECT_FALSE(group.Start([&](const StopToken&) { ran = true; }));
  call.LetGo();
  EXPECT_TRUE(group.Join());
  EXPECT_EQ(group.running(), 0);
  EXPECT_FALSE(ran);
}

// A wake-up comes with the stop; a call that reads no stop flag is broken
// off only once the worker is late, and the worker then ends.
TEST(WorkerGroupTest, AWorkerLateAfterItsStopIsInterruptedAfterTheGrace) {
  DeafCall call;
  std::atomic<bool> woken{false};
  Clock::duration interrupted_after{};
  Clock::time_point stopped;
  std::atomic<bool> ended{false};
  {
    WorkerGroup group("test group");
    ASSERT_TRUE(group.Start([&](const StopToken& stop) {
      StopCallback wake(stop, [&] { woken = true; });
      StopCallback interrupt(
          stop,
          [&] {
            interrupted_after = Clock::now() - stopped;
            call.LetGo();
          },
          StopCallback::kInterrupt);
      call.Enter();
      ended = true;
    }));
    ASSERT_TRUE(call.WaitEntered());
    stopped = Clock::now();
    group.RequestStop();
    EXPECT_TRUE(woken);
    EXPECT_FALSE(ended);
  }
  EXPECT_TRUE(ended);
  EXPECT_GE(interrupted_after, WorkerGroup::kGrace);
}

TEST(WorkerGroupTest, ACallbackAddedAfterItsMomentRunsAtOnce) {
  WorkerGroup group("test group");
  std::atomic<int> calls{0};
  std::atomic<bool> done{false};
  ASSERT_TRUE(group.Start([&](const StopToken& stop) {
    while (!stop.WaitFor(1h)) {
    }
    StopCallback wake(stop, [&] { ++calls; });
    done = true;
  }));
  group.RequestStop();
  EXPECT_TRUE(group.Join());
  EXPECT_TRUE(done);
  EXPECT_EQ(calls, 1);
}

// The program's end: one call stops the workers of every group, and one wait
// sees them all end, a question to a window that never answers included.
TEST(WorkerGroupTest, TheProgramsEndStopsTheWorkersOfEveryGroup) {
  auto handshake = std::make_shared<Handshake>();
  wxEvtHandler window;
  HandshakeAttachment attachment(handshake, &window);
  std::atomic<int> asked{0};
  HandshakeResult result = HandshakeResult::kAnswered;
  WorkerGroup questions("test questions");
  WorkerGroup loops("test loops");
  ASSERT_TRUE(questions.Start([&](const StopToken& stop) {
    HandshakeToken token = handshake->Token();
    token.set_stop(stop);
    ++asked;
    result = token.Ask(1000);
  }));
  ASSERT_TRUE(loops.Start([](const StopToken& stop) {
    while (!stop.WaitFor(1h)) {
    }
  }));
  ASSERT_TRUE(glidepath_test::WaitFor([&] { return handshake->waiting() == 1; }));
  StopAllWorkers();
  EXPECT_TRUE(WaitForAllWorkers(Clock::now() + WorkerGroup::kBound));
  EXPECT_EQ(questions.running(), 0);
  EXPECT_EQ(loops.running(), 0);
  EXPECT_EQ(result, HandshakeResult::kStopped);
  // The generation did not move: only the stopped worker's own wait ended.
  EXPECT_FALSE(handshake->Token().StopRequested());
}

TEST(WorkerGroupDeathTest, AWorkerThatCannotBeEndedStopsTheProgramWithItsName) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_DEATH(
      {
        DeafCall call;
        WorkerGroup group("stuck group");
        group.Start([&](const StopToken&) { call.Enter(); });
        call.WaitEntered();
      },
      "stuck group: a worker did not end");
}

}  // namespace
