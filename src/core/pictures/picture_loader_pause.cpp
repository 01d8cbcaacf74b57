// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/pictures/picture_loader_pause.h"

#include <chrono>

namespace pictures {

namespace {

// A detection moves the loaders' generation count on without a word to the
// pause: a waiting loader sees it within this.
constexpr std::chrono::milliseconds kRecheck{100};

}  // namespace

void PictureLoaderPause::Set(Reason reason, bool on) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    reasons_ = on ? reasons_ | reason : reasons_ & ~static_cast<unsigned>(reason);
  }
  changed_.notify_all();
}

bool PictureLoaderPause::paused() const {
  std::lock_guard<std::mutex> lock(lock_);
  return reasons_ != 0;
}

bool PictureLoaderPause::paused(Reason reason) const {
  std::lock_guard<std::mutex> lock(lock_);
  return (reasons_ & reason) != 0;
}

void PictureLoaderPause::Wake() {
  { std::lock_guard<std::mutex> lock(lock_); }
  changed_.notify_all();
}

int PictureLoaderPause::waiting() const {
  std::lock_guard<std::mutex> lock(lock_);
  return waiting_;
}

bool PictureLoaderPause::WaitWhilePaused(const StopToken& token,
                                         const std::function<bool()>& stopped) {
  // Registered before the lock is taken: a stop asked already calls it at once.
  StopCallback wake(token, [this] { Wake(); });
  std::unique_lock<std::mutex> lock(lock_);
  if (reasons_ == 0) return true;
  ++waiting_;
  bool go_on = true;
  while (reasons_ != 0) {
    // The generation's and the handshake's locks are never taken under ours.
    lock.unlock();
    const bool stop = token.stop_requested() || (stopped && stopped());
    lock.lock();
    if (stop) {
      go_on = false;
      break;
    }
    if (reasons_ == 0) break;
    changed_.wait_for(lock, kRecheck);
  }
  --waiting_;
  return go_on;
}

}  // namespace pictures
