// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated USB devices of the tests (usbsim.py) as a test fixture: it
// starts the simulator on a socket of its own, points libusbmuxd at it
// through USBMUXD_SOCKET_ADDRESS, and stops it again.
#ifndef GLIDEPATH_TESTS_LIB_USBSIM_USB_SIMULATOR_H
#define GLIDEPATH_TESTS_LIB_USBSIM_USB_SIMULATOR_H

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "device_fixture.h"

namespace device_test {

/// One simulated device: identifier, media folder, pairing state ("trusted",
/// "locked", "pending", "denied") and further settings of usbsim.py, each a
/// key with its value written as JSON ("30000000", "true", "\"DCIM/\"").
struct SimDevice {
  std::string udid;
  std::string root;
  std::string state = "trusted";
  std::vector<std::pair<std::string, std::string>> settings = {};
};

/// A JSON string literal for `text`.
std::string JsonString(const std::string& text);

class UsbSimulator {
 public:
  explicit UsbSimulator(const std::vector<SimDevice>& devices);
  ~UsbSimulator();
  UsbSimulator(const UsbSimulator&) = delete;
  UsbSimulator& operator=(const UsbSimulator&) = delete;

  /// Whether the simulator came up; the constructor has reported why not.
  bool ready() const { return ready_; }

  void Plug(const std::string& udid);
  void Unplug(const std::string& udid);
  /// Changes one setting of a device; `json_value` as in SimDevice.
  void Set(const std::string& udid, const std::string& key, const std::string& json_value);
  /// Answers "Trust This Computer?" on a device in state "pending".
  void Tap(const std::string& udid, bool trust);
  /// Unlocks a device in state "locked"; it then asks whether to trust.
  void Unlock(const std::string& udid);
  /// The device's counters: afc_requests, afc_bytes, afc_connections, writes,
  /// pair_requests.
  std::map<std::string, uint64_t> Stats(const std::string& udid);

  /// Every line the simulator logged ("write-attempt ...", "cut ...", "vanish ...").
  std::vector<std::string> Log() const;
  /// The logged attempts to change a device's folder or settings.
  std::vector<std::string> WriteAttempts() const;

 private:
  std::string Command(const std::string& json);
  bool ReadLine(std::string* line, int timeout_ms);

  TempFolder folder_;
  pid_t pid_ = -1;
  int to_sim_ = -1;
  int from_sim_ = -1;
  std::string received_;
  bool ready_ = false;
};

/// A snapshot of a folder tree (names, kinds, sizes, contents and, when asked,
/// modification times), to show that nothing in it changed or that a copy is whole.
std::string TreeSnapshot(const std::string& root, bool with_times = true);

}  // namespace device_test

#endif
