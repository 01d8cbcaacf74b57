// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_CORE_DEVICE_DEMO_DEVICE_H
#define GLIDEPATH_CORE_DEVICE_DEMO_DEVICE_H

#include <string>

/// A folder device written on request into a private temporary folder, for a
/// first look without a device. The generator is the build's own demo-device
/// tool, installed beside the program.
class DemoDevice {
 public:
  DemoDevice() = default;
  DemoDevice(const DemoDevice&) = delete;
  DemoDevice& operator=(const DemoDevice&) = delete;
  ~DemoDevice() = default;

  /// Runs `generator` (no shell) to write the device; false, with `*error`
  /// saying why, when it could not, and nothing is left behind then.
  bool Make(const std::string& generator, std::string* error);
  /// The device folder to open, empty until Make succeeded.
  const std::string& folder() const { return folder_; }
  /// Removes the temporary folder and the working folder the program kept
  /// for the device (its thumbnails); the user's exports stay.
  void Remove();

 private:
  std::string temporary_;
  std::string folder_;
};

#endif
