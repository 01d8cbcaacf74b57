// SPDX-License-Identifier: GPL-3.0-or-later
// Thin wrappers of the device library's two tables.
#ifndef GLIDEPATH_CORE_DEVICE_COMMUNICATION_H
#define GLIDEPATH_CORE_DEVICE_COMMUNICATION_H

#include <cstdint>

#include <glidepath/pod_device.h>

class Device {
 public:
  explicit Device(PodDevice* table) : table_(table) {}
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  PodDevice* table() const { return table_; }

  int Init(const char* folder) { return table_->Init(table_, folder); }
  /// A PodDeviceStatus; POD_STATUS_FAILED from a table that cannot tell.
  int GetStatus() {
    return table_->GetStatus != nullptr ? table_->GetStatus(table_) : POD_STATUS_FAILED;
  }
  plist_t GetInfo() { return table_->GetInfo(table_); }
  /// Any thread: breaks off the calls that wait for the device to answer.
  void Interrupt() {
    if (table_->Interrupt != nullptr) table_->Interrupt(table_);
  }
  int ExportFile(const char* source, const char* destination, PodProgressCallback callback) {
    return table_->ExportFile(table_, source, destination, callback);
  }
  int ExportDirectory(const char* source, const char* destination) {
    return table_->ExportDirectory(table_, source, destination);
  }
  plist_t GetMusicList(uint32_t a, uint32_t b) { return table_->GetMusicList(table_, a, b); }
  plist_t GetPlaylistList(uint32_t a, uint32_t b) { return table_->GetPlaylistList(table_, a, b); }
  plist_t GetMovieList(uint32_t a, uint32_t b) { return table_->GetMovieList(table_, a, b); }
  plist_t GetPodcastList(uint32_t a, uint32_t b) { return table_->GetPodcastList(table_, a, b); }
  plist_t GetTVShowList(uint32_t a, uint32_t b) { return table_->GetTVShowList(table_, a, b); }
  plist_t GetAudiobookList(uint32_t a, uint32_t b) {
    return table_->GetAudiobookList(table_, a, b);
  }
  plist_t GetVoiceMemoList(uint32_t a, uint32_t b) {
    return table_->GetVoiceMemoList(table_, a, b);
  }
  plist_t GetRingtoneList(uint32_t a, uint32_t b) { return table_->GetRingtoneList(table_, a, b); }
  plist_t GetPhotoList(uint32_t a, uint32_t b) { return table_->GetPhotoList(table_, a, b); }
  plist_t GetBookList(uint32_t a, uint32_t b) { return table_->GetBookList(table_, a, b); }
  plist_t GetCameraRollList(uint32_t a, uint32_t b) {
    return table_->GetCameraRollList(table_, a, b);
  }

 private:
  PodDevice* table_;
};

/// Holds the service table; a null table (the service could not be created)
/// behaves as a service that reports no device.
class DeviceService {
 public:
  explicit DeviceService(PodDeviceService* table) : table_(table) {}
  ~DeviceService();
  DeviceService(const DeviceService&) = delete;
  DeviceService& operator=(const DeviceService&) = delete;

  PodDeviceService* table() const { return table_; }
  /// Puts another table in place (tests use a fake) and hands back the old
  /// one, which the caller now owns.
  PodDeviceService* Swap(PodDeviceService* table);

  plist_t GetDeviceList();
  /// Whether usbmuxd answered the last GetDeviceList; true for a table
  /// that cannot tell.
  bool UsbmuxdAnswered();
  Device* CreateDevice(const char* value, const char* type);
  void FreeDevice(Device* device);

 private:
  PodDeviceService* table_;
};

#endif
