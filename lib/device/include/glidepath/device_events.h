// SPDX-License-Identifier: GPL-3.0-or-later
// What a watcher of device changes needs from the library: the devices that
// usbmuxd reports and its notices of them coming and going, and the devices
// mounted as folders.
#ifndef GLIDEPATH_DEVICE_EVENTS_H
#define GLIDEPATH_DEVICE_EVENTS_H

#include <functional>
#include <string>
#include <vector>

namespace glidepath {

/// The identifiers of the devices attached over USB, each once.
std::vector<std::string> AttachedUsbDevices();

/// The folders of a mount table (in /proc/self/mounts form) that hold a
/// device's media area: ifuse mounts and the desktop's AFC mounts.
std::vector<std::string> MountedDevices(const std::string& mount_table);

/// The USB identifier a desktop AFC mount's folder is named after
/// ("afc:host=<UDID>"); empty for any other folder.
std::string MountedDeviceUdid(const std::string& folder);

/// usbmuxd's notices of USB devices attached or detached (not of network
/// ones), through libimobiledevice's event subscription. One subscription
/// per process.
class UsbDeviceEvents {
 public:
  UsbDeviceEvents() = default;
  ~UsbDeviceEvents();
  UsbDeviceEvents(const UsbDeviceEvents&) = delete;
  UsbDeviceEvents& operator=(const UsbDeviceEvents&) = delete;

  /// `changed` is called on the library's listener thread for each notice,
  /// including one per device attached when the subscription begins.
  bool Subscribe(std::function<void()> changed);
  /// No call of `changed` begins after it returns.
  void Unsubscribe();

 private:
  static void OnEvent(const void* event, void* user);
  std::function<void()> changed_;
  bool subscribed_ = false;
  void* context_ = nullptr;  // the subscription's, with libimobiledevice 1.4
};

}  // namespace glidepath

#endif
