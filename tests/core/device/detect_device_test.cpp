// SPDX-License-Identifier: GPL-3.0-or-later
// The detection worker without windows: it fills the shared device records
// and reports to the handler it was given, or to nobody once that is gone.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/event.h>

#include "core/app_data.h"
#include "core/device/do_detect_device.h"
#include "core/device/fake_device_service.h"
#include "core/events.h"
#include "core/export/export_worker.h"
#include "core/thread/handshake.h"
#include "core/thread/report_target.h"
#include "core/thread/worker_group.h"
#include "support/test_support.h"

namespace {

using glidepath_test::FakeDeviceEntry;
using glidepath_test::ScopedFakeDeviceService;

// Runs the worker's body on the test's own thread.
class InlineDetection : public DoDetectDevice {
 public:
  using DoDetectDevice::DoDetectDevice;
  void RunHere() { Entry(StopToken()); }
};

class Receiver : public wxEvtHandler {
 public:
  Receiver() {
    Bind(
        wxEVT_THREAD,
        [this](wxThreadEvent& event) {
          report = event.GetString();
          usbmuxd_silent = (event.GetInt() & kUsbmuxdSilent) != 0;
        },
        kThreadEventDetectDeviceCompleted);
  }
  std::optional<wxString> report;
  bool usbmuxd_silent = false;
};

class DetectDeviceTest : public testing::Test {
 protected:
  void SetUp() override { glidepath_test::UseTemporaryDocuments(); }

  static FakeDeviceEntry Device(const char* value, const char* name, int init_result = 0) {
    FakeDeviceEntry entry{value};
    entry.name = name;
    entry.init_result = init_result;
    return entry;
  }
};

TEST_F(DetectDeviceTest, FillsTheRecordsAndReportsTheFirstFailureToItsWindow) {
  ScopedFakeDeviceService service({Device("a", "Alpha", 4), Device("b", "Bravo")});
  Receiver window;
  ReportTarget target(&window);
  InlineDetection(target.link()).RunHere();
  wxAppConsole::GetInstance()->ProcessPendingEvents();

  ASSERT_TRUE(window.report.has_value());
  EXPECT_EQ(*window.report, "Device is protected by passcode,unlock it first.");
  const DeviceContextList& list = AppData::current_device_list_;
  ASSERT_EQ(list.count, 2);
  EXPECT_FALSE(list.items[0].connected);
  EXPECT_TRUE(list.items[1].connected);
  EXPECT_EQ(list.items[1].name, "Bravo");
  EXPECT_NE(list.items[1].music_list, nullptr);
  EXPECT_EQ(list.items[1].movie_list, nullptr);
}

TEST_F(DetectDeviceTest, ADeviceThatDoesNotTrustThisComputerSaysSoApartFromAPasscodeLock) {
  struct Case {
    int status;
    const char* report;
  };
  const Case cases[] = {
      {POD_STATUS_PASSCODE, "Device is protected by passcode,unlock it first."},
      // Left for the pairing to say, which the window starts afterwards.
      {POD_STATUS_TRUST_PENDING, ""},
      {POD_STATUS_TRUST_DENIED,
       "The device was told not to trust this computer: unplug it, plug it in again, unlock it, "
       "tap Trust, then click Refresh."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    FakeDeviceEntry refusing = Device("a", "Alpha", 4);
    refusing.status = c.status;
    ScopedFakeDeviceService service({refusing, Device("b", "Bravo")});
    Receiver window;
    ReportTarget target(&window);
    InlineDetection(target.link()).RunHere();
    wxAppConsole::GetInstance()->ProcessPendingEvents();

    ASSERT_TRUE(window.report.has_value());
    EXPECT_EQ(*window.report, c.report);
    EXPECT_FALSE(window.usbmuxd_silent);
    const DeviceContextList& list = AppData::current_device_list_;
    ASSERT_EQ(list.count, 2);
    EXPECT_FALSE(list.items[0].connected);
    EXPECT_EQ(list.items[0].status, c.status);
    // A device waiting for trust is named as it names itself.
    EXPECT_EQ(IsWaitingForTrust(list.items[0]), c.status == POD_STATUS_TRUST_PENDING);
    EXPECT_EQ(list.items[0].name, c.status == POD_STATUS_TRUST_PENDING ? "Alpha" : "");
    EXPECT_TRUE(list.items[1].connected);
  }
}

// usbmuxd not answering is reported beside the devices that were found.
TEST_F(DetectDeviceTest, SaysWhenUsbmuxdDidNotAnswer) {
  for (bool answers : {true, false}) {
    ScopedFakeDeviceService service({Device("b", "Bravo")});
    service.fake().usbmuxd_answers = answers;
    Receiver window;
    ReportTarget target(&window);
    InlineDetection(target.link()).RunHere();
    wxAppConsole::GetInstance()->ProcessPendingEvents();
    ASSERT_TRUE(window.report.has_value());
    EXPECT_EQ(window.usbmuxd_silent, !answers);
    EXPECT_EQ(AppData::current_device_list_.count, 1);
  }
}

TEST_F(DetectDeviceTest, AWindowThatWentBeforeTheEndGetsNoReport) {
  ScopedFakeDeviceService service({Device("b", "Bravo")});
  auto window = std::make_unique<Receiver>();
  auto target = std::make_unique<ReportTarget>(window.get());
  InlineDetection worker(target->link());
  target.reset();
  window.reset();
  worker.RunHere();
  wxAppConsole::GetInstance()->ProcessPendingEvents();
  // The records are filled all the same, for the next window to list.
  EXPECT_EQ(AppData::current_device_list_.count, 1);
  EXPECT_TRUE(AppData::current_device_list_.items[0].connected);
}

// A device call that stays inside until the test lets it out, noting how
// many devices had been freed by then.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool open = false;
  int freed_when_left = -1;
  glidepath_test::FakeDeviceService* service = nullptr;

  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      open = true;
    }
    changed.notify_all();
  }

  static Gate* current;
  static int Hold(PodDevice*, const char*, const char*, PodProgressCallback) {
    Gate& gate = *current;
    std::unique_lock<std::mutex> lock(gate.mutex);
    gate.entered = true;
    gate.changed.notify_all();
    gate.changed.wait(lock, [&] { return gate.open; });
    gate.freed_when_left = gate.service->freed;
    return kPodExportBroken;
  }
};
Gate* Gate::current = nullptr;

struct GateOpener {
  Gate* gate;
  ~GateOpener() { gate->Open(); }
};

// A Refresh right after Cancel: the export worker is still inside a copy from
// the device, so the detection waits, off the window thread, until it has
// left before freeing that device, and then goes on by itself.
TEST_F(DetectDeviceTest, DetectionAfterACancelledExportWaitsUntilTheExportLeftTheDevice) {
  ScopedFakeDeviceService service({Device("a", "Alpha")});
  Receiver window;
  ReportTarget target(&window);
  InlineDetection(target.link()).RunHere();
  ASSERT_EQ(AppData::current_device_list_.count, 1);
  PodDevice* device = AppData::current_device_list_.items[0].device->table();

  Gate gate;
  gate.service = &service.fake();
  Gate::current = &gate;
  device->ExportFile = device->ExportFileExclusive = Gate::Hold;
  ExportCatalogInfo request;
  request.type = 1;
  request.folder = glidepath_test::MakeTempFolder();
  request.items = {{"/iTunes_Control/Music/F00/a.mp3", "", "a"},
                   {"/iTunes_Control/Music/F00/b.mp3", "", "b"}};
  auto handshake = std::make_shared<Handshake>();
  WorkerGroup exports("test export");
  // Whatever happens below, the gate opens before the export is waited for.
  GateOpener opener{&gate};
  auto exporter = std::make_shared<DoExportDeviceFile>(request, device, ExportSettings(),
                                                       handshake->Token(), ReportLink());
  ASSERT_TRUE(exports.Start([exporter](const StopToken& stop) { exporter->Entry(stop); }));
  exporter.reset();
  {
    std::unique_lock<std::mutex> lock(gate.mutex);
    ASSERT_TRUE(
        gate.changed.wait_for(lock, std::chrono::seconds(20), [&] { return gate.entered; }));
  }
  handshake->NewGeneration();  // Cancel

  const int freed_before = service.fake().freed;
  InlineDetection detection(target.link());
  std::thread refresh([&] { detection.RunHere(); });
  EXPECT_TRUE(glidepath_test::WaitFor([] { return AppData::device_use_.waiting() == 1; }))
      << "the detection does not wait for the export";
  EXPECT_EQ(service.fake().freed, freed_before);
  gate.Open();
  refresh.join();
  ASSERT_TRUE(exports.Join());

  EXPECT_EQ(gate.freed_when_left, freed_before);
  EXPECT_EQ(service.fake().freed, freed_before + 1);
  EXPECT_FALSE(AppData::device_use_.busy());
  EXPECT_EQ(AppData::current_device_list_.count, 1);
  EXPECT_TRUE(AppData::current_device_list_.items[0].connected);
}

// The pane's end while a device does not answer its opening: the owner breaks
// the opening off, and the detection ends without opening the devices after
// it and without a report.
TEST_F(DetectDeviceTest, ItsOwnersEndEndsADetectionStuckOpeningADevice) {
  FakeDeviceEntry stuck = Device("b", "Bravo");
  stuck.hangs = true;
  ScopedFakeDeviceService service({Device("a", "Alpha"), stuck, Device("c", "Charlie")});
  Receiver window;
  ReportTarget target(&window);
  auto owner = std::make_unique<WorkerGroup>("test detection");
  ASSERT_TRUE(owner->Start(
      [link = target.link()](const StopToken& stop) { DoDetectDevice(link).Entry(stop); }));
  ASSERT_TRUE(glidepath_test::WaitFor([&] { return service.fake().hanging == 1; }));
  owner.reset();

  EXPECT_EQ(service.fake().interrupts, 1);
  EXPECT_EQ(service.fake().hanging, 0);
  wxAppConsole::GetInstance()->ProcessPendingEvents();
  EXPECT_FALSE(window.report.has_value());
  EXPECT_EQ(service.fake().created, (std::vector<std::string>{"a", "b"}));
  const DeviceContextList& list = AppData::current_device_list_;
  ASSERT_EQ(list.count, 2);
  EXPECT_TRUE(list.items[0].connected);
  EXPECT_FALSE(list.items[1].connected);
}

}  // namespace
