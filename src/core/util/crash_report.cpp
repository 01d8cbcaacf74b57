// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/util/crash_report.h"

#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace crash_report {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGABRT};
// A report waiting to be told ends in this; told, it loses it.
constexpr char kNewEnding[] = ".new";
constexpr size_t kNewEndingLength = sizeof kNewEnding - 1;

// Everything the handler needs, prepared beforehand: it may call only what
// is safe in a signal handler (open, write, mkdir, rename, clock_gettime,
// raise) and allocates nothing.
char g_folder[1024];
// Room for a stack overflow's handler: the overflowed stack has none.
char g_alternate_stack[64 * 1024];

// Appends `text`, cut to the room left; returns the new length.
size_t Append(char* buffer, size_t length, size_t size, const char* text) {
  while (*text != '\0' && length + 1 < size) buffer[length++] = *text++;
  buffer[length] = '\0';
  return length;
}

size_t AppendNumber(char* buffer, size_t length, size_t size, unsigned long long value) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  char text[24];
  for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
  text[count] = '\0';
  return Append(buffer, length, size, text);
}

void WriteText(int fd, const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t written = write(fd, text, left);
    if (written <= 0) return;
    text += written;
    left -= static_cast<size_t>(written);
  }
}

const char* SignalName(int signal_number) {
  switch (signal_number) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "?";
  }
}

void OnCrash(int signal_number) {
  // SA_RESETHAND has put the default action back, so a fault in here ends
  // the program as the first one would have.
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  char path[sizeof g_folder + 64];
  size_t length = Append(path, 0, sizeof path, g_folder);
  mkdir(path, 0700);
  length = Append(path, length, sizeof path, "/crash-");
  length = AppendNumber(path, length, sizeof path, static_cast<unsigned long long>(now.tv_sec));
  length = Append(path, length, sizeof path, "-");
  length = AppendNumber(path, length, sizeof path, static_cast<unsigned long long>(getpid()));
  length = Append(path, length, sizeof path, ".txt");
  Append(path, length, sizeof path, kNewEnding);
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    char line[256];
    size_t used =
        Append(line, 0, sizeof line, "Ardentix Glidepath " GLIDEPATH_VERSION " ended on ");
    used = Append(line, used, sizeof line, SignalName(signal_number));
    used = Append(line, used, sizeof line, " (signal ");
    used = AppendNumber(line, used, sizeof line, static_cast<unsigned long long>(signal_number));
    used = Append(line, used, sizeof line, ") at ");
    used = AppendNumber(line, used, sizeof line, static_cast<unsigned long long>(now.tv_sec));
    Append(line, used, sizeof line, " seconds since 1970.\nBacktrace:\n");
    WriteText(fd, line);
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, fd);
    close(fd);
  }
  raise(signal_number);
}

bool EndsWith(const std::string& text, const char* ending, size_t length) {
  return text.size() >= length && text.compare(text.size() - length, length, ending) == 0;
}

}  // namespace

bool Install(const std::string& folder) {
#if defined(GLIDEPATH_SANITIZED)
  (void)folder;
  return false;
#else
  if (folder.empty() || folder.size() >= sizeof g_folder) return false;
  std::memcpy(g_folder, folder.c_str(), folder.size() + 1);
  // The first backtrace loads the unwinder, which allocates: done here, not
  // in the handler.
  void* warm_up[1];
  backtrace(warm_up, 1);
  stack_t alternate{};
  alternate.ss_sp = g_alternate_stack;
  alternate.ss_size = sizeof g_alternate_stack;
  sigaltstack(&alternate, nullptr);
  struct sigaction action {};
  action.sa_handler = OnCrash;
  sigemptyset(&action.sa_mask);
  // Reset and not deferred: the raise at the end ends the program at once.
  action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
  bool installed = true;
  for (int signal_number : kSignals) {
    installed = sigaction(signal_number, &action, nullptr) == 0 && installed;
  }
  return installed;
#endif
}

std::vector<std::string> TakeNew(const std::string& folder) {
  std::vector<std::string> told;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return told;
  std::vector<std::string> names;
  while (const struct dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.rfind("crash-", 0) == 0 && EndsWith(name, kNewEnding, kNewEndingLength)) {
      names.push_back(name);
    }
  }
  closedir(dir);
  // Named after their time, so that the order of names is that of time.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string from = folder + "/" + name;
    const std::string to = from.substr(0, from.size() - kNewEndingLength);
    if (rename(from.c_str(), to.c_str()) == 0) told.push_back(to);
  }
  return told;
}

}  // namespace crash_report
