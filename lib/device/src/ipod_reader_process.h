// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the player-database reader program (glidepath-ipod-reader) on a
// folder and collects its answer, with a bounded wait and a bounded answer.
#ifndef GLIDEPATH_DEVICE_IPOD_READER_PROCESS_H
#define GLIDEPATH_DEVICE_IPOD_READER_PROCESS_H

#include <chrono>
#include <cstddef>
#include <string>

namespace glidepath {

struct ReaderRun {
  enum Outcome {
    kAnswered,   // exited with 0; `output` holds its answer
    kFailed,     // exited with another status
    kCrashed,    // ended by a signal
    kTimedOut,   // killed at the time limit
    kTooLarge,   // killed for an answer past the size limit
    kStopped,    // killed because `stop` became readable
    kNotStarted  // the program is missing or could not be started
  };
  Outcome outcome = kNotStarted;
  std::string output;
};

struct ReaderLimits {
  std::chrono::milliseconds time{10000};
  size_t output_bytes = size_t{512} << 20;
};

/// Runs `program folder` with the folder as its working folder, a fixed
/// environment, no standard input and no inherited descriptors; its error
/// output is dropped. Returns once it has ended, been killed and reaped.
/// `stop`, when not -1, is a descriptor whose becoming readable kills the
/// reader at once: the device is being given up.
ReaderRun RunReader(const std::string& program, const std::string& folder,
                    const ReaderLimits& limits, int stop = -1);

/// The reader beside the running program, unless one was set.
std::string IpodReaderProgram();
void SetIpodReaderProgram(const std::string& program);

/// The time limit of every read from now on (tests shorten it).
ReaderLimits IpodReaderLimits();
void SetIpodReaderLimits(const ReaderLimits& limits);

}  // namespace glidepath

#endif
