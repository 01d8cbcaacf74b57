// SPDX-License-Identifier: GPL-3.0-or-later
// The pairing worker and its owner, against a simulated device: each new
// state reaches the window, and the owner's end or the program's stops the
// worker and waits for it, at once even while the device leaves a request
// unanswered.
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glidepath/usb_stack.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/event.h>

#include "core/device/pairing_worker.h"
#include "core/events.h"
#include "core/thread/report_target.h"
#include "core/thread/worker_group.h"
#include "support/test_support.h"
#include "usb_simulator.h"

namespace {

using glidepath::PairingStep;

constexpr const char* kPhone = "00008030-000A11CE00000001";

class Receiver : public wxEvtHandler {
 public:
  Receiver() {
    Bind(
        wxEVT_THREAD,
        [this](wxThreadEvent& event) {
          steps.push_back(static_cast<PairingStep>(event.GetInt()));
          udids.push_back(event.GetString().utf8_string());
          serials.push_back(event.GetExtraLong());
        },
        kThreadEventPairingState);
  }
  // Handles what the worker queued until `count` reports have come.
  bool WaitForReports(size_t count) {
    return glidepath_test::WaitFor(
        [&] {
          wxAppConsole::GetInstance()->ProcessPendingEvents();
          return steps.size() >= count;
        },
        60000);
  }
  std::vector<PairingStep> steps;
  std::vector<std::string> udids;
  std::vector<long> serials;
};

TEST(PairingWorkerTest, ReportsEachStateUntilTheDeviceTrustsThisComputer) {
  device_test::TempFolder media;
  device_test::UsbSimulator sim({{kPhone, media.path(), "pending", {{"tap_after", "2"}}}});
  ASSERT_TRUE(sim.ready());
  Receiver window;
  ReportTarget target(&window);
  PairingWorker worker(kPhone, 7, target.link(), std::chrono::milliseconds(10));
  ASSERT_TRUE(worker.Start());
  ASSERT_TRUE(window.WaitForReports(2));
  EXPECT_TRUE(worker.Stop());
  EXPECT_EQ(window.steps,
            (std::vector<PairingStep>{PairingStep::kWaitingForTap, PairingStep::kPaired}));
  EXPECT_EQ(window.udids, (std::vector<std::string>{kPhone, kPhone}));
  EXPECT_EQ(window.serials, (std::vector<long>{7, 7}));
}

TEST(PairingWorkerTest, ItsOwnerGoingStopsItAtOnce) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> settings;
    bool program_end;  // the program's end stops it, before its owner goes
  } cases[] = {{"between two asks", {}, false},
               {"in a request left unanswered", {{"stall_request", "\"Pair\""}}, false},
               {"at the program's end", {{"stall_request", "\"Pair\""}}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    device_test::TempFolder media;
    device_test::UsbSimulator sim({{kPhone, media.path(), "pending", c.settings}});
    ASSERT_TRUE(sim.ready());
    Receiver window;
    auto target = std::make_unique<ReportTarget>(&window);
    auto worker =
        std::make_unique<PairingWorker>(kPhone, 1, target->link(), std::chrono::minutes(10));
    ASSERT_TRUE(worker->Start());
    if (c.settings.empty()) {
      ASSERT_TRUE(window.WaitForReports(1));
    } else {
      ASSERT_TRUE(glidepath_test::WaitFor([&] { return !sim.Log().empty(); }, 60000));
    }
    const auto asked = std::chrono::steady_clock::now();
    if (c.program_end) {
      StopAllWorkers();
      EXPECT_TRUE(WaitForAllWorkers(asked + std::chrono::seconds(2)));
      EXPECT_FALSE(worker->running());
    }
    worker.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
    // Its last word, if any, is that it was stopped; nothing comes after.
    target.reset();
    wxAppConsole::GetInstance()->ProcessPendingEvents();
    for (size_t i = c.settings.empty() ? 1 : 0; i < window.steps.size(); ++i) {
      EXPECT_EQ(window.steps[i], PairingStep::kInterrupted);
    }
  }
}

}  // namespace
