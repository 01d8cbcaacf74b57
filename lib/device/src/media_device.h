// SPDX-License-Identifier: GPL-3.0-or-later
// One device behind the C device table: the part both back ends share.
#ifndef GLIDEPATH_DEVICE_MEDIA_DEVICE_H
#define GLIDEPATH_DEVICE_MEDIA_DEVICE_H

#include <plist/plist.h>

#include <memory>
#include <mutex>
#include <string>

#include <glidepath/pod_device.h>

#include "catalog.h"
#include "catalog_builder.h"

namespace glidepath {

class MediaDevice : public DeviceFiles {
 public:
  ~MediaDevice() override = default;

  /// 0 ready, 3 no device, 4 locked or not trusted, other values: failure.
  virtual int Init(const char* folder) = 0;
  /// A PodDeviceStatus.
  virtual int Status() = 0;
  /// Any thread: breaks off the calls that wait for the device to answer.
  /// A folder device has none to break off.
  virtual void Interrupt() {}
  /// Whether ReadAhead does anything: a local folder needs no reading ahead.
  virtual bool ReadsAhead() const { return false; }
  /// Reads the head of the next file of an export on a connection of its own
  /// (see PodDevice::ReadAhead).
  virtual int ReadAhead(const char* /*source*/) { return kPodExportNoSource; }
  plist_t GetInfo();
  /// 0 when the file arrived whole; the destination is never left partial.
  int ExportFile(const char* source, const char* destination, PodProgressCallback callback,
                 bool replace = true);
  virtual int ExportFileTo(const char* source, int fd, PodProgressCallback callback,
                           uint64_t* written);
  int ExportDirectory(const char* source, const char* destination,
                      PodProgressCallback callback = nullptr);
  int ReadFileRange(const char* source, uint64_t offset, uint32_t length, void* buffer,
                    uint32_t* got);
  plist_t GetCatalog(Category category, uint32_t first, uint32_t count);

  MediaSource& source() override { return *open_source(); }

 protected:
  /// The media area, or null while the device is not open.
  virtual MediaSource* open_source() = 0;
  /// Lockdown-style facts about the device, owned by the caller.
  virtual plist_t Facts() = 0;
  /// Drops the catalogues so that the next request builds them again.
  void ForgetCatalogs();
  /// Every catalogue, read afresh from the device.
  virtual Catalogs ReadCatalogs() { return BuildCatalogs(*this); }

 private:
  std::shared_ptr<const Catalogs> EnsureCatalogs();

  std::mutex mutex_;
  std::shared_ptr<const Catalogs> catalogs_;
};

/// A folder that holds a device's media area; `value` is outside input.
std::unique_ptr<MediaDevice> NewFolderDevice(const std::string& value);

}  // namespace glidepath

#endif
