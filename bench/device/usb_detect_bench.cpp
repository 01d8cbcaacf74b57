// SPDX-License-Identifier: GPL-3.0-or-later
// Detection of a USB device over a simulated link of 30 MB/s with 1 ms per
// request, as the window does it: open, information, then the eleven lists
// with their counts. The devices: a phone whose photo library knows every
// picture (2,006 and 20,000 photos), the same 20,000 photos with no library
// to read, and the demo device of 2,006 photos, whose library knows only
// some of them and none of their sizes. Goal: 20,000 photos in under 3 s.
#include <benchmark/benchmark.h>
#include <glidepath/pod_device.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "demo_writers.h"
#include "device_fixture.h"
#include "device_getters.h"
#include "usb_simulator.h"

namespace {

using device_test::TempFolder;

constexpr int kPerFolder = 1000;
constexpr int64_t kFirstTaken = 1700000000;

struct BenchDevice {
  const char* udid;
  int photos;
  bool library;  // false: no photo library on the device
  bool demo;     // written by the demo-device tool instead
};

const BenchDevice kDevices[] = {
    {"00008030-00000000DE7EC001", 2006, true, false},
    {"00008030-00000000DE7EC002", 20000, true, false},
    {"00008030-00000000DE7EC003", 20000, false, false},
    {"00008030-00000000DE7EC004", 2000, false, true},
};

// A phone's camera roll: a thousand pictures a folder, each a few hundred
// bytes (detection reads none of them), the library knowing every one.
void WritePhone(const TempFolder& media, const BenchDevice& device) {
  std::vector<demo::LibraryAsset> assets;
  for (int i = 0; i < device.photos; ++i) {
    char folder[32], file[32];
    snprintf(folder, sizeof folder, "DCIM/%dAPPLE", 100 + i / kPerFolder);
    snprintf(file, sizeof file, "IMG_%04d.%s", i % 10000, i % 10 == 9 ? "MOV" : "HEIC");
    const std::string content(300 + i % 200, static_cast<char>('a' + i % 26));
    media.Write(std::string(folder) + "/" + file, content);
    demo::LibraryAsset asset;
    asset.folder = folder;
    asset.file = file;
    asset.taken = kFirstTaken + i * 60;
    asset.kind = i % 10 == 9 ? 1 : 0;
    asset.duration = asset.kind == 1 ? 12.5 : 0;
    asset.size = content.size();
    assets.push_back(asset);
  }
  if (device.library) {
    demo::WritePhotoLibrary(media / "PhotoData/Photos.sqlite", demo::PhotoSchema::kIos16, assets,
                            {});
  }
}

struct Setup {
  Setup() {
    std::vector<device_test::SimDevice> sims;
    for (const BenchDevice& device : kDevices) {
      auto& media = media_[device.udid];
      media.reset(new TempFolder());
      if (device.demo) {
        demo::RunTool({GLIDEPATH_DEMO_DEVICE_TOOL, "--out", media->path() + "/device", "--photos",
                       std::to_string(device.photos)});
      } else {
        WritePhone(*media, device);
      }
      sims.push_back({device.udid,
                      device.demo ? media->path() + "/device" : media->path(),
                      "trusted",
                      {{"bandwidth", "30000000"}, {"latency_ms", "1"}}});
    }
    sim.reset(new device_test::UsbSimulator(sims));
  }
  std::map<std::string, std::unique_ptr<TempFolder>> media_;
  std::unique_ptr<device_test::UsbSimulator> sim;
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

void BM_UsbDetection(benchmark::State& state, size_t index) {
  const BenchDevice& bench = kDevices[index];
  Setup& setup = Shared();
  if (!setup.sim->ready()) return state.SkipWithError("the simulator did not start");
  PodDeviceService* service = CreatePodDeviceService();
  uint64_t pictures = 0, requests = 0;
  for (auto _ : state) {
    TempFolder work;
    const uint64_t before = setup.sim->Stats(bench.udid)["afc_requests"];
    PodDevice* device = service->CreateDevice(service, bench.udid, "usb");
    if (device->Init(device, work.path().c_str()) != 0) {
      service->FreeDevice(service, device);
      FreePodDeviceService(service);
      return state.SkipWithError("the simulated device did not open");
    }
    plist_free(device->GetInfo(device));
    pictures = 0;
    for (auto getter : kGetters) {
      plist_t list = (device->*getter)(device, 0, 0);
      const bool picture_list =
          getter == &PodDevice::GetCameraRollList || getter == &PodDevice::GetPhotoList;
      if (picture_list && list != nullptr && plist_get_node_type(list) == PLIST_DICT) {
        pictures += plist_array_get_size(plist_dict_get_item(list, "item"));
      }
      plist_free(list);
    }
    service->FreeDevice(service, device);
    state.PauseTiming();
    requests = setup.sim->Stats(bench.udid)["afc_requests"] - before;
    state.ResumeTiming();
  }
  state.counters["pictures"] = static_cast<double>(pictures);
  state.counters["afc_requests"] = static_cast<double>(requests);
  FreePodDeviceService(service);
}
#define DETECTION(name, index)                    \
  BENCHMARK_CAPTURE(BM_UsbDetection, name, index) \
      ->Unit(benchmark::kMillisecond)             \
      ->Iterations(2)                             \
      ->UseRealTime()
DETECTION(library_2006_photos, 0);
DETECTION(library_20000_photos, 1);
DETECTION(no_library_20000_photos, 2);
DETECTION(demo_device_2006_photos, 3);

}  // namespace

BENCHMARK_MAIN();
