// SPDX-License-Identifier: GPL-3.0-or-later
// Building every catalogue of a large folder device (50,000 songs and 20,000
// photos, written once by the demo-device tool), as detection does: open,
// information, then the eleven lists. Goal: under 2 s.
#include <benchmark/benchmark.h>
#include <glidepath/pod_device.h>

#include <cstdio>
#include <string>

#include "catalog_builder.h"
#include "device_getters.h"
#include "media_device.h"

namespace {

// Times a whole detection pass through the device service, and separately the media library and
// picture readers called directly on a folder device. All of them read the folder named here,
// which main may replace from the command line and must settle before the benchmarks run.
std::string g_device = GLIDEPATH_BENCH_DEVICE;

void BM_AllCatalogues(benchmark::State& state) {
  PodDeviceService* service = CreatePodDeviceService();
  uint64_t items = 0;
  for (auto _ : state) {
    PodDevice* device = service->CreateDevice(service, g_device.c_str(), "path");
    plist_free(device->GetInfo(device));
    // Reset each pass, so the counter reports one detection rather than a sum over iterations.
    items = 0;
    for (auto getter : kGetters) {
      plist_t list = (device->*getter)(device, 0, 0);
      if (list != nullptr && plist_get_node_type(list) == PLIST_DICT) {
        // Counts only the entries directly in a list's "item" array; anything nested inside them
        // is left out.
        items += plist_array_get_size(plist_dict_get_item(list, "item"));
      }
      plist_free(list);
    }
    service->FreeDevice(service, device);
  }
  state.counters["flat_items"] = static_cast<double>(items);
  FreePodDeviceService(service);
}
BENCHMARK(BM_AllCatalogues)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The two largest parts on their own.
template <void (*kRead)(glidepath::DeviceFiles&, glidepath::Catalogs*)>
void BM_Part(benchmark::State& state) {
  // Opened outside the loop, so only reading is timed. Each pass fills a fresh Catalogs, which
  // keeps results from piling up.
  auto device = glidepath::NewFolderDevice(g_device);
  for (auto _ : state) {
    glidepath::Catalogs catalogs;
    kRead(*device, &catalogs);
    benchmark::DoNotOptimize(catalogs);
  }
}
BENCHMARK_TEMPLATE(BM_Part, glidepath::ReadMediaLibrary)
    ->Name("BM_MediaDatabase")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Part, glidepath::ReadPictures)
    ->Name("BM_PictureFolders")
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has already taken its own flags out of argv. The bound leaves a trailing --device
  // without a value ignored, and the last of several wins.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--device") g_device = argv[i + 1];
  }
  // Stops with exit code 1 before anything is timed if the folder has no readable
  // DeviceInfo.plist.
  FILE* probe = fopen((g_device + "/DeviceInfo.plist").c_str(), "r");
  if (probe == nullptr) {
    fprintf(stderr, "no benchmark device at %s: build the target device_bench_fixture\n",
            g_device.c_str());
    return 1;
  }
  fclose(probe);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
