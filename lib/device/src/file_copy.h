// Copies from a device to this computer. A copy lands under a temporary name
// beside its destination and takes the destination's name only once every
// byte has arrived, so no partial file is ever left under the final name.
#ifndef GLIDEPATH_DEVICE_FILE_COPY_H
#define GLIDEPATH_DEVICE_FILE_COPY_H

#include <string>

#include <glidepath/pod_device.h>

#include "media_source.h"

namespace glidepath {

enum CopyResult {
  kCopyOk = 0,
  kCopyBadPath = 1,    // the device path was refused
  kCopyNoSource = 2,   // missing or unreadable on the device
  kCopyNoTarget = 3,   // the local file could not be written
  kCopyBroken = 4,     // the transfer failed or came out short
  kCopyAbandoned = 5,  // the progress callback asked to stop
};

/// Bytes asked for per read request.
constexpr uint32_t kCopyChunk = 1u << 20;

CopyResult CopyDeviceFile(MediaSource& source, const std::string& device_path,
                          const std::string& destination, PodProgressCallback callback);

/// Reads up to `length` bytes from `offset` of a device file; fewer only where
/// the file ends. As with a copy, the bytes count only after a clean close and
/// the full count; on failure `got` is 0.
CopyResult ReadDeviceRange(MediaSource& source, const std::string& device_path, uint64_t offset,
                           uint32_t length, char* buffer, uint32_t* got);

/// Copies a device folder and everything in it. On failure the copied part is
/// removed again when this call created the destination folder.
CopyResult CopyDeviceTree(MediaSource& source, const std::string& device_folder,
                          const std::string& destination);

}  // namespace glidepath

#endif
