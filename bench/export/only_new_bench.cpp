// SPDX-License-Identifier: GPL-3.0-or-later
// "Only new" on a device of 50,000 songs (GLIDEPATH_BENCH_SONGS sets another
// count: 200000 for the largest libraries). Goals: deciding which items were
// exported before takes under 0.2 s (one indexed query) at 50,000; a second
// export of the unchanged device copies nothing and ends in under 2 s, at
// 200,000 songs too.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <glidepath/local_files.h>
#include <glidepath/pod_device.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "core/export/export_engine.h"
#include "core/export/export_memory.h"

namespace {

const int kSongs = [] {
  const char* text = std::getenv("GLIDEPATH_BENCH_SONGS");
  const int songs = text != nullptr ? std::atoi(text) : 0;
  return songs > 0 ? songs : 50000;
}();
const std::string g_root = GLIDEPATH_EXPORT_BENCH_DIR;

std::string SongPath(int i) {
  char path[48];
  snprintf(path, sizeof path, "iTunes_Control/Music/F%02d/%05d.m4a", i % 50, i);
  return path;
}

// The catalogue's view of the device: path, size and date per song.
ExportCatalogInfo Request(const std::string& folder) {
  ExportCatalogInfo request;
  request.type = kCategoryMusic;
  request.folder = wxString::FromUTF8(folder);
  for (int i = 0; i < kSongs; ++i) {
    request.items.push_back({wxString::FromUTF8(SongPath(i)), "", wxString::Format("Song %d", i),
                             16, std::to_string(1700000000 + i)});
  }
  return request;
}

// Small songs, written once per count: the time goes into the bookkeeping,
// not into bytes.
std::string Device() {
  const std::string device = g_root + "/only-new-device-" + std::to_string(kSongs);
  const std::string stamp = device + "/.complete";
  if (glidepath::IsRegularFile(stamp)) return device;
  glidepath::RemoveTree(device);
  mkdir(g_root.c_str(), 0777);
  mkdir(device.c_str(), 0777);
  mkdir((device + "/iTunes_Control").c_str(), 0777);
  mkdir((device + "/iTunes_Control/Music").c_str(), 0777);
  for (int folder = 0; folder < 50; ++folder) {
    char name[64];
    snprintf(name, sizeof name, "/iTunes_Control/Music/F%02d", folder);
    mkdir((device + name).c_str(), 0777);
  }
  for (int i = 0; i < kSongs; ++i) {
    const int fd = open((device + "/" + SongPath(i)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || !glidepath::WriteAll(fd, "sixteen bytes...", 16)) {
      fprintf(stderr, "cannot write the benchmark device in %s\n", device.c_str());
      exit(1);
    }
    close(fd);
  }
  close(open(stamp.c_str(), O_WRONLY | O_CREAT, 0644));
  return device;
}

// The first export (timed as a counter), then the second, unchanged one.
void BM_SecondOnlyNewExport(benchmark::State& state) {
  const std::string device_folder = Device();
  const std::string out = g_root + "/only-new-out", memory = g_root + "/only-new.sqlite";
  glidepath::RemoveTree(out);
  for (const char* suffix : {"", "-wal", "-shm"}) unlink((memory + suffix).c_str());
  PodDeviceService* service = CreatePodDeviceService();
  PodDevice* device = service->CreateDevice(service, device_folder.c_str(), "path");
  const ExportCatalogInfo request = Request(out);
  ExportSettings settings;
  settings.copy_rule = kCopyRuleSkip;
  settings.memory = {memory, "serial:BENCH", true};
  QuietExchange exchange;

  auto start = std::chrono::steady_clock::now();
  ExportSummary first = ExportEngine(device, exchange, settings).Run(request);
  const double first_seconds = Seconds(start);
  if (first.exported != kSongs) fprintf(stderr, "the first export failed\n");

  for (auto _ : state) {
    start = std::chrono::steady_clock::now();
    ExportSummary again = ExportEngine(device, exchange, settings).Run(request);
    state.SetIterationTime(Seconds(start));
    if (again.exported != 0 || again.report.skipped_before != kSongs) {
      state.SkipWithError("the second export copied something");
    }
  }
  service->FreeDevice(service, device);
  FreePodDeviceService(service);
  glidepath::RemoveTree(out);
  state.counters["first_export_s"] = first_seconds;
  state.SetLabel("goal: < 2 s per second export");
}
BENCHMARK(BM_SecondOnlyNewExport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Reading a device's records (one query on the key's index) and deciding
// for every item, with another device's records in the same file.
void BM_DecideAlreadyExported(benchmark::State& state) {
  const std::string memory = g_root + "/decide.sqlite";
  for (const char* suffix : {"", "-wal", "-shm"}) unlink((memory + suffix).c_str());
  mkdir(g_root.c_str(), 0777);
  const ExportCatalogInfo request = Request("/out");
  {
    ExportMemory fill(memory);
    for (const char* device : {"serial:OTHER", "serial:BENCH"}) {
      for (const ExportItemInfo& item : request.items) {
        fill.Remember(device, item, "/out/" + item.title.utf8_string() + ".m4a");
      }
    }
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    ExportMemory memory_file(memory);
    memory_file.Load("serial:BENCH");
    int known = 0;
    for (const ExportItemInfo& item : request.items) known += memory_file.Find(item) != nullptr;
    state.SetIterationTime(Seconds(start));
    if (known != kSongs) state.SkipWithError("not every item was known");
  }
  state.SetLabel("goal: < 0.2 s for 50,000 items");
}
BENCHMARK(BM_DecideAlreadyExported)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
