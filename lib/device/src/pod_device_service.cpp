// SPDX-License-Identifier: GPL-3.0-or-later
// The C tables of the device library over the C++ devices.
#include <glidepath/local_files.h>
#include <glidepath/pod_device.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "afc_mounts.h"
#include "device_list.h"
#include "ipod_device.h"
#include "ipod_layout.h"
#include "media_device.h"
#include "usb_device.h"

namespace glidepath {

// Offers the C++ devices to C callers as tables of function pointers: a service table lists and
// creates devices, and a device table forwards its calls to the MediaDevice kept in its impl. For
// a listing, usbmuxd's devices, the added folders and the mounted ones go through
// ComposeDeviceList, USB entries first, and come out as a plist array of type and value pairs. The
// caller hands such a pair back to CreateDevice, which picks the device class from it. The added
// folders and usbmuxd's last answer are shared between calls under one mutex. A device must be
// freed before it is lost, as only its table points to it.
std::vector<std::pair<std::string, std::string>> ComposeDeviceList(
    const std::vector<std::string>& usb_devices, const std::vector<std::string>& added_folders,
    const std::vector<std::string>& mounted_folders) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const std::string& udid : usb_devices) entries.emplace_back(kUsbEntryType, udid);
  std::set<std::string> seen;
  const std::set<std::string> usb(usb_devices.begin(), usb_devices.end());
  // Added folders go first, so a path that is in both lists keeps its earlier place. The lists are
  // told apart by address, which is why the loop runs over pointers and not copies.
  for (const auto* folders : {&added_folders, &mounted_folders}) {
    for (const std::string& folder : *folders) {
      // A device the desktop mounted is listed once, through USB, when
      // usbmuxd reports it too.
      if (folders == &mounted_folders && usb.count(GvfsMountUdid(folder)) != 0) continue;
      std::string canonical = RealPath(folder);
      // Comparing resolved paths drops duplicates: if "/a/pod" and "/b/link" both resolve to
      // "/a/pod", the second insert fails and one entry remains. A path that is no directory is
      // dropped before it enters the set.
      if (!IsDirectory(canonical) || !seen.insert(canonical).second) continue;
      entries.emplace_back(IsIpodFolder(canonical) ? kIpodEntryType : kFolderEntryType, canonical);
    }
  }
  return entries;
}

namespace {

constexpr const char* kMountTable = "/proc/self/mounts";

// The mutex guards both other fields.
struct ServiceState {
  std::mutex mutex;
  std::vector<std::string> folders;
  // Starts true, so no failure is reported before the first listing has asked usbmuxd.
  bool usbmuxd_answered = true;
};

// The cast from void* is only valid because ServiceCreateDevice stores a MediaDevice pointer.
// Storing a pointer to a derived class there could give a wrong address here.
MediaDevice* Impl(PodDevice* self) { return static_cast<MediaDevice*>(self->impl); }

int DeviceInit(PodDevice* self, const char* folder) { return Impl(self)->Init(folder); }

plist_t DeviceGetInfo(PodDevice* self) { return Impl(self)->GetInfo(); }

int DeviceExportFile(PodDevice* self, const char* source, const char* destination,
                     PodProgressCallback callback) {
  return Impl(self)->ExportFile(source, destination, callback);
}

// Differs from DeviceExportFile only in the final false.
int DeviceExportFileExclusive(PodDevice* self, const char* source, const char* destination,
                              PodProgressCallback callback) {
  return Impl(self)->ExportFile(source, destination, callback, false);
}

int DeviceExportFileToDescriptor(PodDevice* self, const char* source, int fd,
                                 PodProgressCallback callback, uint64_t* written) {
  return Impl(self)->ExportFileTo(source, fd, callback, written);
}

int DeviceExportDirectory(PodDevice* self, const char* source, const char* destination) {
  return Impl(self)->ExportDirectory(source, destination);
}

int DeviceGetStatus(PodDevice* self) { return Impl(self)->Status(); }

void DeviceInterrupt(PodDevice* self) { Impl(self)->Interrupt(); }

int DeviceReadAhead(PodDevice* self, const char* source) { return Impl(self)->ReadAhead(source); }

int DeviceReadFileRange(PodDevice* self, const char* source, uint64_t offset, uint32_t length,
                        void* buffer, uint32_t* got) {
  return Impl(self)->ReadFileRange(source, offset, length, buffer, got);
}

int DeviceExportDirectoryWithProgress(PodDevice* self, const char* source, const char* destination,
                                      PodProgressCallback callback) {
  return Impl(self)->ExportDirectory(source, destination, callback);
}

// A C function pointer has no room for an extra argument, so the category is fixed at compile time
// and each list entry of the table gets its own instance.
template <Category kCategory>
plist_t DeviceGetList(PodDevice* self, uint32_t first, uint32_t count) {
  return Impl(self)->GetCatalog(kCategory, first, count);
}

// The returned array belongs to the caller.
plist_t ServiceGetDeviceList(PodDeviceService* self) {
  auto* state = static_cast<ServiceState*>(self->impl);
  std::vector<std::string> folders;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    // Copied so that the lock is not held while usbmuxd and the mount table are read; a folder
    // added meanwhile shows up in the next listing.
    folders = state->folders;
  }
  bool answered = false;
  const std::vector<std::string> usb = ListUsbDevices(&answered);
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    // When two listings overlap, the one that stores its answer last decides what
    // ServiceUsbmuxdAnswered returns.
    state->usbmuxd_answered = answered;
  }
  plist_t list = plist_new_array();
  for (const auto& entry : ComposeDeviceList(usb, folders, FindAfcMounts(kMountTable))) {
    plist_t dict = plist_new_dict();
    // The dictionary takes over the string nodes and the array takes over the dictionary, so
    // nothing is freed here.
    plist_dict_set_item(dict, "type", plist_new_string(entry.first.c_str()));
    plist_dict_set_item(dict, "value", plist_new_string(entry.second.c_str()));
    plist_array_append_item(list, dict);
  }
  return list;
}

int ServiceUsbmuxdAnswered(PodDeviceService* self) {
  auto* state = static_cast<ServiceState*>(self->impl);
  std::lock_guard<std::mutex> lock(state->mutex);
  return state->usbmuxd_answered ? 1 : 0;
}

PodDevice* ServiceCreateDevice(PodDeviceService*, const char* value, const char* type) {
  // A std::string must not be built from a null pointer, so null arguments become empty strings.
  std::string id = value != nullptr ? value : "";
  std::string kind = type != nullptr ? type : "";
  // An entry of an unknown kind becomes a device that reports nothing. A
  // player given as a plain folder is read as a player all the same.
  std::unique_ptr<MediaDevice> device;
  if (kind == kUsbEntryType) {
    device = NewUsbDevice(id);
  } else if (kind == kIpodEntryType || (kind == kFolderEntryType && IsIpodFolder(RealPath(id)))) {
    device = NewIpodDevice(id);
  } else {
    device = NewFolderDevice(kind == kFolderEntryType ? id : "");
  }
  // The parentheses zero the table, so an entry that is not set below stays null.
  PodDevice* table = new PodDevice();
  table->Init = DeviceInit;
  table->GetInfo = DeviceGetInfo;
  table->ExportFile = DeviceExportFile;
  table->ExportFileExclusive = DeviceExportFileExclusive;
  table->ExportDirectory = DeviceExportDirectory;
  table->ExportDirectoryWithProgress = DeviceExportDirectoryWithProgress;
  table->GetMusicList = DeviceGetList<Category::kMusic>;
  table->GetPlaylistList = DeviceGetList<Category::kPlaylists>;
  table->GetMovieList = DeviceGetList<Category::kMovies>;
  table->GetPodcastList = DeviceGetList<Category::kPodcasts>;
  table->GetTVShowList = DeviceGetList<Category::kTvShows>;
  table->GetAudiobookList = DeviceGetList<Category::kAudiobooks>;
  table->GetVoiceMemoList = DeviceGetList<Category::kVoiceMemos>;
  table->GetRingtoneList = DeviceGetList<Category::kRingtones>;
  table->GetPhotoList = DeviceGetList<Category::kPhotos>;
  table->GetBookList = DeviceGetList<Category::kBooks>;
  table->GetCameraRollList = DeviceGetList<Category::kCameraRoll>;
  table->GetStatus = DeviceGetStatus;
  table->ReadFileRange = DeviceReadFileRange;
  table->ExportFileToDescriptor = DeviceExportFileToDescriptor;
  table->Interrupt = DeviceInterrupt;
  // Left null for a device that does not read ahead, so callers must test this entry before
  // calling it.
  if (device->ReadsAhead()) table->ReadAhead = DeviceReadAhead;
  // Ownership passes to the table here, and ServiceFreeDevice takes it back.
  table->impl = device.release();
  return table;
}

void ServiceFreeDevice(PodDeviceService*, PodDevice* device) {
  if (device == nullptr) return;
  // The device goes first, since the table holds the pointer to it.
  delete Impl(device);
  delete device;
}

}  // namespace
}  // namespace glidepath

extern "C" {

PodDeviceService* CreatePodDeviceService(void) {
  PodDeviceService* service = new PodDeviceService();
  service->GetDeviceList = glidepath::ServiceGetDeviceList;
  service->CreateDevice = glidepath::ServiceCreateDevice;
  service->FreeDevice = glidepath::ServiceFreeDevice;
  service->UsbmuxdAnswered = glidepath::ServiceUsbmuxdAnswered;
  service->impl = new glidepath::ServiceState();
  return service;
}

// A table that was not made here (a test's fake) is left to its owner.
static bool IsOwnService(const PodDeviceService* service) {
  // A service is recognised by the address of its list function, so replacing that entry would
  // make the functions below ignore the table. A match is also what allows impl to be cast to
  // ServiceState.
  return service != nullptr && service->GetDeviceList == glidepath::ServiceGetDeviceList;
}

void FreePodDeviceService(PodDeviceService* service) {
  if (!IsOwnService(service)) return;
  delete static_cast<glidepath::ServiceState*>(service->impl);
  delete service;
}

void PodDeviceServiceAddFolder(PodDeviceService* service, const char* folder) {
  if (!IsOwnService(service) || folder == nullptr || *folder == '\0') return;
  auto* state = static_cast<glidepath::ServiceState*>(service->impl);
  std::lock_guard<std::mutex> lock(state->mutex);
  // Neither existence nor duplicates are checked here: ComposeDeviceList does so at each listing,
  // so a folder may be added before it exists.
  state->folders.emplace_back(folder);
}

}  // extern "C"
