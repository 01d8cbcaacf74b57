// SPDX-License-Identifier: GPL-3.0-or-later
#include "usb_device.h"

#include <glidepath/local_files.h>
#include <libimobiledevice/afc.h>
#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>

#include "afc_source.h"
#include "file_copy.h"
#include "path_rules.h"
#include "plist_values.h"
#include "sigpipe_guard.h"

namespace glidepath {
namespace {

constexpr const char* kLabel = "glidepath";

// The databases copied into the working folder when a device is opened.
const char* const kDatabases[] = {media_paths::kMediaLibrary, media_paths::kPhotosDatabase,
                                  media_paths::kRecordingsDatabase};

void MergeInto(plist_t target, plist_t source) {
  if (source == nullptr || plist_get_node_type(source) != PLIST_DICT) return;
  plist_dict_iter iter = nullptr;
  plist_dict_new_iter(source, &iter);
  for (;;) {
    char* key = nullptr;
    plist_t value = nullptr;
    plist_dict_next_item(source, iter, &key, &value);
    if (key == nullptr) break;
    plist_dict_set_item(target, key, plist_copy(value));
    free(key);
  }
  free(iter);
}

uint64_t AfcNumber(afc_client_t afc, const char* key) {
  char* value = nullptr;
  if (afc_get_device_info_key(afc, key, &value) != AFC_E_SUCCESS || value == nullptr) return 0;
  uint64_t number = strtoull(value, nullptr, 10);
  free(value);
  return number;
}

bool IsAttached(const std::string& udid) {
  std::vector<std::string> attached = ListUsbDevices();
  return std::find(attached.begin(), attached.end(), udid) != attached.end();
}

class UsbDevice : public MediaDevice {
 public:
  explicit UsbDevice(std::string udid) : udid_(std::move(udid)) {}
  ~UsbDevice() override { Close(); }

  int Init(const char* folder) override {
    status_ = Open(folder);
    // An unplug in the middle of the exchange shows as just any failure, or
    // as a TLS handshake that broke off.
    if ((status_ == POD_STATUS_FAILED || status_ == POD_STATUS_SECURE_SESSION_FAILED) &&
        IsPlausibleUdid(udid_) && !IsAttached(udid_)) {
      status_ = POD_STATUS_GONE;
    }
    return InitResultForStatus(status_);
  }

  // The reading ahead's connection does not count: a file it could not read
  // is read again on the first, which tells whether the device is gone.
  int Status() override {
    return source_ && source_->lost() ? static_cast<int>(POD_STATUS_GONE) : status_;
  }

  void Interrupt() override {
    std::lock_guard<std::mutex> lock(source_mutex_);
    interrupted_ = true;
    if (source_) source_->Interrupt();
    if (ahead_source_) ahead_source_->Interrupt();
  }

  bool ReadsAhead() const override { return true; }

  int ReadAhead(const char* source) override {
    std::unique_lock<std::mutex> lock(ahead_mutex_);
    // Whatever was read or is being read is dropped either way; a reading
    // under way ends at its next request (dropping never waits for it).
    ahead_cancel_ = true;
    if (source == nullptr) {
      if (!ahead_.busy) ahead_ = Ahead();
      return kCopyOk;
    }
    ahead_done_.wait(lock, [this] { return !ahead_.busy; });
    ahead_ = Ahead();
    ahead_cancel_ = false;
    const std::string path = NormalizeDevicePath(source);
    if (path.empty()) return kCopyBadPath;
    ahead_.path = path;
    ahead_.busy = true;
    lock.unlock();
    std::string head;
    uint64_t size = 0;
    AfcSource* ahead = AheadSource();
    CopyResult result = ahead == nullptr ? kCopyBroken
                                         : ReadDeviceHead(*ahead, path, POD_READ_AHEAD_BYTES, &head,
                                                          &size, ahead_cancel_);
    lock.lock();
    ahead_.busy = false;
    if (ahead_cancel_) {
      ahead_ = Ahead();
      result = kCopyAbandoned;
    } else {
      ahead_.result = result;
      ahead_.head = std::move(head);
      ahead_.size = size;
    }
    ahead_done_.notify_all();
    return result;
  }

  int ExportFileTo(const char* source, int fd, PodProgressCallback callback,
                   uint64_t* written) override {
    if (written != nullptr) *written = 0;
    Ahead ahead;
    if (source != nullptr && written != nullptr && fd >= 0) {
      const std::string path = NormalizeDevicePath(source);
      std::unique_lock<std::mutex> lock(ahead_mutex_);
      if (!path.empty() && ahead_.path == path) {
        // Its reading is under way: waited for, the caller still asked
        // whether to go on, as during any copy.
        // Another file's reading may take the place meanwhile: only this
        // file's own bytes are taken.
        while (!ahead_done_.wait_for(lock, std::chrono::milliseconds(50), [this, &path] {
          return !ahead_.busy || ahead_.path != path;
        })) {
          lock.unlock();
          const bool abandon = callback != nullptr && callback(0, 0, 0, nullptr) == -1;
          lock.lock();
          if (abandon) {
            ahead_cancel_ = true;
            return kCopyAbandoned;
          }
        }
        if (ahead_.path == path) {
          ahead = std::move(ahead_);
          ahead_ = Ahead();
        }
      }
    }
    // A reading ahead that failed is tried again here: the file's own
    // failure, or the unplug, is then met as on any copy.
    if (ahead.path.empty() || ahead.result != kCopyOk) {
      return MediaDevice::ExportFileTo(source, fd, callback, written);
    }
    *written = 0;
    if (!WriteAll(fd, ahead.head.data(), ahead.head.size())) {
      return errno == ENOSPC || errno == EDQUOT ? kCopyNoSpace : kCopyNoTarget;
    }
    const uint64_t have = ahead.head.size();
    if (have < ahead.size) {
      if (source_ == nullptr) return kCopyNoSource;
      return CopyDeviceFileRest(*source_, ahead.path, fd, have, ahead.size, callback, written);
    }
    if (callback != nullptr && callback(have, have, 0, nullptr) == -1) return kCopyAbandoned;
    *written = have;
    if (callback != nullptr) callback(have, have, 1, nullptr);
    return kCopyOk;
  }

  bool OpenDatabase(const std::string& device_path, SqliteDb* db) override {
    std::string copy = JoinPath(work_folder_, BaseName(device_path));
    return !work_folder_.empty() && IsRegularFile(copy) && db->Open(copy, false);
  }

  std::string FetchLocal(const std::string& device_path) override {
    if (work_folder_.empty()) return std::string();
    std::string local = JoinPath(work_folder_, "tags-" + std::to_string(fetch_counter_++) + "." +
                                                   LowerExtension(device_path));
    return CopyDeviceFile(*source_, device_path, local, nullptr) == kCopyOk ? local : std::string();
  }

  void ReleaseLocal(const std::string& local_path) override { unlink(local_path.c_str()); }

 protected:
  MediaSource* open_source() override { return source_.get(); }

  plist_t Facts() override {
    if (facts_) return plist_copy(facts_.get());
    return UnpairedFacts();
  }

 private:
  // Opens the device and its media area; a PodDeviceStatus.
  int Open(const char* folder) {
    Close();
    if (!IsPlausibleUdid(udid_)) return POD_STATUS_GONE;
    if (folder == nullptr || !IsDirectory(folder)) return POD_STATUS_FAILED;
    SigpipeGuard guard;
    idevice_error_t device_error =
        idevice_new_with_options(&device_, udid_.c_str(), IDEVICE_LOOKUP_USBMUX);
    if (device_error != IDEVICE_E_SUCCESS) {
      device_ = nullptr;
      return device_error == IDEVICE_E_NO_DEVICE ? POD_STATUS_GONE : POD_STATUS_FAILED;
    }
    // Without a pair record the handshake would ask the device to pair and
    // leave it showing "Trust This Computer?": that is the pairing's work,
    // with its wait for the answer, never the opening's.
    if (PairRecordHostId(udid_).empty()) {
      // A plain connection tells whether the device is there to be asked.
      lockdownd_client_t plain = nullptr;
      const lockdownd_error_t reached = lockdownd_client_new(device_, &plain, kLabel);
      if (plain != nullptr) lockdownd_client_free(plain);
      Close();
      return reached == LOCKDOWN_E_SUCCESS ? POD_STATUS_TRUST_PENDING : StatusForLockdown(reached);
    }
    lockdownd_client_t lockdown = nullptr;
    lockdownd_error_t error = lockdownd_client_new_with_handshake(device_, &lockdown, kLabel);
    if (error != LOCKDOWN_E_SUCCESS) {
      Close();
      return StatusForLockdown(error);
    }
    PlistHandle facts(plist_new_dict());
    plist_t global = nullptr, usage = nullptr;
    lockdownd_get_value(lockdown, nullptr, nullptr, &global);
    lockdownd_get_value(lockdown, "com.apple.disk_usage", nullptr, &usage);
    MergeInto(facts.get(), global);
    MergeInto(facts.get(), usage);
    plist_free(global);
    plist_free(usage);

    afc_client_t afc = nullptr;
    const int started = StartAfc(lockdown, &afc);
    if (started != POD_STATUS_READY) {
      Close();
      return started;
    }
    if (DictItem(facts.get(), "TotalDiskCapacity") == nullptr) {
      plist_dict_set_item(facts.get(), "TotalDiskCapacity",
                          plist_new_uint(AfcNumber(afc, "FSTotalBytes")));
      plist_dict_set_item(facts.get(), "AmountDataAvailable",
                          plist_new_uint(AfcNumber(afc, "FSFreeBytes")));
    }
    {
      std::lock_guard<std::mutex> lock(source_mutex_);
      source_.reset(new AfcSource(afc));
      source_->SetConnectionMaker([this](size_t count) { return OpenMoreAfc(count); });
    }
    work_folder_ = folder;
    facts_ = std::move(facts);
    CopyDatabases();
    if (source_->lost()) {
      Close();
      return POD_STATUS_GONE;
    }
    return POD_STATUS_READY;
  }

  // Starts the AFC service through `lockdown`, which it frees; a
  // PodDeviceStatus.
  int StartAfc(lockdownd_client_t lockdown, afc_client_t* afc) {
    lockdownd_service_descriptor_t service = nullptr;
    const lockdownd_error_t error = lockdownd_start_service(lockdown, AFC_SERVICE_NAME, &service);
    // The device drops an idle lockdown connection; the AFC one stays.
    lockdownd_client_free(lockdown);
    if (error != LOCKDOWN_E_SUCCESS) return StatusForLockdown(error);
    const afc_error_t afc_error = afc_client_new(device_, service, afc);
    lockdownd_service_descriptor_free(service);
    if (afc_error != AFC_E_SUCCESS) {
      *afc = nullptr;
      return afc_error == AFC_E_MUX_ERROR ? POD_STATUS_GONE : POD_STATUS_FAILED;
    }
    return POD_STATUS_READY;
  }

  // The second connection, opened when first read ahead on (the device's AFC
  // serves several); null when it cannot be had.
  AfcSource* AheadSource() {
    if (ahead_source_) {
      if (ahead_source_->lost()) ahead_lost_ = true;
      return ahead_lost_ ? nullptr : ahead_source_.get();
    }
    if (device_ == nullptr || ahead_lost_) return nullptr;
    {
      std::lock_guard<std::mutex> lock(source_mutex_);
      if (interrupted_) return nullptr;
    }
    const std::vector<afc_client_t> more = OpenMoreAfc(1);
    if (more.empty()) return nullptr;
    std::lock_guard<std::mutex> lock(source_mutex_);
    ahead_source_.reset(new AfcSource(more.front()));
    // Broken off before it was there: it must not wait where the other cannot.
    if (interrupted_) ahead_source_->Interrupt();
    return ahead_source_.get();
  }

  // Further AFC connections in one new lockdown session, which ends once
  // their services are started, as the first one's did.
  std::vector<afc_client_t> OpenMoreAfc(size_t count) {
    std::vector<afc_client_t> clients;
    SigpipeGuard guard;
    lockdownd_client_t lockdown = nullptr;
    if (device_ == nullptr ||
        lockdownd_client_new_with_handshake(device_, &lockdown, kLabel) != LOCKDOWN_E_SUCCESS) {
      return clients;
    }
    while (clients.size() < count) {
      lockdownd_service_descriptor_t service = nullptr;
      if (lockdownd_start_service(lockdown, AFC_SERVICE_NAME, &service) != LOCKDOWN_E_SUCCESS) {
        break;
      }
      afc_client_t afc = nullptr;
      const afc_error_t error = afc_client_new(device_, service, &afc);
      lockdownd_service_descriptor_free(service);
      if (error != AFC_E_SUCCESS) break;
      clients.push_back(afc);
    }
    lockdownd_client_free(lockdown);
    return clients;
  }

  // Copies the databases with their write-ahead logs; a missing one is fine,
  // its catalogues then come from the folders alone.
  void CopyDatabases() {
    for (const char* database : kDatabases) {
      std::string copy = JoinPath(work_folder_, BaseName(database));
      if (CopyDeviceFile(*source_, database, copy, nullptr) != kCopyOk) continue;
      CopyDeviceFile(*source_, std::string(database) + "-wal", copy + "-wal", nullptr);
    }
  }

  // Before the device is opened, the few values it tells without pairing.
  plist_t UnpairedFacts() {
    if (!IsPlausibleUdid(udid_)) return nullptr;
    SigpipeGuard guard;
    idevice_t device = nullptr;
    if (idevice_new_with_options(&device, udid_.c_str(), IDEVICE_LOOKUP_USBMUX) !=
        IDEVICE_E_SUCCESS) {
      return nullptr;
    }
    plist_t facts = nullptr;
    lockdownd_client_t lockdown = nullptr;
    if (lockdownd_client_new(device, &lockdown, kLabel) == LOCKDOWN_E_SUCCESS) {
      lockdownd_get_value(lockdown, nullptr, nullptr, &facts);
      lockdownd_client_free(lockdown);
    }
    idevice_free(device);
    return facts;
  }

  void Close() {
    ForgetCatalogs();
    SigpipeGuard guard;
    {
      std::lock_guard<std::mutex> lock(ahead_mutex_);
      ahead_ = Ahead();
    }
    {
      std::lock_guard<std::mutex> lock(source_mutex_);
      ahead_source_.reset();
      source_.reset();
      interrupted_ = false;
    }
    ahead_lost_ = false;
    if (device_ != nullptr) idevice_free(device_);
    device_ = nullptr;
    facts_.reset();
  }

  std::string udid_;
  int status_ = POD_STATUS_FAILED;
  idevice_t device_ = nullptr;
  // Taken by Interrupt, which comes from another thread, and wherever the
  // source is made or freed.
  std::mutex source_mutex_;
  std::unique_ptr<AfcSource> source_;
  // The connection that reads ahead, used by one thread at a time.
  std::unique_ptr<AfcSource> ahead_source_;
  bool interrupted_ = false;  // under source_mutex_
  // The second connection broke: nothing more is read ahead until reopened.
  bool ahead_lost_ = false;

  // The next file of an export, read while the current one is written.
  struct Ahead {
    std::string path;  // normalised; "" when none
    bool busy = false;
    CopyResult result = kCopyBroken;
    uint64_t size = 0;  // the file's size when its head was read
    std::string head;   // its first bytes, all of them for a small file
  };
  std::mutex ahead_mutex_;
  std::condition_variable ahead_done_;
  Ahead ahead_;
  std::atomic<bool> ahead_cancel_{false};
  PlistHandle facts_;
  std::string work_folder_;
  std::atomic<unsigned> fetch_counter_{0};
};

}  // namespace

std::vector<std::string> ListUsbDevices(bool* answered) {
  std::vector<std::string> udids;
  SigpipeGuard guard;
  idevice_info_t* devices = nullptr;
  int count = 0;
  // The library reports "no device" when usbmuxd does not answer.
  const idevice_error_t error = idevice_get_device_list_extended(&devices, &count);
  if (answered != nullptr) *answered = error == IDEVICE_E_SUCCESS;
  if (error != IDEVICE_E_SUCCESS) return udids;
  std::set<std::string> seen;
  for (int i = 0; i < count && devices[i] != nullptr; ++i) {
    if (devices[i]->conn_type != CONNECTION_USBMUXD || devices[i]->udid == nullptr) continue;
    std::string udid = devices[i]->udid;
    if (seen.insert(udid).second) udids.push_back(udid);
  }
  idevice_device_list_extended_free(devices);
  return udids;
}

std::unique_ptr<MediaDevice> NewUsbDevice(const std::string& udid) {
  return std::unique_ptr<MediaDevice>(new UsbDevice(udid));
}

int StatusForLockdown(int lockdown_error) {
  switch (lockdown_error) {
    case LOCKDOWN_E_SUCCESS:
      return POD_STATUS_READY;
    case LOCKDOWN_E_MUX_ERROR:
      return POD_STATUS_GONE;
    case LOCKDOWN_E_PASSWORD_PROTECTED:
    case LOCKDOWN_E_ESCROW_LOCKED:
      return POD_STATUS_PASSCODE;
    // The device no longer knows our pairing, or we lost its record: it asks
    // again once paired anew.
    case LOCKDOWN_E_PAIRING_DIALOG_RESPONSE_PENDING:
    case LOCKDOWN_E_INVALID_HOST_ID:
    case LOCKDOWN_E_INVALID_CONF:
    case LOCKDOWN_E_MISSING_PAIR_RECORD:
      return POD_STATUS_TRUST_PENDING;
    case LOCKDOWN_E_USER_DENIED_PAIRING:
      return POD_STATUS_TRUST_DENIED;
    case LOCKDOWN_E_SSL_ERROR:
      return POD_STATUS_SECURE_SESSION_FAILED;
    default:
      return POD_STATUS_FAILED;
  }
}

int InitResultForStatus(int status) {
  switch (status) {
    case POD_STATUS_READY:
      return 0;
    case POD_STATUS_GONE:
      return 3;
    case POD_STATUS_PASSCODE:
    case POD_STATUS_TRUST_PENDING:
    case POD_STATUS_TRUST_DENIED:
      return 4;
    default:
      return 1;
  }
}

int InitResultForLockdown(int lockdown_error) {
  return InitResultForStatus(StatusForLockdown(lockdown_error));
}

bool IsPlausibleUdid(const std::string& udid) {
  if (udid.empty() || udid.size() > 64) return false;
  for (unsigned char c : udid) {
    bool ok =
        (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace glidepath
