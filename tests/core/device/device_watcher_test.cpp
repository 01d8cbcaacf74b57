// SPDX-License-Identifier: GPL-3.0-or-later
// The watcher of plugged devices without windows: a fake USB source, a mount
// table of the test's own and a temporary folder standing in for the
// desktop's mounts.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/device/device_use.h"
#include "core/device/device_watcher.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using glidepath_test::WaitFor;

// What the test plugs; the watcher hears of it as it would of usbmuxd.
struct FakeUsb {
  std::mutex mutex;
  std::vector<std::string> attached;
  std::function<void()> changed;

  void Notify() {
    std::function<void()> call;
    {
      std::lock_guard<std::mutex> lock(mutex);
      call = changed;
    }
    if (call) call();
  }
  void Plug(const std::string& udid) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      attached.push_back(udid);
    }
    Notify();
  }
  void Unplug(const std::string& udid) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      attached.erase(std::remove(attached.begin(), attached.end(), udid), attached.end());
    }
    Notify();
  }
};

class FakeUsbSource : public UsbEventSource {
 public:
  explicit FakeUsbSource(std::shared_ptr<FakeUsb> usb) : usb_(std::move(usb)) {}
  bool Start(std::function<void()> changed) override {
    std::lock_guard<std::mutex> lock(usb_->mutex);
    usb_->changed = std::move(changed);
    return true;
  }
  void Stop() override {
    std::lock_guard<std::mutex> lock(usb_->mutex);
    usb_->changed = nullptr;
  }
  std::vector<std::string> Attached() override {
    std::lock_guard<std::mutex> lock(usb_->mutex);
    return usb_->attached;
  }

 private:
  std::shared_ptr<FakeUsb> usb_;
};

class DeviceWatcherTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(glidepath_test::MakeTempFolder().utf8_string());
    fs::create_directories(root_ / "gvfs");
    table_lines_ = "sysfs /sys sysfs rw 0 0\ngvfsd-fuse " + (root_ / "gvfs").string() +
                   " fuse.gvfsd-fuse rw,nosuid,nodev 0 0\n";
    WriteTable();
    // inotify alone must do here.
    Watch(root_ / "gvfs", std::chrono::milliseconds(0));
  }

  void Watch(const fs::path& desktop, std::chrono::milliseconds rescan) {
    watcher_.reset();
    DeviceWatchSources sources;
    sources.usb = std::make_unique<FakeUsbSource>(usb_);
    sources.mount_table = (root_ / "mounts").string();
    sources.desktop_mounts = desktop.string();
    DeviceWatchTiming timing;
    // Long enough that each step's changes land within one quiet time.
    timing.settle = std::chrono::milliseconds(200);
    timing.rescan = rescan;
    watcher_ = std::make_unique<DeviceWatcher>(std::move(sources), timing, use_, ReportLink());
    ASSERT_TRUE(watcher_->Start());
  }

  void WriteTable() { std::ofstream(root_ / "mounts", std::ios::trunc) << table_lines_; }
  void Mount(const std::string& line) {
    table_lines_ += line + "\n";
    WriteTable();
  }
  void MakeMediaArea(const fs::path& folder) { fs::create_directories(folder / "iTunes_Control"); }

  // Runs `step` and waits until the watcher has looked at what it changed;
  // true when that was reported.
  bool Reported(const std::function<void()>& step) {
    const int looks = watcher_->looks();
    const int reports = watcher_->reports();
    step();
    EXPECT_TRUE(WaitFor([&] { return watcher_->looks() > looks; })) << "the watcher never looked";
    return watcher_->reports() > reports;
  }

  fs::path root_;
  std::string table_lines_;
  std::shared_ptr<FakeUsb> usb_ = std::make_shared<FakeUsb>();
  DeviceUse use_;
  std::unique_ptr<DeviceWatcher> watcher_;
};

TEST_F(DeviceWatcherTest, ReportsEachSettledChangeOfTheDevicesOnOffer) {
  const fs::path gvfs = root_ / "gvfs";
  const struct {
    const char* what;
    std::function<void()> step;
    bool reported;
  } steps[] = {
      {"a USB device plugged in", [&] { usb_->Plug("UDID-A"); }, true},
      {"the same device noticed again", [&] { usb_->Notify(); }, false},
      {"a mount that holds no device", [&] { Mount("tmpfs /mnt/scratch tmpfs rw 0 0"); }, false},
      {"the desktop mounting the USB device", [&] { MakeMediaArea(gvfs / "afc:host=UDID-A"); },
       false},
      {"the desktop mounting another device", [&] { MakeMediaArea(gvfs / "afc:host=UDID-B"); },
       true},
      {"the desktop mounting a share", [&] { fs::create_directory(gvfs / "smb-share:server=nas"); },
       false},
      {"an ifuse mount",
       [&] {
         MakeMediaArea(root_ / "phone");
         Mount("ifuse " + (root_ / "phone").string() + " fuse.ifuse rw 0 0");
       },
       true},
      {"a USB stick that holds no player",
       [&] {
         fs::create_directories(root_ / "stick" / "Music");
         Mount("/dev/sdb1 " + (root_ / "stick").string() + " vfat rw 0 0");
       },
       false},
      {"an iPod in disk mode",
       [&] {
         fs::create_directories(root_ / "ipod" / "IPOD_CONTROL" / "ITUNES");
         std::ofstream(root_ / "ipod" / "IPOD_CONTROL" / "ITUNES" / "ITUNESDB") << "mhbd";
         Mount("/dev/sdc1 " + (root_ / "ipod").string() + " vfat rw 0 0");
       },
       true},
      // Its desktop mount, hidden while it was on USB, now stands for it.
      {"the USB device unplugged", [&] { usb_->Unplug("UDID-A"); }, true},
      {"the desktop's mount going", [&] { fs::remove_all(gvfs / "afc:host=UDID-B"); }, true},
      {"a plug and an unplug at once",
       [&] {
         usb_->Plug("UDID-C");
         usb_->Unplug("UDID-C");
       },
       false},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(Reported(s.step), s.reported);
  }
}

TEST_F(DeviceWatcherTest, WhileADeviceIsInUseTheReportWaitsUntilItIsFree) {
  auto lease = std::make_unique<DeviceUseLease>(use_);
  EXPECT_FALSE(Reported([&] { usb_->Plug("UDID-A"); }));
  lease.reset();
  EXPECT_TRUE(WaitFor([&] { return watcher_->reports() == 1; }));
}

TEST_F(DeviceWatcherTest, ADetectionBeginningMeanwhileTakesTheChangeWithIt) {
  EXPECT_FALSE(Reported([&] {
    usb_->Plug("UDID-A");
    watcher_->Rebase();
  }));
  // A pane that could not detect asks again, and is told again.
  EXPECT_TRUE(Reported([&] { watcher_->Retry(); }));
}

// The desktop's mount folder may come after the program, and a FUSE folder
// need not tell inotify what its own file system made: the listing is
// compared now and then too.
TEST_F(DeviceWatcherTest, ADesktopFolderThatComesLaterIsWatchedToo) {
  const fs::path late = root_ / "run/gvfs";
  Mount("gvfsd-fuse " + late.string() + " fuse.gvfsd-fuse rw 0 0");
  Watch(late, std::chrono::milliseconds(50));
  EXPECT_TRUE(Reported([&] { MakeMediaArea(late / "afc:host=UDID-D"); }));
}

}  // namespace
