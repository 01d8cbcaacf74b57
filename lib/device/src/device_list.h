// The order of the device list: USB devices, then the folders the program
// was given, then the mounted devices found in the mount table.
#ifndef GLIDEPATH_DEVICE_DEVICE_LIST_H
#define GLIDEPATH_DEVICE_DEVICE_LIST_H

#include <string>
#include <utility>
#include <vector>

namespace glidepath {

constexpr const char* kUsbEntryType = "usb";
constexpr const char* kFolderEntryType = "path";

/// (type, value) pairs. Folders are given by their canonical paths, each
/// once; a folder that is not there is left out, and so is a mounted folder
/// of a device that is listed through USB.
std::vector<std::pair<std::string, std::string>> ComposeDeviceList(
    const std::vector<std::string>& usb_devices, const std::vector<std::string>& added_folders,
    const std::vector<std::string>& mounted_folders);

}  // namespace glidepath

#endif
