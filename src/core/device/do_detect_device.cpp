// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/device/do_detect_device.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include <glidepath/ipod_reader.h>
#include <plist/plist.h>
#include <wx/intl.h>

#include "core/app_data.h"
#include "core/category.h"
#include "core/device/device_messages.h"
#include "core/events.h"
#include "core/pictures/camera_roll_rules.h"
#include "core/pictures/thumbnail_cache.h"
#include "core/util/plist_util.h"
#include "core/util/zl_app_path.h"

namespace {

// The working folder also holds the options folder and the language file; a
// device folder must never take one of their names.
const char* const kReservedFolderNames[] = {"options"};

constexpr size_t kMaxPlainNameLength = 64;
constexpr size_t kMaxDerivedStemLength = 32;

bool IsPlainNameChar(wxUniChar c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// USB identifiers are hex digits with at most a dash; anything else (path
// syntax, dots, spaces, non-ASCII) comes from a device that should not be
// trusted to name a folder that is deleted recursively.
bool IsPlainName(const wxString& id) {
  if (id.empty() || id.length() > kMaxPlainNameLength) return false;
  if (!std::all_of(id.begin(), id.end(), IsPlainNameChar)) return false;
  for (const char* reserved : kReservedFolderNames) {
    if (id.CmpNoCase(reserved) == 0) return false;
  }
  return true;
}

// FNV-1a keeps derived names of different identifiers apart.
uint64_t HashOf(const wxScopedCharBuffer& bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (size_t i = 0; i < bytes.length(); ++i) {
    hash ^= static_cast<unsigned char>(bytes.data()[i]);
    hash *= 1099511628211ull;
  }
  return hash;
}

// Players whose database could not be read and that were said so: said once
// while they stay listed, not again at every detection. Detection only, under
// current_device_list_lock_.
std::set<wxString> told_unreadable;

bool DatabaseUnreadable(plist_t info) {
  plist_t node = plist_util::Item(info, kPodInfoDatabaseUnreadable);
  uint8_t value = 0;
  if (node != nullptr && plist_get_node_type(node) == PLIST_BOOLEAN)
    plist_get_bool_val(node, &value);
  return value != 0;
}

// Whether a player listed now has a database that could not be read and was
// not said so yet.
bool TellUnreadable(const DeviceContextList& list) {
  std::set<wxString> unreadable;
  for (int i = 0; i < list.count; ++i) {
    const DeviceContext& record = list.items[i];
    if (record.connected && DatabaseUnreadable(record.info)) unreadable.insert(record.id);
  }
  bool tell = false;
  for (const wxString& id : unreadable) tell = tell || told_unreadable.count(id) == 0;
  told_unreadable.swap(unreadable);
  return tell;
}

void FetchCatalogues(DeviceContext& record, bool show_hidden) {
  Device* device = record.device;
  record.info = device->GetInfo();
  if (!plist_util::ReadString(record.info, "DeviceName", &record.name)) {
    record.name = _("Unknown Device");
  }
  for (const Category& category : kCategories) {
    record.*category.catalogue = (device->*category.fetch)(0, 0);
  }
  camera_roll::ApplyShowHidden(record.camera_roll_list, show_hidden);
}

void FillRecord(DeviceContext& record, plist_t entry, bool show_hidden, wxString* error,
                const StopToken& stop) {
  record.type = plist_util::String(entry, "type");
  record.id = plist_util::String(entry, "value");
  record.name.clear();
  record.device =
      AppData::device_service_.CreateDevice(record.id.utf8_str(), record.type.utf8_str());
  record.connected = true;
  // Opening talks to the device at length; one that stopped answering reads
  // no stop flag.
  StopCallback interrupt(
      stop,
      [device = record.device] {
        if (device != nullptr) device->Interrupt();
      },
      StopCallback::kInterrupt);
  if (DoInitDevice(&record, error) == 0) {
    FetchCatalogues(record, show_hidden);
  } else if (IsWaitingForTrust(record)) {
    // Named in what the pairing says; the device tells its name unpaired.
    plist_t info = record.device->GetInfo();
    if (!plist_util::ReadString(info, "DeviceName", &record.name)) record.name.clear();
    if (info != nullptr) plist_free(info);
  }
}

// Empties the device's folder, all but its thumbnail cache, and makes its
// "database" sub-folder; the database path on success, empty when the disk
// refused. Thumbnails outlive a detection so that the next one shows them at
// once.
std::string ResetWorkingFolder(const wxString& id) {
  namespace fs = std::filesystem;
  const fs::path folder(GetDeviceWorkingDir(id).utf8_string());
  const fs::path database = folder / "database";
  const fs::path thumbnails(pictures::ThumbnailCache::FolderOf(folder.string()));
  std::error_code error;
  // remove_all deletes a symbolic link itself, never what it points to.
  if (fs::is_symlink(fs::symlink_status(folder, error)) || !fs::is_directory(folder, error)) {
    fs::remove_all(folder, error);
    if (error) return std::string();
  } else {
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
      const fs::file_status status = entry->symlink_status();
      if (entry->path() == thumbnails && fs::is_directory(status)) continue;
      fs::remove_all(entry->path(), error);
    }
    if (error) return std::string();
  }
  fs::create_directories(folder, error);
  if (error) return std::string();
  fs::create_directory(database, error);
  if (error) return std::string();
  return database.string();
}

struct InitOutcome {
  int result;
  const char* message;
};

// Result 4 covers both a passcode lock and a computer the device does not
// trust yet; `status` tells them apart, and each needs its own step from the user.
InitOutcome MapInitResult(int init_result, int status) {
  switch (init_result) {
    case 0:
      return {0, nullptr};
    case 3:
      return {3, wxTRANSLATE("No device detected, try to connect it.")};
    case 4:
      // The pairing that follows the detection says what the device waits for.
      if (status == POD_STATUS_TRUST_PENDING) return {4, nullptr};
      if (status == POD_STATUS_TRUST_DENIED) {
        return {4, wxTRANSLATE("The device was told not to trust this computer: unplug it, plug it "
                               "in again, unlock it, tap Trust, then click Refresh.")};
      }
      return {4, wxTRANSLATE("Device is protected by passcode,unlock it first.")};
    default:
      if (status == POD_STATUS_SECURE_SESSION_FAILED) return {1, kSecureSessionFailedMessage};
      return {1, wxTRANSLATE("Device connect failed.")};
  }
}

}  // namespace

void ReleaseDeviceRecord(DeviceContext& record) {
  AppData::device_service_.FreeDevice(record.device);
  record.device = nullptr;
  // A record that failed to open holds no lists, so every handle that is set
  // is one to free, whatever `connected` says.
  auto release = [](plist_t& handle) {
    if (handle != nullptr) plist_free(handle);
    handle = nullptr;
  };
  release(record.info);
  for (const Category& category : kCategories) release(record.*category.catalogue);
}

void IncrementPictureGenerations() {
  {
    wxMutexLocker lock(AppData::load_camera_roll_picture_count_lock_);
    ++AppData::load_camera_roll_picture_count_;
  }
  wxMutexLocker lock(AppData::load_photo_picture_count_lock_);
  ++AppData::load_photo_picture_count_;
}

wxString GetDeviceFolderName(const wxString& id) {
  if (IsPlainName(id)) return id;
  wxString stem;
  for (wxUniChar c : id) {
    if (stem.length() == kMaxDerivedStemLength) break;
    stem += IsPlainNameChar(c) ? c : wxUniChar('_');
  }
  if (stem.empty()) stem = "device";
  return wxString::Format("%s-%016llx", stem,
                          static_cast<unsigned long long>(HashOf(id.utf8_str())));
}

wxString GetDeviceWorkingDir(const wxString& id) {
  return ZLAppPath::GetTemporaryDir() + "/" + GetDeviceFolderName(id);
}

bool IsWaitingForTrust(const DeviceContext& record) {
  return !record.connected && record.device != nullptr && record.status == POD_STATUS_TRUST_PENDING;
}

int DoInitDevice(DeviceContext* record, wxString* error) {
  InitOutcome outcome{0, nullptr};
  record->status = POD_STATUS_READY;
  if (record->device == nullptr) {
    // The library could not make the device: nothing to open or to ask.
    record->status = POD_STATUS_FAILED;
    outcome = MapInitResult(-1, POD_STATUS_FAILED);
  } else if (record->type == "path") {
    return 0;
  } else {
    const std::string database = ResetWorkingFolder(record->id);
    // The library expects an existing, empty folder; without one the device
    // cannot be opened.
    const int result = database.empty() ? -1 : record->device->Init(database.c_str());
    record->status = result == 0 ? POD_STATUS_READY : record->device->GetStatus();
    outcome = MapInitResult(result, record->status);
  }
  if (outcome.result != 0) {
    record->connected = false;
    if (error->empty() && outcome.message != nullptr) *error = outcome.message;
  }
  return outcome.result;
}

void DoDetectDevice::Entry(const StopToken& stop) {
  IncrementPictureGenerations();

  // A cancelled export may still be inside a call on a device about to be
  // freed; it leaves at its next check. Waiting here keeps the window free.
  // Stopped meanwhile, the detection leaves the records to the export.
  if (!AppData::device_use_.WaitUntilIdle(stop)) return;
  wxString error;
  bool usbmuxd_answered = true;
  bool unreadable = false;
  {
    wxMutexLocker lock(AppData::current_device_list_lock_);
    DeviceContextList& list = AppData::current_device_list_;
    for (int i = 0; i < list.count; ++i) ReleaseDeviceRecord(list.items[i]);
    list.count = 0;
    list.current_index = 0;

    plist_t devices = stop.stop_requested() ? nullptr : AppData::device_service_.GetDeviceList();
    if (devices != nullptr && plist_get_node_type(devices) == PLIST_ARRAY) {
      // There is room for ten records; further devices are not opened.
      const uint32_t size = plist_array_get_size(devices);
      const int count = static_cast<int32_t>(std::min<uint32_t>(size, kMaxDeviceCount));
      // Counted as they are filled, so that a stop leaves only whole records.
      while (list.count < count && !stop.stop_requested()) {
        FillRecord(list.items[list.count], plist_array_get_item(devices, list.count), show_hidden_,
                   &error, stop);
        ++list.count;
      }
    }
    if (devices != nullptr) plist_free(devices);
    usbmuxd_answered = AppData::device_service_.UsbmuxdAnswered();
    unreadable = TellUnreadable(list);
  }
  if (stop.stop_requested()) return;

  auto* event = new wxThreadEvent(wxEVT_THREAD, kThreadEventDetectDeviceCompleted);
  event->SetString(error);
  event->SetInt((unreadable ? kDetectedUnreadableDatabase : 0) |
                (usbmuxd_answered ? 0 : kUsbmuxdSilent));
  report_.Queue(event);
}
