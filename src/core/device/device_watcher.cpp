// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/device/device_watcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>

#include <glidepath/device_events.h>
#include <wx/event.h>

#include "core/device/device_use.h"
#include "core/events.h"

namespace {

using Clock = std::chrono::steady_clock;

// Watches USB notices, the mount table and the desktop's mount folder, and queues an event when
// the devices on offer differ from a baseline. Callbacks from other threads set a flag under
// mutex_ and wake the worker through an eventfd; Run collects the flags, and each change moves a
// deadline back. At the deadline it compares a fresh Take with the baseline, or puts that off
// while a device is in use. Start sets up the descriptors and the baseline before the worker runs,
// and the destructor joins the worker before closing them.
class UsbmuxdEventSource : public UsbEventSource {
 public:
  bool Start(std::function<void()> changed) override {
    return events_.Subscribe(std::move(changed));
  }
  void Stop() override { events_.Unsubscribe(); }
  std::vector<std::string> Attached() override { return glidepath::AttachedUsbDevices(); }

 private:
  glidepath::UsbDeviceEvents events_;
};

// With 1200 microseconds left, 1200 + 999 = 2199 is cut to 2 ms. A moment already past gives 0, so
// poll returns at once.
int MillisecondsUntil(Clock::time_point when, Clock::time_point now) {
  if (when <= now) return 0;
  // Rounded up, so that the wait never ends just short of `when`.
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                              when - now + std::chrono::microseconds(999))
                              .count());
}

// Needs a non-blocking descriptor: the loop ends when read fails because nothing is left.
void Drain(int fd) {
  char buffer[4096];
  while (read(fd, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

std::unique_ptr<UsbEventSource> NewUsbmuxdEventSource() {
  return std::make_unique<UsbmuxdEventSource>();
}

DeviceWatchSources DeviceWatchSources::System() {
  DeviceWatchSources sources;
  sources.usb = NewUsbmuxdEventSource();
  // A value that is unset or not an absolute path leaves desktop_mounts empty, which turns off
  // both the folder watch and the rescan.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
    sources.desktop_mounts = std::string(runtime) + "/gvfs";
  }
  return sources;
}

DeviceWatcher::DeviceWatcher(DeviceWatchSources sources, DeviceWatchTiming timing, DeviceUse& use,
                             ReportLink report)
    : sources_(std::move(sources)), timing_(timing), use_(use), report_(std::move(report)) {}

DeviceWatcher::~DeviceWatcher() {
  // The sources first, so that nothing wakes a thread that is going.
  if (sources_.usb) sources_.usb->Stop();
  // Once this returns the listener is no longer called, so it cannot write to wake_fd_ after the
  // close below.
  if (idle_listener_ >= 0) use_.RemoveIdleListener(idle_listener_);
  worker_.RequestStop();
  worker_.Join();
  if (inotify_fd_ >= 0) close(inotify_fd_);
  if (wake_fd_ >= 0) close(wake_fd_);
}

bool DeviceWatcher::Start() {
  if (started_) return false;
  started_ = true;
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd_ < 0) return false;
  // Failure here does not end Start: poll skips a negative descriptor, and the other sources still
  // work.
  inotify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_fd_ >= 0) {
    // A plain file standing in for the kernel's table says it changed here.
    inotify_add_watch(inotify_fd_, sources_.mount_table.c_str(), IN_MODIFY | IN_CLOSE_WRITE);
  }
  WatchFolders();
  idle_listener_ = use_.AddIdleListener([this] {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      idle_ = true;
    }
    Wake();
  });
  if (sources_.usb) {
    // Subscribed before the baseline is taken, so that a device arriving in between is not missed:
    // its notice leads to a look.
    sources_.usb->Start([this] {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        changed_ = true;
      }
      Wake();
    });
  }
  // What is on offer when Start returns is what the first report is measured
  // against.
  return worker_.Start([this, baseline = Take(), desktop = DesktopNames()](const StopToken& stop) {
    Run(stop, baseline, desktop);
  });
}

void DeviceWatcher::Rebase() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    rebase_ = true;
  }
  Wake();
}

void DeviceWatcher::Retry() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    retry_ = true;
  }
  Wake();
}

int DeviceWatcher::reports() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reports_;
}

int DeviceWatcher::looks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return looks_;
}

void DeviceWatcher::Wake() {
  if (wake_fd_ < 0) return;
  const uint64_t one = 1;
  // A full counter already wakes the thread.
  [[maybe_unused]] ssize_t written = write(wake_fd_, &one, sizeof one);
}

bool DeviceWatcher::WatchFolders() {
  if (inotify_fd_ < 0 || sources_.desktop_mounts.empty()) return false;
  if (desktop_watch_ < 0) {
    desktop_watch_ = inotify_add_watch(
        inotify_fd_, sources_.desktop_mounts.c_str(),
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR);
  }
  return desktop_watch_ >= 0;
}

std::vector<std::string> DeviceWatcher::DesktopNames() const {
  std::vector<std::string> names;
  if (sources_.desktop_mounts.empty()) return names;
  // A missing folder gives an empty list, while an existing empty one gives "." and "..", so its
  // appearance counts as a change too.
  if (DIR* dir = opendir(sources_.desktop_mounts.c_str())) {
    while (struct dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

DeviceWatcher::Offer DeviceWatcher::Take() const {
  Offer offer;
  if (sources_.usb) offer.usb = sources_.usb->Attached();
  std::sort(offer.usb.begin(), offer.usb.end());
  // unique drops equal neighbours only, hence the sort before it: b, a, b becomes a, b. Sorted
  // lists also let Offers be compared whatever order the devices came in.
  offer.usb.erase(std::unique(offer.usb.begin(), offer.usb.end()), offer.usb.end());
  const std::set<std::string> usb(offer.usb.begin(), offer.usb.end());
  // A desktop mount of a USB device adds nothing: the device is listed once, as USB.
  for (const std::string& folder : glidepath::MountedDevices(sources_.mount_table)) {
    if (usb.count(glidepath::MountedDeviceUdid(folder)) == 0) offer.mounts.push_back(folder);
  }
  std::sort(offer.mounts.begin(), offer.mounts.end());
  return offer;
}

void DeviceWatcher::Run(const StopToken& stop, Offer baseline, std::vector<std::string> desktop) {
  // Without this a stop could go unnoticed, as poll may be waiting with no timeout.
  StopCallback wake(stop, [this] { Wake(); });
  const int mounts_fd = open(sources_.mount_table.c_str(), O_RDONLY | O_CLOEXEC);
  const bool rescanning = timing_.rescan.count() > 0 && !sources_.desktop_mounts.empty();
  Clock::time_point next_rescan = Clock::now() + timing_.rescan;
  // When the next change is to be looked at; Clock::time_point::max() when none is pending.
  Clock::time_point due = Clock::time_point::max();
  bool force = false;
  bool waiting_for_idle = false;

  for (;;) {
    bool changed, rebase, retry, idle;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop.stop_requested()) break;
      // Each flag is taken and cleared in one step under the lock; one set later stays for the
      // next turn, and its Wake ends the poll.
      changed = std::exchange(changed_, false);
      rebase = std::exchange(rebase_, false);
      retry = std::exchange(retry_, false);
      idle = std::exchange(idle_, false);
    }
    Clock::time_point now = Clock::now();
    // A detection that begins also settles an earlier Retry, so `force` is dropped. A deadline
    // still pending then finds no difference and reports nothing.
    if (rebase) {
      baseline = Take();
      force = false;
    }
    if (retry) force = true;
    // With a settle time of 1000 ms, changes at 0 and 600 ms lead to one look at 1600 ms.
    if (changed || retry) due = now + timing_.settle;
    if (idle && waiting_for_idle) {
      // Right after the export (or whatever used the device) ended.
      waiting_for_idle = false;
      due = now;
    }
    if (now >= due) {
      due = Clock::time_point::max();
      bool report = false;
      // The baseline and `force` stay untouched here, so the change is still found at the look
      // after the last lease is returned.
      if (use_.busy()) {
        waiting_for_idle = true;
      } else {
        Offer current = Take();
        report = force || !(current == baseline);
        baseline = std::move(current);
        force = false;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        reports_ += report ? 1 : 0;
        ++looks_;
      }
      if (report) report_.Queue(new wxThreadEvent(wxEVT_THREAD, kThreadEventDevicesChanged));
    }
    if (rescanning && now >= next_rescan) {
      next_rescan = now + timing_.rescan;
      WatchFolders();
      std::vector<std::string> names = DesktopNames();
      // A new name only schedules a look; Take then decides whether a device's mount came or went.
      if (names != desktop) {
        desktop = std::move(names);
        due = now + timing_.settle;
      }
    }

    int timeout = -1;
    if (due != Clock::time_point::max()) timeout = MillisecondsUntil(due, now);
    if (rescanning) {
      const int rescan = MillisecondsUntil(next_rescan, now);
      timeout = timeout < 0 ? rescan : std::min(timeout, rescan);
    }
    // The mount table is polled for POLLPRI and POLLERR, not POLLIN: it is always readable, so
    // POLLIN would turn the loop into a busy one.
    pollfd fds[3] = {
        {wake_fd_, POLLIN, 0}, {mounts_fd, POLLPRI | POLLERR, 0}, {inotify_fd_, POLLIN, 0}};
    // A timeout and an interrupted call both go back to the top, where the deadlines are checked
    // against a new clock reading.
    if (poll(fds, 3, timeout) <= 0) continue;
    // Emptied before the next turn reads the flags; the other way round, a wake that came in
    // between would be swallowed.
    if (fds[0].revents & POLLIN) Drain(wake_fd_);
    bool signalled = (fds[1].revents & (POLLPRI | POLLERR)) != 0;
    if (fds[2].revents & POLLIN) {
      alignas(inotify_event) char buffer[4096];
      ssize_t got;
      while ((got = read(inotify_fd_, buffer, sizeof buffer)) > 0) {
        // One read can return several events of different sizes: each is a fixed header followed
        // by `len` bytes of name, and `at` steps over both.
        for (ssize_t at = 0; at < got;) {
          const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
          // The desktop's folder went (its mount ended): watched again once back.
          if (event->wd == desktop_watch_ && (event->mask & IN_IGNORED)) desktop_watch_ = -1;
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
      }
      signalled = true;
    }
    // The clock is read again because poll may have slept long since `now` was taken.
    if (signalled) due = Clock::now() + timing_.settle;
  }
  if (mounts_fd >= 0) close(mounts_fd);
}
