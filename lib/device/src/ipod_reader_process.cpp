// SPDX-License-Identifier: GPL-3.0-or-later
#include "ipod_reader_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glidepath/ipod_reader.h>
#include <cerrno>
#include <mutex>

#include "path_rules.h"

namespace glidepath {
namespace {

// Guards the two settings below, which may be set on one thread while another starts a reader.
std::mutex settings_mutex;
// Empty means that none was set, and IpodReaderProgram then looks beside the running program.
std::string set_program;
ReaderLimits set_limits;

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) + 1 : 0;
}

// Exit code 0 is an answer, any other code a failure, and an end by a signal a crash. RunReader
// asks this only when it did not kill the reader itself.
ReaderRun::Outcome FromStatus(int status) {
  if (WIFEXITED(status))
    return WEXITSTATUS(status) == 0 ? ReaderRun::kAnswered : ReaderRun::kFailed;
  return ReaderRun::kCrashed;
}

// Frees the spawn actions on every way out of RunReader, and only if they were initialised, since
// destroying them otherwise is undefined.
class FileActions {
 public:
  FileActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
  ~FileActions() {
    if (ok_) posix_spawn_file_actions_destroy(&actions_);
  }
  posix_spawn_file_actions_t* get() { return &actions_; }
  bool ok() const { return ok_; }

 private:
  posix_spawn_file_actions_t actions_;
  bool ok_;
};

}  // namespace

// Starts the reader with its output on a pipe, gathers that output until the reader ends or a
// limit is hit, and always reaps the child before returning. `stop` is only polled, never read, so
// once readable it also stops every later run given the same descriptor.
ReaderRun RunReader(const std::string& program, const std::string& folder,
                    const ReaderLimits& limits, int stop) {
  ReaderRun run;
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return run;
  FileActions actions;
  bool prepared =
      actions.ok() &&
      posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0) ==
          0 &&
      posix_spawn_file_actions_adddup2(actions.get(), pipe_fds[1], STDOUT_FILENO) == 0 &&
      posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0) ==
          0 &&
      posix_spawn_file_actions_addchdir_np(actions.get(), folder.c_str()) == 0 &&
      posix_spawn_file_actions_addclosefrom_np(actions.get(), 3) == 0;
  // A fixed environment: nothing of the user's (library paths, GLib's
  // debugging switches) reaches the reader.
  char locale[] = "LC_ALL=C.UTF-8";
  char* environment[] = {locale, nullptr};
  // The argument list needs writable characters, which c_str() does not give, hence the copies.
  std::string argument0 = program, argument1 = folder;
  char* arguments[] = {&argument0[0], &argument1[0], nullptr};
  pid_t pid = -1;
  if (!prepared ||
      posix_spawn(&pid, program.c_str(), actions.get(), nullptr, arguments, environment) != 0) {
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    return run;
  }
  // The parent must let go of the writing end, or the pipe would never report its end after the
  // reader is gone.
  close(pipe_fds[1]);
  const int out = pipe_fds[0];
  // Its end is watched through a descriptor of its own, so that a reader
  // that closes its output and then hangs is still timed.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  const Clock::time_point deadline = Clock::now() + limits.time;
  bool open_output = true, killed = false;
  char buffer[1 << 16];
  for (;;) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0) {
      run.outcome = ReaderRun::kTimedOut;
      killed = true;
      break;
    }
    // poll ignores negative descriptors. That drops the output once it has ended, which would
    // otherwise wake every round, and allows for a missing pidfd or stop. The set is rebuilt each
    // round with revents at 0, so an interrupted poll falls through the tests and waits again.
    pollfd fds[3] = {{open_output ? out : -1, POLLIN, 0}, {pidfd, POLLIN, 0}, {stop, POLLIN, 0}};
    const int ready = poll(fds, 3, left);
    if (ready < 0 && errno != EINTR) {
      run.outcome = ReaderRun::kFailed;
      killed = true;
      break;
    }
    if (ready > 0 && (fds[2].revents & POLLIN)) {
      run.outcome = ReaderRun::kStopped;
      killed = true;
      break;
    }
    if (open_output && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = read(out, buffer, sizeof buffer);
      if (n > 0) {
        // Checked before appending, so the gathered output never exceeds the limit; output of
        // exactly that size is accepted.
        if (run.output.size() + static_cast<size_t>(n) > limits.output_bytes) {
          run.outcome = ReaderRun::kTooLarge;
          killed = true;
          break;
        }
        run.output.append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        open_output = false;
      }
    }
    // Without a process descriptor (an old kernel) the end of the output
    // stands for the end of the reader.
    if (!open_output && (pidfd < 0 || (fds[1].revents & POLLIN))) break;
  }
  close(out);
  // The kill comes before the wait, which would otherwise block on a hung reader. Until it is
  // reaped, the pid cannot pass to another process.
  if (killed) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (pidfd >= 0) close(pidfd);
  if (!killed) run.outcome = FromStatus(status);
  // Partial output of a failed or stopped reader is never handed on.
  if (run.outcome != ReaderRun::kAnswered) run.output.clear();
  return run;
}

std::string IpodReaderProgram() {
  {
    std::lock_guard<std::mutex> lock(settings_mutex);
    if (!set_program.empty()) return set_program;
  }
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return std::string();
  // readlink writes no terminating zero, so the length it returned bounds the string.
  const std::string exe(self, static_cast<size_t>(n));
  return JoinPath(exe.substr(0, exe.rfind('/')), kIpodReaderName);
}

void SetIpodReaderProgram(const std::string& program) {
  std::lock_guard<std::mutex> lock(settings_mutex);
  // An empty string brings back the default beside the running program.
  set_program = program;
}

ReaderLimits IpodReaderLimits() {
  std::lock_guard<std::mutex> lock(settings_mutex);
  return set_limits;
}

void SetIpodReaderLimits(const ReaderLimits& limits) {
  std::lock_guard<std::mutex> lock(settings_mutex);
  set_limits = limits;
}

}  // namespace glidepath

extern "C" void PodDeviceSetIpodReader(const char* program) {
  // A null pointer becomes "", since building a std::string from null is undefined.
  glidepath::SetIpodReaderProgram(program != nullptr ? program : "");
}
