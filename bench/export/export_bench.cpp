// SPDX-License-Identifier: GPL-3.0-or-later
// Exporting from a folder device to a local folder against cp of the same
// files, measured side by side: every iteration copies the files once with
// each, taking turns at going first, into fresh folders on the same disk.
// Goal: the export reaches at least 90% of cp's throughput (aim: 95%).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <glidepath/local_files.h>
#include <glidepath/pod_device.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/export/export_engine.h"

namespace {

const std::string g_root = GLIDEPATH_EXPORT_BENCH_DIR;

struct FileSet {
  const char* name;
  int count;
  size_t size;
};

// Songs and videos are megabytes, photos a few hundred kilobytes.
const FileSet kSets[] = {{"songs", 64, 4u << 20}, {"photos", 1024, 256u << 10}};

std::string FileName(int i) {
  char name[32];
  snprintf(name, sizeof name, "%04d.mp3", i);
  return name;
}

// The device's files, written once: random bytes, so that no file system
// shortcut for zeros or repeats favours either side.
std::string Fixture(const FileSet& set) {
  const std::string device = g_root + "/" + set.name + "-device";
  const std::string music = device + "/Music";
  const std::string stamp = device + "/.complete";
  if (glidepath::IsRegularFile(stamp)) return device;
  glidepath::RemoveTree(device);
  mkdir(g_root.c_str(), 0777);
  mkdir(device.c_str(), 0777);
  mkdir(music.c_str(), 0777);
  std::mt19937_64 random(set.count);
  std::vector<uint64_t> block(set.size / sizeof(uint64_t));
  for (int i = 0; i < set.count; ++i) {
    for (uint64_t& word : block) word = random();
    int fd = open((music + "/" + FileName(i)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || !glidepath::WriteAll(fd, reinterpret_cast<const char*>(block.data()),
                                       block.size() * sizeof(uint64_t))) {
      fprintf(stderr, "cannot write the benchmark device in %s\n", device.c_str());
      exit(1);
    }
    close(fd);
  }
  close(open(stamp.c_str(), O_WRONLY | O_CREAT, 0644));
  return device;
}

// One cp for all files, as a user would copy them.
double TimeCp(const std::vector<std::string>& files, const std::string& destination) {
  std::vector<char*> argv = {const_cast<char*>("cp"), const_cast<char*>("--")};
  for (const std::string& file : files) argv.push_back(const_cast<char*>(file.c_str()));
  argv.push_back(const_cast<char*>(destination.c_str()));
  argv.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    execvp("cp", argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  double seconds = Seconds(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fprintf(stderr, "cp failed\n");
  return seconds;
}

double TimeExport(PodDevice* device, const ExportCatalogInfo& request) {
  QuietExchange exchange;
  ExportEngine engine(device, exchange);
  auto start = std::chrono::steady_clock::now();
  ExportSummary summary = engine.Run(request);
  double seconds = Seconds(start);
  if (summary.exported != static_cast<int>(request.items.size()))
    fprintf(stderr, "export failed\n");
  return seconds;
}

void BM_ExportVsCp(benchmark::State& state) {
  const FileSet& set = kSets[state.range(0)];
  const std::string device_folder = Fixture(set);
  PodDeviceService* service = CreatePodDeviceService();
  PodDevice* device = service->CreateDevice(service, device_folder.c_str(), "path");

  const std::string cp_folder = g_root + "/cp-out", export_folder = g_root + "/export-out";
  ExportCatalogInfo request;
  request.type = kCategoryMusic;
  request.folder = wxString::FromUTF8(export_folder);
  std::vector<std::string> files;
  for (int i = 0; i < set.count; ++i) {
    files.push_back(device_folder + "/Music/" + FileName(i));
    request.items.push_back({"Music/" + FileName(i), "", wxString::Format("Song %d", i)});
  }

  double cp_seconds = 0, export_seconds = 0;
  std::vector<double> ratios;
  for (auto _ : state) {
    glidepath::RemoveTree(cp_folder);
    glidepath::RemoveTree(export_folder);
    mkdir(cp_folder.c_str(), 0777);
    double cp, exported;
    if (ratios.size() % 2 == 0) {
      exported = TimeExport(device, request);
      cp = TimeCp(files, cp_folder);
    } else {
      cp = TimeCp(files, cp_folder);
      exported = TimeExport(device, request);
    }
    state.SetIterationTime(exported);
    cp_seconds += cp;
    export_seconds += exported;
    ratios.push_back(cp / exported);
  }
  glidepath::RemoveTree(cp_folder);
  glidepath::RemoveTree(export_folder);
  service->FreeDevice(service, device);
  FreePodDeviceService(service);

  const double bytes = static_cast<double>(set.count) * set.size * state.iterations();
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["cp_MiB/s"] = bytes / cp_seconds / (1 << 20);
  state.counters["export_MiB/s"] = bytes / export_seconds / (1 << 20);
  // Export throughput as a share of cp's: the median of the iterations.
  std::sort(ratios.begin(), ratios.end());
  state.counters["vs_cp"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
  state.SetLabel(set.name);
}
BENCHMARK(BM_ExportVsCp)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(5.0);

}  // namespace

BENCHMARK_MAIN();
