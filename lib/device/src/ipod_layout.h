// SPDX-License-Identifier: GPL-3.0-or-later
// Where a player in disk mode keeps its database and facts. Its disk is
// usually FAT, whose names match in any case, so every name is looked up
// without regard to case and used as the disk spells it.
#ifndef GLIDEPATH_DEVICE_IPOD_LAYOUT_H
#define GLIDEPATH_DEVICE_IPOD_LAYOUT_H

#include <string>

#include "media_source.h"

namespace glidepath {

/// Paths relative to the player's root, as the disk spells them; "" where
/// the player has none.
struct IpodLayout {
  std::string control;   // iPod_Control
  std::string music;     // iPod_Control/Music
  std::string database;  // iPod_Control/iTunes/iTunesCDB or iTunesDB
  bool compressed = false;
  std::string sysinfo;           // iPod_Control/Device/SysInfo
  std::string sysinfo_extended;  // iPod_Control/Device/SysInfoExtended
};

/// The name of `folder`'s entry that is `name` in any case (ASCII), "" when
/// there is none.
std::string FindNameNoCase(MediaSource& source, const std::string& folder, const std::string& name);

/// Whether the folder holds a player's database: iPod_Control/iTunes/iTunesDB
/// or iTunesCDB, in any case. Fills `layout` when given.
bool FindIpodLayout(MediaSource& source, IpodLayout* layout = nullptr);

/// The same for a folder of this computer.
bool IsIpodFolder(const std::string& folder);

/// What SysInfo and SysInfoExtended say of the player.
struct IpodFacts {
  std::string serial;
  std::string model_number;  // as SysInfo spells it, e.g. "xB029"
  std::string version;       // the firmware's, e.g. "1.1.2"
};

/// SysInfo is lines of "Key: value"; SysInfoExtended a property list.
/// Either may be empty; SysInfo's values come first.
IpodFacts ParseIpodFacts(const std::string& sysinfo, const std::string& sysinfo_extended);

}  // namespace glidepath

#endif
