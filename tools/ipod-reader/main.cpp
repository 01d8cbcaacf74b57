// SPDX-License-Identifier: GPL-3.0-or-later
// glidepath-ipod-reader FOLDER: reads the copy of a player's database laid
// out in FOLDER and writes what it holds to standard output as a binary
// property list. The device library runs it once per read; a crash, a hang
// or a wrong answer here costs the player's titles, never the window.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ipod_read.h"

#if defined(__SANITIZE_ADDRESS__)
// libgpod and GLib are not built for the leak checker, whose report at exit
// would turn every answer into a failure.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

namespace {

// A damaged database must not fill the disk with a core file, spin for
// ever or take all the memory there is.
void LimitSelf() {
  const struct rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  const struct rlimit cpu = {30, 30};
  setrlimit(RLIMIT_CPU, &cpu);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  const rlim_t memory = rlim_t{4} << 30;
  const struct rlimit address_space = {memory, memory};
  setrlimit(RLIMIT_AS, &address_space);
#endif
}

bool WriteAll(const char* data, size_t length) {
  while (length > 0) {
    const ssize_t n = write(STDOUT_FILENO, data, length);
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: glidepath-ipod-reader FOLDER\n", stderr);
    return 2;
  }
  LimitSelf();
  std::string error;
  const std::string answer = ipod_reader::ReadPlayer(argv[1], &error);
  if (answer.empty()) {
    fprintf(stderr, "glidepath-ipod-reader: %s\n", error.c_str());
    return 1;
  }
  return WriteAll(answer.data(), answer.size()) ? 0 : 1;
}
