// SPDX-License-Identifier: GPL-3.0-or-later
// Rules for the paths a device hands out and the file names taken from it.
// Device paths are outside input: they are checked here before any use.
#ifndef GLIDEPATH_DEVICE_PATH_RULES_H
#define GLIDEPATH_DEVICE_PATH_RULES_H

#include <string>
#include <vector>

namespace glidepath {

/// Splits a device path relative to the media area into its names. "\" counts
/// as a separator; "." and empty names are dropped. Refuses absolute paths,
/// "..", NUL bytes and paths that name nothing.
bool SplitDevicePath(const std::string& path, std::vector<std::string>* names);

/// The normalised relative form of a device path ("" when it is refused).
std::string NormalizeDevicePath(const std::string& path);

/// A name that can stand for one entry of a folder: not empty, not "." or
/// "..", without "/" or NUL.
bool IsPlainName(const std::string& name);

/// The last name of a path, with "/" or "\" as separators.
std::string BaseName(const std::string& path);

/// The name without its last extension; a name whose only dot is its first
/// character is kept whole.
std::string StemOf(const std::string& name);

/// The extension after the last dot, lower-cased ASCII ("" when none).
std::string LowerExtension(const std::string& name);

std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace glidepath

#endif
