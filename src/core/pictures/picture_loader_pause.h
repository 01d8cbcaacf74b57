// SPDX-License-Identifier: GPL-3.0-or-later
// Holds the thumbnail loaders of a window between two reads of the device
// while nobody looks at their pictures or an export needs the device's link.
// What was loaded stays; the loaders go on from where they were.
#ifndef GLIDEPATH_CORE_PICTURES_PICTURE_LOADER_PAUSE_H
#define GLIDEPATH_CORE_PICTURES_PICTURE_LOADER_PAUSE_H

#include <condition_variable>
#include <functional>
#include <mutex>

#include "core/thread/worker_group.h"

namespace pictures {

class PictureLoaderPause {
 public:
  /// Why the loaders wait; they go on once no reason is left.
  enum Reason : unsigned {
    kNoPictureView = 1u << 0,  // no thumbnail view is shown
    kExportRunning = 1u << 1,  // an export reads the same device
  };

  /// Sets or clears one reason. Any thread.
  void Set(Reason reason, bool on);
  bool paused() const;
  bool paused(Reason reason) const;
  /// Wakes the waiting loaders to look at their stop again (a new
  /// generation, which no StopToken carries).
  void Wake();

  /// A loader's wait: returns at once when not paused, else once the pause
  /// ends (true) or `stopped` says so or `token` is stopped (false).
  /// `stopped` is asked again at least every `kRecheck`.
  bool WaitWhilePaused(const StopToken& token, const std::function<bool()>& stopped);

  /// Loaders waiting now, for tests.
  int waiting() const;

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  unsigned reasons_ = 0;
  int waiting_ = 0;
};

}  // namespace pictures

#endif
