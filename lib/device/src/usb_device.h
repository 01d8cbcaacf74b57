// SPDX-License-Identifier: GPL-3.0-or-later
// USB devices through usbmuxd and libimobiledevice. Written to the calls that
// libimobiledevice 1.3.0 and the later releases share.
#ifndef GLIDEPATH_DEVICE_USB_DEVICE_H
#define GLIDEPATH_DEVICE_USB_DEVICE_H

#include <memory>
#include <string>
#include <vector>

#include "media_device.h"

namespace glidepath {

/// The identifiers of the devices usbmuxd reports on USB, each once, in its
/// order; `answered`, when given, tells whether usbmuxd answered at all.
std::vector<std::string> ListUsbDevices(bool* answered = nullptr);

/// `udid` is outside input; a device whose identifier cannot be one reports
/// that no device is present.
std::unique_ptr<MediaDevice> NewUsbDevice(const std::string& udid);

/// What a lockdown error says about the device (a PodDeviceStatus).
int StatusForLockdown(int lockdown_error);
/// Init's result for a status: 0 ready, 3 gone, 4 locked or not trusted, 1 other.
int InitResultForStatus(int status);
int InitResultForLockdown(int lockdown_error);

bool IsPlausibleUdid(const std::string& udid);

/// The HostID of the device's pair record in usbmuxd's store; empty without
/// a record, or with one that names no HostID.
std::string PairRecordHostId(const std::string& udid);

}  // namespace glidepath

#endif
