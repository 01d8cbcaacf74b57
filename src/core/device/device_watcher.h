// SPDX-License-Identifier: GPL-3.0-or-later
// Plug and go: starts nothing itself, but tells the navigation pane when the
// devices on offer changed (a USB device plugged in or out, an AFC mount
// appearing or going), once things have settled and no worker is using a
// device.
#ifndef GLIDEPATH_CORE_DEVICE_DEVICE_WATCHER_H
#define GLIDEPATH_CORE_DEVICE_DEVICE_WATCHER_H

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/thread/report_target.h"
#include "core/thread/worker_group.h"

class DeviceUse;

/// Where the watcher hears of USB devices. The program's own is usbmuxd's
/// through libimobiledevice; tests give a fake.
class UsbEventSource {
 public:
  virtual ~UsbEventSource() = default;
  /// `changed` may be called on any thread, until Stop returns.
  virtual bool Start(std::function<void()> changed) = 0;
  virtual void Stop() = 0;
  /// The devices attached now.
  virtual std::vector<std::string> Attached() = 0;
};

/// usbmuxd's notices, through the device library.
std::unique_ptr<UsbEventSource> NewUsbmuxdEventSource();

/// What the watcher watches.
struct DeviceWatchSources {
  /// Null: no USB notices.
  std::unique_ptr<UsbEventSource> usb;
  /// Signals a change of its mounts to poll() (the kernel's table does); a
  /// plain file is watched for being rewritten instead.
  std::string mount_table = "/proc/self/mounts";
  /// The folder in which the desktop's virtual file system shows its mounts
  /// (itself a mount that stays); empty: none.
  std::string desktop_mounts;

  /// The program's own: usbmuxd, /proc/self/mounts and $XDG_RUNTIME_DIR/gvfs.
  static DeviceWatchSources System();
};

struct DeviceWatchTiming {
  /// Quiet wanted after the last change before it is reported.
  std::chrono::milliseconds settle{1000};
  /// The desktop's mount folder is a FUSE file system, which may not tell
  /// inotify of folders it makes itself: its listing is also compared this
  /// often (only the names, which costs the desktop nothing).
  std::chrono::milliseconds rescan{2000};
};

/// Runs a worker of its own from Start to its destruction. When the devices
/// on offer (USB identifiers, mounted media areas other than those of the
/// USB devices) differ from those when the last detection began, it queues
/// one kThreadEventDevicesChanged to the pane, a settle time after the last
/// change and never while a worker uses a device (then as soon as none
/// does). Changes of mounts that hold no device's media area are ignored.
class DeviceWatcher {
 public:
  DeviceWatcher(DeviceWatchSources sources, DeviceWatchTiming timing, DeviceUse& use,
                ReportLink report);
  ~DeviceWatcher();
  DeviceWatcher(const DeviceWatcher&) = delete;
  DeviceWatcher& operator=(const DeviceWatcher&) = delete;

  bool Start();
  /// A detection begins now: the devices on offer now are the ones it finds.
  void Rebase();
  /// The pane could not detect when told (it was busy): tell it again once
  /// things have settled and no worker uses a device.
  void Retry();

  // Observers, for tests: reports queued so far, and how often a settled
  // change was looked at (whether it was reported or not, or put off while
  // a device was in use).
  int reports() const;
  int looks() const;

 private:
  struct Offer {
    std::vector<std::string> usb;
    std::vector<std::string> mounts;
    bool operator==(const Offer& other) const { return usb == other.usb && mounts == other.mounts; }
  };

  void Run(const StopToken& stop, Offer baseline, std::vector<std::string> desktop);
  Offer Take() const;
  std::vector<std::string> DesktopNames() const;
  void Wake();
  /// (Re)watches the desktop folder and the mount table's file; false when
  /// the desktop folder is not there yet.
  bool WatchFolders();

  DeviceWatchSources sources_;
  DeviceWatchTiming timing_;
  DeviceUse& use_;
  ReportLink report_;
  int idle_listener_ = -1;

  int wake_fd_ = -1;
  int inotify_fd_ = -1;
  int desktop_watch_ = -1;

  mutable std::mutex mutex_;
  bool changed_ = false;
  bool rebase_ = false;
  bool retry_ = false;
  bool idle_ = false;
  int reports_ = 0;
  int looks_ = 0;
  bool started_ = false;
  WorkerGroup worker_{"device watcher"};
};

#endif
