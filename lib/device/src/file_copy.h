// SPDX-License-Identifier: GPL-3.0-or-later
// Copies from a device to this computer. A copy lands under a temporary name
// beside its destination and takes the destination's name only once every
// byte has arrived, so no partial file is ever left under the final name.
#ifndef GLIDEPATH_DEVICE_FILE_COPY_H
#define GLIDEPATH_DEVICE_FILE_COPY_H

#include <atomic>
#include <string>

#include <glidepath/pod_device.h>

#include "media_source.h"

namespace glidepath {

enum CopyResult {
  kCopyOk = kPodExportOk,
  kCopyBadPath = kPodExportBadPath,
  kCopyNoSource = kPodExportNoSource,
  kCopyNoTarget = kPodExportNoTarget,
  kCopyBroken = kPodExportBroken,
  kCopyAbandoned = kPodExportAbandoned,
  kCopyNoSpace = kPodExportNoSpace,
  kCopyExists = kPodExportExists,
};

/// Bytes asked for per read request.
constexpr uint32_t kCopyChunk = 1u << 20;

/// Without `replace`, the copy takes the destination's name only while
/// nothing has it (kCopyExists otherwise).
CopyResult CopyDeviceFile(MediaSource& source, const std::string& device_path,
                          const std::string& destination, PodProgressCallback callback,
                          bool replace = true);

/// Copies a device file into `fd` from its current offset; `written` gets the
/// byte count. Only a clean end with the full count is kCopyOk; the caller
/// closes `fd` and removes what was written on failure.
CopyResult CopyDeviceFileTo(MediaSource& source, const std::string& device_path, int fd,
                            PodProgressCallback callback, uint64_t* written);

/// As CopyDeviceFileTo for a file whose first `from` bytes are already in
/// `fd`: the rest is read from offset `from`, provided the file still has
/// `size` bytes (kCopyBroken otherwise). `written` and the progress count the
/// whole file.
CopyResult CopyDeviceFileRest(MediaSource& source, const std::string& device_path, int fd,
                              uint64_t from, uint64_t size, PodProgressCallback callback,
                              uint64_t* written);

/// Reads the first `limit` bytes of a device file into `head` (all of it
/// when it is no larger; then only a clean end and close count), `size`
/// getting the file's size. `cancel`, read between requests, breaks it off
/// (kCopyAbandoned).
CopyResult ReadDeviceHead(MediaSource& source, const std::string& device_path, uint64_t limit,
                          std::string* head, uint64_t* size, const std::atomic<bool>& cancel);

/// Reads up to `length` bytes from `offset` of a device file; fewer only where
/// the file ends. As with a copy, the bytes count only after a clean close and
/// the full count; on failure `got` is 0.
CopyResult ReadDeviceRange(MediaSource& source, const std::string& device_path, uint64_t offset,
                           uint32_t length, char* buffer, uint32_t* got);

/// Copies a device folder and everything in it. On failure the copied part is
/// removed again when this call created the destination folder. `callback`,
/// when given, is asked before each file (total and done 0) and during each
/// copy; -1 from it abandons the whole tree.
CopyResult CopyDeviceTree(MediaSource& source, const std::string& device_folder,
                          const std::string& destination, PodProgressCallback callback = nullptr);

}  // namespace glidepath

#endif
