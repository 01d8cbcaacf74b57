// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/device/demo_device.h"

#include <glidepath/local_files.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include <wx/string.h>

#include "core/device/do_detect_device.h"

// Runs an external generator that writes a demo device into a new temporary folder, and later
// deletes what was made. Make records the device's path only after the generator exited with 0, so
// a non-empty folder_ means a complete device. Remove works from both stored paths and does
// nothing when both are empty.
extern char** environ;

namespace {

// Writes the device into `out`; false, with `*error` set, unless the
// generator ran and succeeded.
bool RunGenerator(const std::string& generator, const std::string& out, std::string* error) {
  std::string out_option = "--out";
  char* argv[] = {const_cast<char*>(generator.c_str()), &out_option[0],
                  const_cast<char*>(out.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, generator.c_str(), nullptr, nullptr, argv, environ);
  // posix_spawn returns its error number instead of setting errno, so the message is made from
  // `spawned`.
  if (spawned != 0) {
    *error = "cannot run " + generator + ": " + strerror(spawned);
    return false;
  }
  int status = 0;
  // A signal may interrupt the wait; giving up then would leave the child unreaped and its result
  // unknown.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      *error = "lost the demo device generator: " + std::string(strerror(errno));
      return false;
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  *error = generator + " failed";
  return false;
}

}  // namespace

bool DemoDevice::Make(const std::string& generator, std::string* error) {
  // An earlier device goes first, as its paths are about to be overwritten.
  Remove();
  temporary_ = glidepath::MakeTempDir("glidepath-demo");
  if (temporary_.empty()) {
    *error = "cannot make a temporary folder: " + std::string(strerror(errno));
    return false;
  }
  const std::string folder = temporary_ + "/Demo iPhone";
  if (!RunGenerator(generator, folder, error)) {
    // folder_ is still empty here, so just the temporary folder is deleted.
    Remove();
    return false;
  }
  folder_ = folder;
  return true;
}

void DemoDevice::Remove() {
  // Only the device has a working folder: it is named after the device's folder.
  if (!folder_.empty()) {
    glidepath::RemoveTree(GetDeviceWorkingDir(wxString::FromUTF8(folder_)).utf8_string());
  }
  if (!temporary_.empty()) glidepath::RemoveTree(temporary_);
  folder_.clear();
  temporary_.clear();
}
