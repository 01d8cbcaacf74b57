// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/thread/report_target.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/event.h>

namespace {

std::atomic<int> g_destroyed{0};

// An event that counts its own end, wherever it happens.
class CountedEvent : public wxEvent {
 public:
  CountedEvent() : wxEvent(0, wxEVT_THREAD) {}
  ~CountedEvent() override { ++g_destroyed; }
  wxEvent* Clone() const override { return new CountedEvent(*this); }
};

class Receiver : public wxEvtHandler {
 public:
  Receiver() {
    Bind(wxEVT_THREAD, [this](wxEvent&) { ++received; });
  }
  int received = 0;
};

TEST(ReportTargetTest, ReportsReachTheHandlerWhileItsOwnerIsThere) {
  Receiver receiver;
  auto target = std::make_unique<ReportTarget>(&receiver);
  const ReportLink link = target->link();
  EXPECT_TRUE(link.IsOpen());
  EXPECT_TRUE(link.Queue(new CountedEvent));
  wxAppConsole::GetInstance()->ProcessPendingEvents();
  EXPECT_EQ(receiver.received, 1);

  target.reset();
  const int before = g_destroyed;
  EXPECT_FALSE(link.IsOpen());
  EXPECT_FALSE(link.Queue(new CountedEvent));
  EXPECT_EQ(g_destroyed, before + 1) << "a dropped report is deleted";
  wxAppConsole::GetInstance()->ProcessPendingEvents();
  EXPECT_EQ(receiver.received, 1);
}

TEST(ReportTargetTest, ALinkToNoWindowDropsEverything) {
  const ReportLink nowhere;
  const int before = g_destroyed;
  EXPECT_FALSE(nowhere.IsOpen());
  EXPECT_FALSE(nowhere.Queue(new CountedEvent));
  EXPECT_EQ(g_destroyed, before + 1);
}

// Workers keep reporting while the window goes: each report is either queued
// to the handler before it goes (and deleted with its pending events) or
// dropped; none reaches freed memory and none is lost.
TEST(ReportTargetTest, WorkersOutlivingTheWindowNeverReachIt) {
  constexpr int kWorkers = 4;
  const int before = g_destroyed;
  auto receiver = std::make_unique<Receiver>();
  auto target = std::make_unique<ReportTarget>(receiver.get());
  std::atomic<int> sent{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    // Each worker reports until a report is dropped.
    workers.emplace_back([link = target->link(), &sent] {
      bool queued = true;
      while (queued) {
        queued = link.Queue(new CountedEvent);
        ++sent;
      }
    });
  }
  while (sent < 1000) std::this_thread::yield();
  // The window goes as a window does: its target first, then the handler.
  target.reset();
  receiver.reset();
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(g_destroyed - before, sent);
}

}  // namespace
