// SPDX-License-Identifier: GPL-3.0-or-later
// Many small files at disk speed: `glidepath-device export` of 50,000 songs
// of about 26 KB from a folder device into a fresh folder, against `cp -r` of
// the same files into another fresh folder on the same disk. The page cache
// is warm, each side runs twice (taking turns at going first) and the better
// run of each counts; the disk is synced between runs, outside the time.
// Goal: the export reaches at least 90% of cp's speed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <glidepath/local_files.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

constexpr int kSongs = 50000;
constexpr int kSongBytes = 26 * 1024;
const std::string g_root = GLIDEPATH_EXPORT_BENCH_DIR;

// Runs a program to its end with its output thrown away; false when it failed.
bool Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Timed(const std::vector<std::string>& args) {
  const auto start = std::chrono::steady_clock::now();
  const bool ok = Run(args);
  const double seconds = Seconds(start);
  if (!ok) fprintf(stderr, "%s failed\n", args[0].c_str());
  return seconds;
}

// The device, written once by the demo-device tool: a media database of
// 50,000 songs and their files.
std::string Device() {
  const std::string device = g_root + "/small-songs-device";
  const std::string stamp = g_root + "/small-songs-device.complete";
  if (glidepath::IsRegularFile(stamp)) return device;
  mkdir(g_root.c_str(), 0777);
  if (!Run({GLIDEPATH_DEMO_DEVICE_TOOL, "--out", device, "--songs", std::to_string(kSongs),
            "--photos", "0", "--seed", "7", "--song-bytes", std::to_string(kSongBytes)})) {
    fprintf(stderr, "cannot write the benchmark device in %s\n", device.c_str());
    exit(1);
  }
  close(open(stamp.c_str(), O_WRONLY | O_CREAT, 0644));
  return device;
}

// Reads every file below `folder`, so that both sides find them in memory.
void Warm(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<char> buffer(1 << 16);
  while (struct dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    if (glidepath::IsDirectory(path)) {
      Warm(path);
      continue;
    }
    const int fd = open(path.c_str(), O_RDONLY);
    while (fd >= 0 && read(fd, buffer.data(), buffer.size()) > 0) {
    }
    if (fd >= 0) close(fd);
  }
  closedir(dir);
}

void Settle() { sync(); }

void BM_SmallFilesToolVsCp(benchmark::State& state) {
  const std::string device = Device();
  const std::string music = device + "/iTunes_Control/Music";
  const std::string cp_out = g_root + "/small-cp-out", export_out = g_root + "/small-export-out",
                    memory = g_root + "/small-export.sqlite";
  Warm(device);
  double best_cp = 1e9, best_export = 1e9;
  for (auto _ : state) {
    for (int run = 0; run < 2; ++run) {
      auto clean = [&] {
        glidepath::RemoveTree(cp_out);
        glidepath::RemoveTree(export_out);
        for (const char* suffix : {"", "-wal", "-shm"}) unlink((memory + suffix).c_str());
        Settle();
      };
      auto time_cp = [&] { best_cp = std::min(best_cp, Timed({"cp", "-r", music, cp_out})); };
      auto time_export = [&] {
        best_export = std::min(best_export, Timed({GLIDEPATH_DEVICE_TOOL, "export", device, "music",
                                                   export_out, "--memory", memory}));
      };
      clean();
      if (run == 0) {
        time_cp();
        Settle();
        time_export();
      } else {
        time_export();
        Settle();
        time_cp();
      }
    }
    state.SetIterationTime(best_export);
  }
  glidepath::RemoveTree(cp_out);
  glidepath::RemoveTree(export_out);
  for (const char* suffix : {"", "-wal", "-shm"}) unlink((memory + suffix).c_str());
  state.counters["cp_s"] = best_cp;
  state.counters["export_s"] = best_export;
  state.counters["files_per_s"] = kSongs / best_export;
  // The export's speed as a share of cp's.
  state.counters["vs_cp"] = best_cp / best_export;
  state.SetLabel("50,000 songs of 26 KB; goal: vs_cp >= 0.9");
}
BENCHMARK(BM_SmallFilesToolVsCp)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
