// SPDX-License-Identifier: GPL-3.0-or-later
// Writing to a connection the device has dropped raises SIGPIPE, which would
// end the whole program. While a guard lives, the signal is held back for the
// calling thread and any that was raised is discarded.
#ifndef GLIDEPATH_DEVICE_SIGPIPE_GUARD_H
#define GLIDEPATH_DEVICE_SIGPIPE_GUARD_H

#include <signal.h>

namespace glidepath {

class SigpipeGuard {
 public:
  SigpipeGuard();
  ~SigpipeGuard();
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

 private:
  sigset_t old_mask_;
  bool was_pending_ = false;
};

}  // namespace glidepath

#endif
