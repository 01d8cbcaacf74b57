// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the next file of an export while the current one is written, on a
// device connection of its own, so that a link with a round trip per request
// stays busy between files instead of waiting for each file's opening.
#ifndef GLIDEPATH_CORE_EXPORT_EXPORT_READ_AHEAD_H
#define GLIDEPATH_CORE_EXPORT_EXPORT_READ_AHEAD_H

#include <glidepath/pod_device.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "core/thread/worker_group.h"

class ExportReadAhead {
 public:
  /// Does nothing for a device that reads nothing ahead (a folder).
  explicit ExportReadAhead(PodDevice* device);
  /// Drops what was read ahead and ends the worker.
  ~ExportReadAhead();
  ExportReadAhead(const ExportReadAhead&) = delete;
  ExportReadAhead& operator=(const ExportReadAhead&) = delete;

  /// Has `device_path` read next; it replaces a path not yet begun.
  void Ask(const std::string& device_path);

 private:
  void Loop(const StopToken& stop);

  PodDevice* device_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::string next_;
  bool reading_ = false;
  bool started_ = false;
  // Last, so that its worker has ended before the rest goes.
  WorkerGroup group_;
};

#endif
