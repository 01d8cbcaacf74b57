// SPDX-License-Identifier: GPL-3.0-or-later
// A player in disk mode (iPod classic, nano, mini, shuffle) as a device: its
// database is read by the reader program on copies in the working folder,
// and nothing is ever written to the player.
#ifndef GLIDEPATH_DEVICE_IPOD_DEVICE_H
#define GLIDEPATH_DEVICE_IPOD_DEVICE_H

#include <memory>
#include <string>

#include "media_device.h"

namespace glidepath {

/// A folder that holds a player; `value` is outside input.
std::unique_ptr<MediaDevice> NewIpodDevice(const std::string& value);

}  // namespace glidepath

#endif
