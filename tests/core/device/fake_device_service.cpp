// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/device/fake_device_service.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "core/app_data.h"
#include "core/device/do_detect_device.h"
#include "core/util/plist_util.h"

namespace glidepath_test {

namespace {

// Serves scripted devices through the function tables that detection calls, so tests run without
// hardware. Each table's impl points back to the C++ object behind it: the service for the service
// table, a FakeDevice for a device table. CreateDevice finds an entry by value and type, copies it
// into a new FakeDevice and hands out the address of the table embedded in it; later calls get
// back to the FakeDevice through impl, and FreeDevice deletes it. Answers come from the copied
// entry, while counters and call lists live in the service, which must therefore outlive its
// devices.
struct FakeDevice {
  PodDevice table{};
  FakeDeviceService* service = nullptr;
  FakeDeviceEntry entry;
  std::mutex mutex;
  std::condition_variable changed;
  bool interrupted = false;
};

// Valid only for a table that Create set up, since impl is cast without a check.
FakeDevice* Of(PodDevice* self) { return static_cast<FakeDevice*>(self->impl); }

// The count is independent of the items: Group("name", "Road Trip", 4) says 4 over an empty array.
// The label's key varies because playlists use "name" and books use "catalog".
plist_t Group(const char* label_key, const char* label, uint64_t number) {
  plist_t group = plist_new_dict();
  plist_dict_set_item(group, label_key, plist_new_string(label));
  plist_dict_set_item(group, "number", plist_new_uint(number));
  plist_dict_set_item(group, "item", plist_new_array());
  return group;
}

plist_t Catalogue(uint64_t number) {
  plist_t catalogue = plist_new_dict();
  plist_dict_set_item(catalogue, "number", plist_new_uint(number));
  plist_dict_set_item(catalogue, "item", plist_new_array());
  return catalogue;
}

// A camera roll of `number` pictures whose files cannot be read: its count
// is the number of its items, as on a device.
plist_t CameraRoll(uint64_t number) {
  plist_t catalogue = Catalogue(number);
  plist_t items = plist_util::Item(catalogue, "item");
  for (uint64_t i = 0; i < number; ++i) {
    // The zeros are a fixed prefix, not padding: the first item is IMG_0001.JPG, a tenth would be
    // IMG_00010.JPG.
    const std::string name = "IMG_000" + std::to_string(i + 1) + ".JPG";
    plist_t item = plist_new_dict();
    plist_dict_set_item(item, "name", plist_new_string(name.c_str()));
    plist_dict_set_item(item, "path", plist_new_string(("/DCIM/100APPLE/" + name).c_str()));
    plist_array_append_item(items, item);
  }
  return catalogue;
}

plist_t Info(PodDevice* self) {
  const FakeDeviceEntry& entry = Of(self)->entry;
  plist_t info = plist_new_dict();
  if (entry.name) plist_dict_set_item(info, "DeviceName", plist_new_string(entry.name->c_str()));
  plist_dict_set_item(info, "Type", plist_new_string(entry.product_type.c_str()));
  return info;
}

int Init(PodDevice* self, const char* folder) {
  FakeDevice* device = Of(self);
  // Recorded before the outcome is decided, so an Init that hangs or fails is listed too.
  device->service->init_folders.push_back(folder);
  if (device->entry.hangs) {
    std::unique_lock<std::mutex> lock(device->mutex);
    ++device->service->hanging;
    // The predicate covers an interrupt that came before the wait as well as spurious wake-ups.
    // Nothing clears the flag, so another Init on the same device would fail without waiting.
    device->changed.wait(lock, [device] { return device->interrupted; });
    --device->service->hanging;
    return -1;
  }
  return device->entry.init_result;
}

void Interrupt(PodDevice* self) {
  FakeDevice* device = Of(self);
  ++device->service->interrupts;
  // Init tests the flag under this same mutex, so the wake-up cannot slip in between its test and
  // its sleep.
  std::lock_guard<std::mutex> lock(device->mutex);
  device->interrupted = true;
  device->changed.notify_all();
}

// A scripted status wins; otherwise the answer follows from init_result, whether or not Init has
// run. An init_result of 3 gives POD_STATUS_GONE, and an unlisted one such as 5 gives
// POD_STATUS_FAILED.
int Status(PodDevice* self) {
  const FakeDeviceEntry& entry = Of(self)->entry;
  if (entry.status) return *entry.status;
  switch (entry.init_result) {
    case 0:
      return POD_STATUS_READY;
    case 3:
      return POD_STATUS_GONE;
    case 4:
      return POD_STATUS_PASSCODE;
    default:
      return POD_STATUS_FAILED;
  }
}

// Null stands for a category without a catalogue, unlike Catalogue(0), which is a dictionary with
// a count of 0.
plist_t None(PodDevice*, uint32_t, uint32_t) { return nullptr; }

// The table holds plain function pointers, so the lambdas capture nothing and reach device state
// only through self. Create sets impl afterwards.
void FillTable(PodDevice* table) {
  table->Init = Init;
  table->GetInfo = Info;
  table->ExportFile = [](PodDevice*, const char*, const char*, PodProgressCallback) { return -1; };
  table->ExportDirectory = [](PodDevice*, const char*, const char*) { return -1; };
  table->GetMusicList = [](PodDevice*, uint32_t, uint32_t) { return Catalogue(3); };
  table->GetPlaylistList = [](PodDevice*, uint32_t, uint32_t) {
    plist_t playlists = plist_new_array();
    plist_array_append_item(playlists, Group("name", "Road Trip", 4));
    return playlists;
  };
  table->GetMovieList = None;
  table->GetPodcastList = None;
  table->GetTVShowList = None;
  table->GetAudiobookList = None;
  table->GetVoiceMemoList = None;
  table->GetRingtoneList = None;
  table->GetPhotoList = [](PodDevice*, uint32_t, uint32_t) { return Catalogue(6); };
  table->GetBookList = [](PodDevice*, uint32_t, uint32_t) {
    plist_t books = plist_new_array();
    plist_array_append_item(books, Group("catalog", "Novels", 2));
    plist_array_append_item(books, Group("catalog", "Poems", 1));
    return books;
  };
  table->GetCameraRollList = [](PodDevice* self, uint32_t, uint32_t) {
    return CameraRoll(Of(self)->entry.camera_roll);
  };
  table->GetStatus = Status;
  table->Interrupt = Interrupt;
  table->ReadFileRange = [](PodDevice*, const char*, uint64_t, uint32_t, void*, uint32_t* got) {
    *got = 0;
    return -1;
  };
}

void ReleaseRecords() {
  wxMutexLocker lock(AppData::current_device_list_lock_);
  DeviceContextList& list = AppData::current_device_list_;
  for (int i = 0; i < list.count; ++i) {
    ReleaseDeviceRecord(list.items[i]);
    list.items[i].connected = false;
  }
  list.count = 0;
  list.current_index = 0;
}

}  // namespace

FakeDeviceService::FakeDeviceService(std::vector<FakeDeviceEntry> devices)
    : devices_(std::move(devices)) {
  table_.GetDeviceList = GetDeviceList;
  table_.CreateDevice = CreateDevice;
  table_.FreeDevice = FreeDevice;
  table_.UsbmuxdAnswered = UsbmuxdAnswered;
  // This pointer is why the class cannot be copied: a copied table would still lead to the first
  // object.
  table_.impl = this;
}

FakeDeviceService::~FakeDeviceService() = default;

PodDevice* FakeDeviceService::Create(const FakeDeviceEntry& entry) {
  auto* device = new FakeDevice();
  device->service = this;
  device->entry = entry;
  FillTable(&device->table);
  device->table.impl = device;
  return &device->table;
}

plist_t FakeDeviceService::GetDeviceList(PodDeviceService* self) {
  auto* service = static_cast<FakeDeviceService*>(self->impl);
  plist_t list = plist_new_array();
  // Entries with create_fails are listed too, which gives a device that is found but cannot be
  // created.
  for (const FakeDeviceEntry& entry : service->devices_) {
    plist_t item = plist_new_dict();
    plist_dict_set_item(item, "type", plist_new_string(entry.type.c_str()));
    plist_dict_set_item(item, "value", plist_new_string(entry.value.c_str()));
    plist_array_append_item(list, item);
  }
  return list;
}

PodDevice* FakeDeviceService::CreateDevice(PodDeviceService* self, const char* value,
                                           const char* type) {
  auto* service = static_cast<FakeDeviceService*>(self->impl);
  // Requests that end in null are recorded as well.
  service->created.push_back(value);
  for (const FakeDeviceEntry& entry : service->devices_) {
    if (entry.value == value && entry.type == type) {
      return entry.create_fails ? nullptr : service->Create(entry);
    }
  }
  return nullptr;
}

// The table is a member of the deleted FakeDevice, so the pointer is dead afterwards. It must be a
// non-null one from Create.
void FakeDeviceService::FreeDevice(PodDeviceService* self, PodDevice* device) {
  auto* service = static_cast<FakeDeviceService*>(self->impl);
  ++service->freed;
  delete Of(device);
}

int FakeDeviceService::UsbmuxdAnswered(PodDeviceService* self) {
  return static_cast<FakeDeviceService*>(self->impl)->usbmuxd_answers ? 1 : 0;
}

ScopedDeviceService::ScopedDeviceService(PodDeviceService* table)
    : previous_(AppData::device_service_.Swap(table)) {}

ScopedDeviceService::~ScopedDeviceService() {
  // Records go first, while the service they were made through is still installed.
  ReleaseRecords();
  AppData::device_service_.Swap(previous_);
}

// Members are destroyed in reverse order, so scope_ releases the records and restores the old
// service while fake_ is still alive.
ScopedFakeDeviceService::ScopedFakeDeviceService(std::vector<FakeDeviceEntry> devices)
    : fake_(std::move(devices)), scope_(fake_.table()) {}

}  // namespace glidepath_test
