// SPDX-License-Identifier: GPL-3.0-or-later
// Devices mounted by the desktop (gvfs) or by ifuse, and players in disk mode,
// found in the mount table.
#ifndef GLIDEPATH_DEVICE_AFC_MOUNTS_H
#define GLIDEPATH_DEVICE_AFC_MOUNTS_H

#include <string>
#include <vector>

namespace glidepath {

/// Folders of the mount table (in /proc/self/mounts form) that hold a
/// device's media area: ifuse mounts, and the "afc:host=..." folders below a
/// gvfs mount (not its app-document ones); then the local disks (FAT, exFAT,
/// HFS+, FUSE block devices) that hold a player in disk mode.
std::vector<std::string> FindAfcMounts(const std::string& mount_table);

/// The UDID a desktop mount's folder is named after ("afc:host=<UDID>", its
/// media area); empty for any other folder.
std::string GvfsMountUdid(const std::string& folder);

/// Whether a folder looks like the media area of a device.
bool HoldsMediaArea(const std::string& folder);

/// A mount-table field with its octal escapes ("\040" for a blank) undone.
std::string UnescapeMountField(const std::string& field);

}  // namespace glidepath

#endif
