// SPDX-License-Identifier: GPL-3.0-or-later
// The device-information dictionary the program shows. Both back ends first
// gather "facts" under the names the device's own lockdown service uses
// (DeviceName, ProductType, TotalDiskCapacity ...) and turn them into the
// dictionary here.
#ifndef GLIDEPATH_DEVICE_DEVICE_INFO_H
#define GLIDEPATH_DEVICE_DEVICE_INFO_H

#include <glidepath/ipod_reader.h>
#include <plist/plist.h>

#include <string>

#include "catalog.h"

namespace glidepath {

/// The property list at the root of a folder device that describes it.
constexpr const char* kFolderInfoFile = "DeviceInfo.plist";

constexpr const char* kDatabaseUnreadableKey = kPodInfoDatabaseUnreadable;

/// The ten keys of the device information: DeviceName, Type, Catacity,
/// Version, SerialNumber, Audio, Video, Photos, Others, Available.
plist_t BuildDeviceInfo(plist_t facts, const MediaUsage& usage);

/// Facts of a folder device: its root property list where there is one; the
/// capacity, free space and name it lacks come from the file system.
plist_t FolderFacts(const std::string& root);

}  // namespace glidepath

#endif
