// SPDX-License-Identifier: GPL-3.0-or-later
// Exports over USB through the real libimobiledevice from a simulated device
// whose link carries 30 MB/s and adds 1 ms to every request. One file at a
// time through the device table (BM_LargeFile, BM_PictureLibrary), and whole
// exports through the export engine as the window and glidepath-device run
// them, with the next file read on a second connection (BM_Export*). Goals:
// 2 MB photos at 27 MB/s or more, songs of 30 MB at 28.5 MB/s or more.
#include <benchmark/benchmark.h>
#include <glidepath/pod_device.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../export/bench_support.h"
#include "core/category.h"
#include "core/export/export_engine.h"
#include "device_fixture.h"
#include "usb_simulator.h"

namespace {

using device_test::TempFolder;

constexpr const char* kUdid = "00008030-0000BE4C40000001";
constexpr double kLinkRate = 30e6;
constexpr size_t kLargeSize = 96u << 20;
constexpr size_t kPictureSize = 2u << 20;
constexpr int kPictures = 120;
constexpr size_t kSongSize = 30u << 20;
constexpr int kSongs = 9;

std::string RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

std::string PictureName(int index) {
  char name[64];
  snprintf(name, sizeof name, "DCIM/100APPLE/IMG_%04d.JPG", index + 1);
  return name;
}

std::string SongName(int index) {
  return "iTunes_Control/Music/F0" + std::to_string(index) + "/SONG" + std::to_string(index) +
         ".m4a";
}

// The media area, the simulator and the opened device, made once.
struct Setup {
  Setup()
      : media(),
        sim({{kUdid,
              media.path(),
              "trusted",
              {{"bandwidth", std::to_string(static_cast<long>(kLinkRate))},
               {"latency_ms", "1"}}}}) {
    media.Write("DCIM/100APPLE/IMG_9000.MOV", RandomBytes(kLargeSize, 1));
    for (int i = 0; i < kPictures; ++i) media.Write(PictureName(i), RandomBytes(kPictureSize, i));
    for (int i = 0; i < kSongs; ++i) {
      media.Write(SongName(i), RandomBytes(kSongSize, static_cast<uint32_t>(1000 + i)));
    }
    service = CreatePodDeviceService();
    device = service->CreateDevice(service, kUdid, "usb");
    opened = sim.ready() && device->Init(device, work.path().c_str()) == 0;
  }
  ~Setup() {
    service->FreeDevice(service, device);
    FreePodDeviceService(service);
  }
  TempFolder media;
  TempFolder work;
  device_test::UsbSimulator sim;
  PodDeviceService* service = nullptr;
  PodDevice* device = nullptr;
  bool opened = false;
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

// Exports every file once per iteration, each under a name of its own.
void ExportEach(benchmark::State& state, const std::vector<std::pair<std::string, size_t>>& files) {
  Setup& setup = Shared();
  if (!setup.opened) return state.SkipWithError("the simulated device did not open");
  TempFolder out;
  double bytes = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < files.size(); ++i) {
      std::string target = out / ("file-" + std::to_string(i));
      if (setup.device->ExportFile(setup.device, files[i].first.c_str(), target.c_str(), nullptr) !=
          0) {
        return state.SkipWithError("export failed");
      }
      bytes += static_cast<double>(files[i].second);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
  state.counters["link_share"] = benchmark::Counter(bytes / kLinkRate, benchmark::Counter::kIsRate);
}

void BM_LargeFile(benchmark::State& state) {
  ExportEach(state, {{"DCIM/100APPLE/IMG_9000.MOV", kLargeSize}});
}
BENCHMARK(BM_LargeFile)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_PictureLibrary(benchmark::State& state) {
  std::vector<std::pair<std::string, size_t>> files;
  for (int i = 0; i < kPictures; ++i) files.emplace_back(PictureName(i), kPictureSize);
  ExportEach(state, files);
}
BENCHMARK(BM_PictureLibrary)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Exports the files as one export into a fresh folder per iteration.
void ExportAll(benchmark::State& state, const std::vector<std::pair<std::string, size_t>>& files) {
  Setup& setup = Shared();
  if (!setup.opened) return state.SkipWithError("the simulated device did not open");
  ExportCatalogInfo request;
  request.type = kCategoryMusic;
  for (const auto& file : files) {
    request.items.emplace_back(wxString::FromUTF8(file.first), wxString(),
                               wxString::FromUTF8(file.first.substr(file.first.rfind('/') + 1)),
                               file.second);
  }
  double bytes = 0;
  for (auto _ : state) {
    TempFolder out;
    request.folder = wxString::FromUTF8(out.path());
    QuietExchange exchange;
    ExportSettings settings;
    settings.read_ahead = state.range(0) != 0;
    const ExportSummary summary = ExportEngine(setup.device, exchange, settings).Run(request);
    if (summary.exported != static_cast<int>(files.size())) {
      return state.SkipWithError("export failed");
    }
    for (const auto& file : files) bytes += static_cast<double>(file.second);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
  state.counters["link_share"] = benchmark::Counter(bytes / kLinkRate, benchmark::Counter::kIsRate);
}

void BM_ExportPhotos(benchmark::State& state) {
  std::vector<std::pair<std::string, size_t>> files;
  for (int i = 0; i < kPictures; ++i) files.emplace_back(PictureName(i), kPictureSize);
  ExportAll(state, files);
  state.SetLabel("120 photos of 2 MB; goal: 27 MB/s");
}
// Argument: the next file read ahead (1) or not (0, as before).
void AheadOrNot(benchmark::internal::Benchmark* bench) {
  bench->ArgName("ahead")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
  bench->UseRealTime();
}
BENCHMARK(BM_ExportPhotos)->Apply(AheadOrNot);

void BM_ExportSongs(benchmark::State& state) {
  std::vector<std::pair<std::string, size_t>> files;
  for (int i = 0; i < kSongs; ++i) files.emplace_back(SongName(i), kSongSize);
  ExportAll(state, files);
  state.SetLabel("9 songs of 30 MB; goal: 28.5 MB/s");
}
BENCHMARK(BM_ExportSongs)->Apply(AheadOrNot);

}  // namespace

BENCHMARK_MAIN();
