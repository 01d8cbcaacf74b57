// SPDX-License-Identifier: GPL-3.0-or-later
// Trust and the secure session as they go with a device: pairing against
// simulated devices that answer "Trust This Computer?" as a device does, a
// TLS handshake the device refuses, usbmuxd absent, and the device tool's
// `pair` and `--version`.
#include <glidepath/pod_device.h>
#include <glidepath/usb_stack.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "device_fixture.h"
#include "usb_device.h"
#include "usb_simulator.h"

namespace {

using device_test::FolderDevice;
using device_test::SimDevice;
using device_test::TempFolder;
using device_test::UsbSimulator;
using glidepath::DevicePairing;
using glidepath::PairingStep;

constexpr const char* kPhone = "00008030-000A11CE00000001";

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

uint64_t PairRequests(UsbSimulator& sim) { return sim.Stats(kPhone)["pair_requests"]; }

// For what another process does: checked every few milliseconds, up to a deadline.
bool Eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class UsbPairingTest : public testing::Test {
 protected:
  // The media area is served but not needed: an empty folder will do.
  SimDevice Phone(const std::string& state,
                  std::vector<std::pair<std::string, std::string>> settings = {}) {
    return SimDevice{kPhone, media_.path(), state, std::move(settings)};
  }
  // Opens the device as the detection does; its Init result and status.
  std::pair<int, int> Open() {
    FolderDevice device(kPhone, "usb");
    TempFolder work;
    const int result = device->Init(device.get(), work.path().c_str());
    return {result, device->GetStatus(device.get())};
  }

  TempFolder media_;
};

TEST(UsbLibraryVersionTest, TellsReleasesFromBefore2024Apart) {
  const struct {
    const char* version;
    glidepath::UsbLibraryAge age;
  } cases[] = {
      {"1.3.0", glidepath::UsbLibraryAge::kBefore2024},
      {"1.2.0", glidepath::UsbLibraryAge::kBefore2024},
      {"1.3.0+git20231012", glidepath::UsbLibraryAge::kBefore2024},
      {"1.3.0+git20240701", glidepath::UsbLibraryAge::kRecent},
      {"1.3.0-git-2025-02-28", glidepath::UsbLibraryAge::kRecent},
      {"1.3.1", glidepath::UsbLibraryAge::kRecent},
      {"1.4.0", glidepath::UsbLibraryAge::kRecent},
      {"1.3.0-240-g1a2b3c4", glidepath::UsbLibraryAge::kUnknown},
      {"", glidepath::UsbLibraryAge::kUnknown},
      {"snapshot", glidepath::UsbLibraryAge::kUnknown},
  };
  for (const auto& c : cases) EXPECT_EQ(glidepath::AgeOfUsbLibrary(c.version), c.age) << c.version;
  // 1.3.0 cannot tell its version at run time: the one built against stands.
  EXPECT_EQ(glidepath::UsbLibraryVersion(), glidepath::BuiltUsbLibraryVersion());
  EXPECT_EQ(glidepath::UsbLibraryVersionText(),
            "libimobiledevice " + glidepath::BuiltUsbLibraryVersion());
}

// "Trust This Computer?" is shown until tapped; the opening never asks, the
// pairing asks until the answer comes, and the paired device then opens.
TEST_F(UsbPairingTest, PendingUntilTappedThenPairedAndOpened) {
  UsbSimulator sim({Phone("pending")});
  ASSERT_TRUE(sim.ready());
  EXPECT_EQ(Open(), std::make_pair(4, static_cast<int>(POD_STATUS_TRUST_PENDING)));
  EXPECT_EQ(PairRequests(sim), 0u);

  DevicePairing pairing(kPhone);
  EXPECT_EQ(pairing.Step(), PairingStep::kWaitingForTap);
  EXPECT_EQ(pairing.Step(), PairingStep::kWaitingForTap);
  sim.Tap(kPhone, true);
  EXPECT_EQ(pairing.Step(), PairingStep::kPaired);
  EXPECT_EQ(PairRequests(sim), 3u);
  EXPECT_EQ(Open(), std::make_pair(0, static_cast<int>(POD_STATUS_READY)));
  // Paired now: asking again does not ask the device.
  EXPECT_EQ(DevicePairing(kPhone).Step(), PairingStep::kPaired);
  EXPECT_EQ(PairRequests(sim), 3u);
}

TEST_F(UsbPairingTest, RefusedUntilPluggedInAgain) {
  UsbSimulator sim({Phone("pending")});
  ASSERT_TRUE(sim.ready());
  DevicePairing pairing(kPhone);
  EXPECT_EQ(pairing.Step(), PairingStep::kWaitingForTap);
  sim.Tap(kPhone, false);
  EXPECT_EQ(pairing.Step(), PairingStep::kRefused);
  EXPECT_EQ(pairing.Step(), PairingStep::kRefused);
  sim.Unplug(kPhone);
  EXPECT_EQ(pairing.Step(), PairingStep::kGone);
  sim.Plug(kPhone);
  EXPECT_EQ(pairing.Step(), PairingStep::kWaitingForTap);
}

TEST_F(UsbPairingTest, ALockedDeviceAsksOnceUnlocked) {
  UsbSimulator sim({Phone("locked")});
  ASSERT_TRUE(sim.ready());
  EXPECT_EQ(Open().second, POD_STATUS_TRUST_PENDING);
  DevicePairing pairing(kPhone);
  EXPECT_EQ(pairing.Step(), PairingStep::kPasscodeFirst);
  sim.Unlock(kPhone);
  EXPECT_EQ(pairing.Step(), PairingStep::kWaitingForTap);
  sim.Tap(kPhone, true);
  EXPECT_EQ(pairing.Step(), PairingStep::kPaired);
}

// Run says each new state once and ends with the answer; Interrupt ends it at
// once, between two asks or while the device leaves a request unanswered.
TEST_F(UsbPairingTest, RunReportsChangesAndStopsWhenInterrupted) {
  UsbSimulator sim({Phone("locked")});
  ASSERT_TRUE(sim.ready());
  std::vector<PairingStep> seen;
  DevicePairing pairing(kPhone);
  std::promise<PairingStep> ended;
  std::thread runner([&] {
    ended.set_value(pairing.Run(
        [&](PairingStep step) {
          seen.push_back(step);
          if (step == PairingStep::kPasscodeFirst) sim.Unlock(kPhone);
          if (step == PairingStep::kWaitingForTap) sim.Tap(kPhone, true);
        },
        std::chrono::milliseconds(20)));
  });
  std::future<PairingStep> result = ended.get_future();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  runner.join();
  EXPECT_EQ(result.get(), PairingStep::kPaired);
  EXPECT_EQ(seen, (std::vector<PairingStep>{PairingStep::kPasscodeFirst,
                                            PairingStep::kWaitingForTap, PairingStep::kPaired}));

  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> settings;
  };
  const Case cases[] = {{"between two asks", {}},
                        {"in a request left unanswered", {{"stall_request", "\"Pair\""}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UsbSimulator waiting({Phone("pending", c.settings)});
    ASSERT_TRUE(waiting.ready());
    DevicePairing asking(kPhone);
    std::promise<PairingStep> stopped;
    std::promise<void> first;
    std::thread worker([&] {
      stopped.set_value(asking.Run(
          [&](PairingStep step) {
            if (step == PairingStep::kWaitingForTap) first.set_value();
          },
          std::chrono::minutes(10)));
    });
    if (c.settings.empty()) {
      first.get_future().wait();
    } else {
      // Wait until the device sits on the request.
      ASSERT_TRUE(Eventually([&] { return !waiting.Log().empty(); }));
    }
    const auto asked = std::chrono::steady_clock::now();
    asking.Interrupt();
    std::future<PairingStep> outcome = stopped.get_future();
    ASSERT_EQ(outcome.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    worker.join();
    EXPECT_EQ(outcome.get(), PairingStep::kInterrupted);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(3));
    EXPECT_EQ(asking.Step(), PairingStep::kInterrupted);
  }
}

// The device refuses the TLS version of the lockdown session: the opening
// and the device tool say so and name the library.
TEST_F(UsbPairingTest, AFailedSecureSessionIsExplained) {
  UsbSimulator sim({Phone("trusted", {{"refuse_tls", "true"}})});
  ASSERT_TRUE(sim.ready());
  EXPECT_EQ(Open(), std::make_pair(1, static_cast<int>(POD_STATUS_SECURE_SESSION_FAILED)));
  EXPECT_EQ(DevicePairing(kPhone).Step(), PairingStep::kSecureSessionFailed);
  EXPECT_EQ(PairRequests(sim), 0u);

  device_test::ToolRun info = device_test::RunProgram(GLIDEPATH_DEVICE_TOOL, {"info", kPhone});
  EXPECT_EQ(info.status, 1);
  const std::string version = glidepath::BuiltUsbLibraryVersion();
  EXPECT_TRUE(Has(info.err, "TLS handshake did not succeed")) << info.err;
  EXPECT_TRUE(Has(info.err, "libimobiledevice " + version + ".")) << info.err;
  EXPECT_TRUE(Has(info.err, "(Debian 13, Ubuntu 24.10 or later)")) << info.err;
  EXPECT_TRUE(Has(info.err, "Devices with iOS 17.5 or later")) << info.err;
}

TEST_F(UsbPairingTest, WithoutUsbmuxdTheToolSaysHowToStartIt) {
  TempFolder nowhere;
  setenv("USBMUXD_SOCKET_ADDRESS", ("UNIX:" + (nowhere / "usbmuxd")).c_str(), 1);
  PodDeviceService* service = CreatePodDeviceService();
  plist_free(service->GetDeviceList(service));
  EXPECT_EQ(service->UsbmuxdAnswered(service), 0);
  FreePodDeviceService(service);
  EXPECT_FALSE(glidepath::UsbmuxdAnswers());

  const struct {
    std::vector<std::string> args;
    int status;
  } runs[] = {
      {{"list", "--device", media_.path()}, 0}, {{"info", kPhone}, 1}, {{"pair", kPhone}, 1}};
  for (const auto& run : runs) {
    device_test::ToolRun tool = device_test::RunProgram(GLIDEPATH_DEVICE_TOOL, run.args);
    EXPECT_EQ(tool.status, run.status) << run.args[0];
    for (const char* part :
         {"usbmuxd is not running", "sudo apt install usbmuxd", "sudo systemctl start usbmuxd"}) {
      EXPECT_TRUE(Has(tool.err, part)) << run.args[0] << ": " << tool.err;
    }
  }
  unsetenv("USBMUXD_SOCKET_ADDRESS");
}

// `pair` waits for the tap as the window does; a device that holds a valid
// pair record is never asked again.
TEST_F(UsbPairingTest, TheToolPairs) {
  const struct {
    const char* what;
    SimDevice device;
    int status;
    const char* says;
    uint64_t asked;
  } cases[] = {
      {"tapped Trust", Phone("pending", {{"tap_after", "2"}}), 0, "paired: ", 3},
      {"tapped Don't Trust", Phone("pending", {{"tap_after", "1"}, {"tap_answer", "\"dont\""}}), 1,
       "was told not to trust this computer", 2},
      {"paired before", Phone("trusted"), 0, "paired: ", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UsbSimulator sim({c.device});
    ASSERT_TRUE(sim.ready());
    device_test::ToolRun pair = device_test::RunProgram(GLIDEPATH_DEVICE_TOOL, {"pair", kPhone});
    EXPECT_EQ(pair.status, c.status) << pair.err;
    EXPECT_TRUE(Has(pair.out + pair.err, c.says)) << pair.out << pair.err;
    EXPECT_EQ(PairRequests(sim), c.asked);
    if (c.asked > 1) {
      EXPECT_TRUE(Has(pair.err, "waiting for " + std::string(kPhone))) << pair.err;
    }
    EXPECT_EQ(Open().first, c.status == 0 ? 0 : 4);
  }
  device_test::ToolRun folder =
      device_test::RunProgram(GLIDEPATH_DEVICE_TOOL, {"pair", media_.path()});
  EXPECT_EQ(folder.status, 1);
  EXPECT_TRUE(Has(folder.err, "need no pairing")) << folder.err;

  device_test::ToolRun version = device_test::RunProgram(GLIDEPATH_DEVICE_TOOL, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("glidepath-device ") + GLIDEPATH_VERSION +
                             "\nlibimobiledevice " + glidepath::BuiltUsbLibraryVersion() + "\n");
}

}  // namespace
