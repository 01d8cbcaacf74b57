// SPDX-License-Identifier: GPL-3.0-or-later
// The order of the device list: USB devices, then the folders the program
// was given, then the mounted devices found in the mount table.
#ifndef GLIDEPATH_DEVICE_DEVICE_LIST_H
#define GLIDEPATH_DEVICE_DEVICE_LIST_H

#include <glidepath/ipod_reader.h>

#include <string>
#include <utility>
#include <vector>

namespace glidepath {

constexpr const char* kUsbEntryType = "usb";
constexpr const char* kFolderEntryType = "path";
/// A player in disk mode: a folder, opened with a working folder like a
/// USB device, since its database is read from copies.
constexpr const char* kIpodEntryType = kPodEntryTypeIpod;

/// (type, value) pairs. Folders are given by their canonical paths, each
/// once, as players where they hold one; a folder that is not there is left out, and so is a
/// mounted folder of a device that is listed through USB.
std::vector<std::pair<std::string, std::string>> ComposeDeviceList(
    const std::vector<std::string>& usb_devices, const std::vector<std::string>& added_folders,
    const std::vector<std::string>& mounted_folders);

}  // namespace glidepath

#endif
