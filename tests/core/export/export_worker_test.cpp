// SPDX-License-Identifier: GPL-3.0-or-later
// The export's worker under the group that owns it: the owner's end, while
// the worker copies from a device that stopped answering or waits for an
// answer that does not come, ends it as Cancel does, before the owner has
// gone: nothing under a final name that did not arrive whole, no temporary
// left, the memory holding just what was exported.
#include "core/export/export_worker.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/category.h"
#include "core/domain/option_data.h"
#include "core/events.h"
#include "core/export/export_memory.h"
#include "core/thread/handshake.h"
#include "core/thread/report_target.h"
#include "core/thread/worker_group.h"
#include "device_fixture.h"
#include "support/test_support.h"
#include "usb_simulator.h"

namespace {

using device_test::TempFolder;

const char kPhone[] = "00008030-000A11CE00000019";
const char kDeviceKey[] = "test-phone";

// The window the worker reports its end to.
class Receiver : public wxEvtHandler {
 public:
  Receiver() {
    Bind(
        wxEVT_THREAD,
        [this](wxThreadEvent& event) { finished.push_back(event.GetPayload<ExportFinished>()); },
        kThreadEventExportComplete);
  }
  std::vector<ExportFinished> finished;
};

class ExportWorkerTest : public testing::Test {
 protected:
  ExportCatalogInfo Request(std::vector<ExportItemInfo> items) const {
    ExportCatalogInfo request;
    request.type = kCategoryMusic;
    request.folder = wxString::FromUTF8(out_ / "Export");
    request.items = std::move(items);
    return request;
  }

  ExportSettings Settings(int32_t rule = kCopyRuleAsk) const {
    ExportSettings settings;
    settings.copy_rule = rule;
    settings.memory = {out_ / "exported.sqlite", kDeviceKey, false};
    return settings;
  }

  // Starts the export in an owner of its own.
  std::unique_ptr<WorkerGroup> Start(PodDevice* device, const ExportCatalogInfo& request,
                                     const ExportSettings& settings, HandshakeToken token) {
    auto owner = std::make_unique<WorkerGroup>("test export");
    auto worker = std::make_shared<DoExportDeviceFile>(request, device, settings, std::move(token),
                                                       target_.link());
    EXPECT_TRUE(owner->Start([worker](const StopToken& stop) { worker->Entry(stop); }));
    return owner;
  }

  // Whether the memory holds the item as exported.
  bool Remembered(const ExportItemInfo& item) const {
    ExportMemory memory(out_ / "exported.sqlite");
    return memory.Load(kDeviceKey) && memory.Find(item) != nullptr;
  }

  const ExportSummary& Summary() {
    wxAppConsole::GetInstance()->ProcessPendingEvents();
    EXPECT_EQ(window_.finished.size(), 1u);
    static const ExportSummary kNone;
    return window_.finished.empty() ? kNone : window_.finished.back().summary;
  }

  TempFolder phone_, out_;
  Receiver window_;
  ReportTarget target_{&window_};
};

TEST_F(ExportWorkerTest, ItsOwnersEndBreaksOffACopyFromADeviceThatStoppedAnswering) {
  phone_.Write("Music/a.mp3", "song a");
  phone_.Write("Music/big/b.mp3", std::string(3u << 20, 'b'));
  phone_.Write("Music/c.mp3", "song c");
  // The big file's read past 1 MB is never answered, as a device that hangs.
  device_test::UsbSimulator sim(
      {{kPhone,
        phone_.path(),
        "trusted",
        {{"stall_read_after", "1000000"}, {"fault_match", "\"Music/big\""}}}});
  ASSERT_TRUE(sim.ready());
  TempFolder work;
  device_test::FolderDevice usb(kPhone, "usb");
  ASSERT_EQ(usb->Init(usb.get(), work.path().c_str()), 0);
  const std::vector<ExportItemInfo> items = {
      {"Music/a.mp3", "", "A"}, {"Music/big/b.mp3", "", "B"}, {"Music/c.mp3", "", "C"}};
  std::unique_ptr<WorkerGroup> owner = Start(usb.get(), Request(items), Settings(), {});
  ASSERT_TRUE(glidepath_test::WaitFor([&sim] {
    const std::vector<std::string> log = sim.Log();
    return std::any_of(log.begin(), log.end(),
                       [](const std::string& line) { return line.rfind("stall", 0) == 0; });
  }));
  // The stop alone cannot end a read the device never answers; the owner
  // breaks it off by shutting the connection down, and returns once the
  // worker has ended.
  owner.reset();

  const ExportSummary& summary = Summary();
  EXPECT_EQ(summary.end, ExportEnd::kStopped);
  EXPECT_EQ(summary.exported, 1);
  EXPECT_EQ(summary.not_tried, 1);
  EXPECT_EQ(out_.List("Export"), std::vector<std::string>{"A.mp3"});
  EXPECT_TRUE(Remembered(items[0]));
  EXPECT_FALSE(Remembered(items[1]));
  EXPECT_TRUE(sim.WriteAttempts().empty());
}

TEST_F(ExportWorkerTest, ItsOwnersEndEndsAWaitForAQuestionNobodyAnswers) {
  phone_.Write("Music/a.mp3", "new a");
  out_.Write("Export/A.mp3", "old a");
  device_test::FolderDevice device(phone_.path());
  // A window that is there but never gets to answer.
  auto handshake = std::make_shared<Handshake>();
  wxEvtHandler silent;
  HandshakeAttachment attachment(handshake, &silent);
  const std::vector<ExportItemInfo> items = {{"Music/a.mp3", "", "A"}};
  std::unique_ptr<WorkerGroup> owner =
      Start(device.get(), Request(items), Settings(), handshake->Token());
  ASSERT_TRUE(glidepath_test::WaitFor([&] { return handshake->waiting() == 1; }));
  owner.reset();

  const ExportSummary& summary = Summary();
  EXPECT_EQ(summary.end, ExportEnd::kStopped);
  EXPECT_EQ(summary.exported, 0);
  EXPECT_EQ(out_.List("Export"), std::vector<std::string>{"A.mp3"});
  EXPECT_EQ(out_.Read("Export/A.mp3"), "old a");
  EXPECT_FALSE(Remembered(items[0]));
  EXPECT_EQ(handshake->waiting(), 0);
}

}  // namespace
