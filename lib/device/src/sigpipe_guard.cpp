// SPDX-License-Identifier: GPL-3.0-or-later
#include "sigpipe_guard.h"

#include <pthread.h>
#include <time.h>

namespace glidepath {
namespace {

// Blocks SIGPIPE on construction and, on destruction, removes one that arrived meanwhile before
// restoring the thread's old mask.
sigset_t PipeOnly() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

}  // namespace

SigpipeGuard::SigpipeGuard() {
  sigset_t pipe = PipeOnly();
  sigset_t pending;
  pthread_sigmask(SIG_BLOCK, &pipe, &old_mask_);
  was_pending_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

SigpipeGuard::~SigpipeGuard() {
  sigset_t pipe = PipeOnly();
  sigset_t pending;
  // A signal already pending before the guard is left in place.
  if (!was_pending_ && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
    struct timespec no_wait = {0, 0};
    sigtimedwait(&pipe, nullptr, &no_wait);
  }
  // Must come last: unblocking earlier would deliver the signal.
  pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
}

}  // namespace glidepath
