// SPDX-License-Identifier: GPL-3.0-or-later
// What the program needs to know of the system's USB device stack: which
// libimobiledevice it runs on, whether usbmuxd answers, and pairing with a
// device that does not trust this computer yet.
#ifndef GLIDEPATH_USB_STACK_H
#define GLIDEPATH_USB_STACK_H

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

namespace glidepath {

/// The libimobiledevice version the library was built against (pkg-config's).
std::string BuiltUsbLibraryVersion();
/// The version of the libimobiledevice in use: the library's own word where
/// it has libimobiledevice_version() (1.3.0 lacks it), else the built one.
std::string UsbLibraryVersion();
/// "libimobiledevice 1.4.0", with "(built against 1.3.0)" when the two differ.
std::string UsbLibraryVersionText();

/// Releases and snapshots of libimobiledevice from before 2024 fail the
/// lockdown session's TLS handshake with current iOS versions.
enum class UsbLibraryAge {
  kBefore2024,  // 1.3.0 or older, or a snapshot dated before 2024
  kRecent,      // a later release, or a snapshot dated 2024 or later
  kUnknown,     // 1.3.0 followed by something that names no date
};
UsbLibraryAge AgeOfUsbLibrary(const std::string& version);

/// Whether usbmuxd answered on its socket (USBMUXD_SOCKET_ADDRESS, else the
/// system's) just now.
bool UsbmuxdAnswers();

/// Where one round of pairing with a device left it.
enum class PairingStep {
  kPaired,               // it trusts this computer: its pair record is valid
  kWaitingForTap,        // "Trust This Computer?" is shown and not answered yet
  kPasscodeFirst,        // locked: it asks only once unlocked with its passcode
  kRefused,              // "Don't Trust" was tapped
  kGone,                 // not attached (any more)
  kSecureSessionFailed,  // paired, but the lockdown session's TLS handshake failed
  kFailed,               // any other failure
  kInterrupted,          // Interrupt was called
};

/// Pairs this computer with one USB device through the library's own calls:
/// lockdownd_pair makes the pair record and stores it through usbmuxd, as the
/// system's tools do. A device whose record is valid is never asked again;
/// no record is ever deleted.
class DevicePairing {
 public:
  /// `udid` is outside input; one that cannot be a device's is reported gone.
  explicit DevicePairing(std::string udid);
  ~DevicePairing();
  DevicePairing(const DevicePairing&) = delete;
  DevicePairing& operator=(const DevicePairing&) = delete;

  /// One round: checks the device's pair record and, when there is no valid
  /// one, asks the device to pair. Returns at once with kInterrupted once
  /// Interrupt was called. The device answers at once; a round takes about
  /// a second, most of it for making the keys.
  PairingStep Step();
  /// Rounds, `pause` apart, until the device's answer is final (any but
  /// kWaitingForTap and kPasscodeFirst), which it returns; `changed` hears
  /// of every step that differs from the one before, the final one included.
  PairingStep Run(const std::function<void(PairingStep)>& changed, std::chrono::milliseconds pause);
  /// Any thread: a round under way ends now, its connection's socket shut
  /// down (the client stays with the round that made it), and every later
  /// one returns kInterrupted. Only a check of an existing record, which goes
  /// through the library's handshake on a connection of its own, runs on to
  /// its end, within the library's receive timeout.
  void Interrupt();
  bool interrupted() const;

  const std::string& udid() const { return udid_; }

 private:
  struct Round;
  PairingStep RunRound(Round& round);
  /// The socket a round waits on, or -1; Interrupt shuts it down.
  void SetSocket(int socket);

  std::string udid_;
  mutable std::mutex mutex_;
  std::condition_variable woken_;
  bool interrupted_ = false;
  int socket_ = -1;
};

}  // namespace glidepath

#endif
