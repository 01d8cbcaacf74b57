// SPDX-License-Identifier: GPL-3.0-or-later
// Names that the destination's file system takes. FAT, exFAT and NTFS (a USB
// stick, a disk shared with Windows) refuse more than Linux file systems do:
// besides the characters every exported name already avoids, the device names
// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 with any extension, and a name ending
// in a dot or a blank.
#ifndef GLIDEPATH_CORE_EXPORT_DISK_NAMES_H
#define GLIDEPATH_CORE_EXPORT_DISK_NAMES_H

#include <string>

namespace disk_names {

enum class NameRules {
  kPosix,    // anything but "/" and NUL
  kWindows,  // FAT, exFAT, NTFS
};

/// The rules of the file system of `path`, or of the nearest folder above it
/// that exists.
NameRules DetectNameRules(const std::string& path);

/// The rules for a file system by its `statfs` type and, for one in user
/// space (FUSE), its type in the mount table ("fuseblk", "fuse.exfat", ...).
NameRules RulesFor(unsigned long fs_type, const std::string& mount_type);

/// `name` (UTF-8, already a plain name) changed where `rules` refuse it: a
/// reserved device name gets "_" after it ("CON_.mp3"), and trailing dots
/// and blanks are dropped ("_" if nothing is left).
std::string Adapted(const std::string& name, NameRules rules);

/// The form of `name` (UTF-8) under which the file system tells names
/// apart: as it is on Linux file systems; upper-cased letter by letter on
/// FAT, exFAT and NTFS, which take "Hello" and "HELLO" for one name.
std::string Folded(const std::string& name, NameRules rules);

/// The coarsest step, in seconds, in which the file system keeps a file's
/// modification time: FAT and exFAT keep even seconds.
int TimeStep(NameRules rules);

}  // namespace disk_names

#endif
