// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a full iPod classic (40,000 songs, twenty playlists) as detection
// reads a player: from the start of its reading, through the reader program
// and its answer, to every catalogue built. Goal: under 2 s.
#include <benchmark/benchmark.h>
#include <glidepath/ipod_reader.h>
#include <glidepath/local_files.h>
#include <glidepath/pod_device.h>

#include <string>

#include "device_getters.h"

namespace {

void BM_IpodCatalogues(benchmark::State& state) {
  PodDeviceSetIpodReader(GLIDEPATH_IPOD_READER);
  PodDeviceService* service = CreatePodDeviceService();
  const std::string work = glidepath::MakeTempDir("glidepath-ipod-bench");
  uint64_t songs = 0;
  for (auto _ : state) {
    PodDevice* device = service->CreateDevice(service, GLIDEPATH_BENCH_IPOD, kPodEntryTypeIpod);
    device->Init(device, work.c_str());
    plist_free(device->GetInfo(device));
    for (auto getter : kGetters) {
      plist_t list = (device->*getter)(device, 0, 0);
      if (getter == &PodDevice::GetMusicList && list != nullptr)
        songs = plist_array_get_size(plist_dict_get_item(list, "item"));
      plist_free(list);
    }
    service->FreeDevice(service, device);
  }
  state.counters["songs"] = static_cast<double>(songs);
  glidepath::RemoveTree(work);
  FreePodDeviceService(service);
}
BENCHMARK(BM_IpodCatalogues)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
