// SPDX-License-Identifier: GPL-3.0-or-later
// A device library service table that serves scripted devices, for tests of
// detection without hardware.
#ifndef GLIDEPATH_TESTS_CORE_DEVICE_FAKE_DEVICE_SERVICE_H
#define GLIDEPATH_TESTS_CORE_DEVICE_FAKE_DEVICE_SERVICE_H

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include <glidepath/pod_device.h>

namespace glidepath_test {

struct FakeDeviceEntry {
  std::string value;
  std::string type = "udid";
  int init_result = 0;
  /// GetStatus's answer; unset, the status that goes with `init_result`
  /// (4 a passcode lock).
  std::optional<int> status = std::nullopt;
  /// "DeviceName" of the device information; none when unset.
  std::optional<std::string> name = std::nullopt;
  std::string product_type = "iPhone14,2";
  /// CreateDevice answers null for this entry.
  bool create_fails = false;
  /// Init never answers until the device is interrupted, as a device that
  /// stopped answering; it then fails.
  bool hangs = false;
  /// Pictures of the camera roll, whose files cannot be read.
  uint64_t camera_roll = 5;
};

/// The fake's catalogues: Music 3, Books "Novels" (2) and "Poems" (1),
/// Playlists "Road Trip" (4), Camera Roll `camera_roll`, Photos 6; no other category.
class FakeDeviceService {
 public:
  explicit FakeDeviceService(std::vector<FakeDeviceEntry> devices);
  ~FakeDeviceService();
  FakeDeviceService(const FakeDeviceService&) = delete;
  FakeDeviceService& operator=(const FakeDeviceService&) = delete;

  PodDeviceService* table() { return &table_; }
  /// A device of this service for `entry`, outside any detection; release it
  /// with table()->FreeDevice.
  PodDevice* Create(const FakeDeviceEntry& entry);

  const std::vector<FakeDeviceEntry>& devices() const { return devices_; }

  /// What UsbmuxdAnswered says.
  bool usbmuxd_answers = true;

  // What the program asked for, in order.
  std::vector<std::string> created;
  std::vector<std::string> init_folders;
  int freed = 0;
  /// Inits waiting for an answer that does not come; interrupts asked for.
  std::atomic<int> hanging{0};
  std::atomic<int> interrupts{0};

 private:
  static plist_t GetDeviceList(PodDeviceService* self);
  static PodDevice* CreateDevice(PodDeviceService* self, const char* value, const char* type);
  static void FreeDevice(PodDeviceService* self, PodDevice* device);
  static int UsbmuxdAnswered(PodDeviceService* self);

  std::vector<FakeDeviceEntry> devices_;
  PodDeviceService table_{};
};

/// Puts a service table (not owned) in AppData::device_service_ for its
/// lifetime. On leaving it releases the device records made through that
/// table (so that no later detection hands them to another one) and restores
/// the service that was there.
class ScopedDeviceService {
 public:
  explicit ScopedDeviceService(PodDeviceService* table);
  ~ScopedDeviceService();
  ScopedDeviceService(const ScopedDeviceService&) = delete;
  ScopedDeviceService& operator=(const ScopedDeviceService&) = delete;

 private:
  PodDeviceService* previous_;
};

/// A FakeDeviceService in AppData::device_service_ for its lifetime.
class ScopedFakeDeviceService {
 public:
  explicit ScopedFakeDeviceService(std::vector<FakeDeviceEntry> devices);

  FakeDeviceService& fake() { return fake_; }

 private:
  FakeDeviceService fake_;
  ScopedDeviceService scope_;
};

}  // namespace glidepath_test

#endif
