// SPDX-License-Identifier: GPL-3.0-or-later
#include <dlfcn.h>
#include <glidepath/usb_stack.h>
#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <usbmuxd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

#include "plist_values.h"
#include "sigpipe_guard.h"
#include "usb_device.h"

namespace glidepath {
namespace {

constexpr const char* kLabel = "glidepath";

// The lockdown session's TLS and the pairing keys arrived in the snapshots
// of this year in a form that current iOS versions accept.
constexpr int kFirstRecentYear = 2024;

bool ReadNumber(const std::string& text, size_t* at, int* number) {
  size_t start = *at;
  long value = 0;
  while (*at < text.size() && isdigit(static_cast<unsigned char>(text[*at])) && value < 100000) {
    value = value * 10 + (text[*at] - '0');
    ++*at;
  }
  *number = static_cast<int>(value);
  return *at > start;
}

// The year of a snapshot named in what follows a version: "+git20240701",
// "~git20250228.abc", "-git-2024-07-01"; 0 when none is named.
int SnapshotYear(const std::string& rest) {
  size_t git = rest.find("git");
  if (git == std::string::npos) return 0;
  size_t at = git + 3;
  while (at < rest.size() && !isdigit(static_cast<unsigned char>(rest[at]))) {
    if (isalpha(static_cast<unsigned char>(rest[at]))) return 0;
    ++at;
  }
  if (rest.size() - at < 4) return 0;
  for (size_t i = at; i < at + 4; ++i) {
    if (!isdigit(static_cast<unsigned char>(rest[i]))) return 0;
  }
  int year = atoi(rest.substr(at, 4).c_str());
  return year >= 2000 && year < 2100 ? year : 0;
}

// Each lockdown request is answered over the socket of one connection, which
// the library hands out for none of its clients. A lockdown client, its
// property-list service client and that one's service client each begin with
// the handle of the next (unchanged from 1.1 up to 1.4); the last is the
// connection, whose socket the public idevice_connection_get_fd gives. What
// comes out is checked to be a socket before it is used.
int LockdownSocket(lockdownd_client_t lockdown) {
  void* link = lockdown;
  for (int hop = 0; hop < 3 && link != nullptr; ++hop) {
    void* next = nullptr;
    memcpy(&next, link, sizeof next);
    link = next;
  }
  int socket = -1;
  if (link == nullptr || idevice_connection_get_fd(static_cast<idevice_connection_t>(link),
                                                   &socket) != IDEVICE_E_SUCCESS) {
    return -1;
  }
  struct stat st;
  return socket >= 0 && fstat(socket, &st) == 0 && S_ISSOCK(st.st_mode) ? socket : -1;
}

}  // namespace

std::string PairRecordHostId(const std::string& udid) {
  char* data = nullptr;
  uint32_t size = 0;
  if (usbmuxd_read_pair_record(udid.c_str(), &data, &size) < 0 || data == nullptr) {
    free(data);
    return std::string();
  }
  plist_t record = nullptr;
  if (size > 8 && memcmp(data, "bplist00", 8) == 0) {
    plist_from_bin(data, size, &record);
  } else {
    plist_from_xml(data, size, &record);
  }
  free(data);
  PlistHandle held(record);
  return DictString(record, "HostID");
}

namespace {

// A lockdown session opened and closed again, through the library's own
// handshake: it learns the device's iOS version, which decides the TLS
// versions it offers, and with a pair record present it never pairs. Its
// connection is its own, out of Interrupt's reach: its few exchanges are
// bounded by the library's receive timeout.
lockdownd_error_t CheckSession(idevice_t device) {
  lockdownd_client_t lockdown = nullptr;
  lockdownd_error_t error = lockdownd_client_new_with_handshake(device, &lockdown, kLabel);
  if (lockdown != nullptr) lockdownd_client_free(lockdown);
  return error;
}

// The device does not know the record's HostID, or the record names none:
// pairing anew is what it needs.
bool RecordUnknown(lockdownd_error_t error) {
  return error == LOCKDOWN_E_INVALID_HOST_ID || error == LOCKDOWN_E_INVALID_CONF;
}

PairingStep StepFor(lockdownd_error_t error) {
  switch (error) {
    case LOCKDOWN_E_SUCCESS:
      return PairingStep::kPaired;
    case LOCKDOWN_E_PAIRING_DIALOG_RESPONSE_PENDING:
      return PairingStep::kWaitingForTap;
    case LOCKDOWN_E_PASSWORD_PROTECTED:
      return PairingStep::kPasscodeFirst;
    case LOCKDOWN_E_USER_DENIED_PAIRING:
      return PairingStep::kRefused;
    case LOCKDOWN_E_SSL_ERROR:
      return PairingStep::kSecureSessionFailed;
    case LOCKDOWN_E_MUX_ERROR:
      return PairingStep::kGone;
    default:
      return PairingStep::kFailed;
  }
}

}  // namespace

std::string BuiltUsbLibraryVersion() { return GLIDEPATH_IMOBILEDEVICE_VERSION; }

std::string UsbLibraryVersion() {
  const char* version = nullptr;
#if GLIDEPATH_IMOBILEDEVICE_NUMBER >= 10400
  version = libimobiledevice_version();
#else
  // Built against a release without the call; a later one may be loaded.
  using VersionCall = const char* (*)();
  if (void* call = dlsym(RTLD_DEFAULT, "libimobiledevice_version")) {
    version = reinterpret_cast<VersionCall>(call)();
  }
#endif
  return version != nullptr && *version != '\0' ? version : BuiltUsbLibraryVersion();
}

std::string UsbLibraryVersionText() {
  const std::string running = UsbLibraryVersion(), built = BuiltUsbLibraryVersion();
  std::string text = "libimobiledevice " + running;
  if (running != built) text += " (built against " + built + ")";
  return text;
}

UsbLibraryAge AgeOfUsbLibrary(const std::string& version) {
  size_t at = 0;
  int major = 0, minor = 0, patch = 0;
  if (!ReadNumber(version, &at, &major)) return UsbLibraryAge::kUnknown;
  if (at < version.size() && version[at] == '.') {
    ++at;
    ReadNumber(version, &at, &minor);
    if (at < version.size() && version[at] == '.') {
      ++at;
      ReadNumber(version, &at, &patch);
    }
  }
  const auto number = std::make_tuple(major, minor, patch), last_old = std::make_tuple(1, 3, 0);
  if (number > last_old) return UsbLibraryAge::kRecent;
  if (number < last_old) return UsbLibraryAge::kBefore2024;
  const std::string rest = version.substr(at);
  if (rest.empty()) return UsbLibraryAge::kBefore2024;
  const int year = SnapshotYear(rest);
  if (year == 0) return UsbLibraryAge::kUnknown;
  return year >= kFirstRecentYear ? UsbLibraryAge::kRecent : UsbLibraryAge::kBefore2024;
}

bool UsbmuxdAnswers() {
  bool answered = false;
  ListUsbDevices(&answered);
  return answered;
}

struct DevicePairing::Round {
  idevice_t device = nullptr;
  lockdownd_client_t lockdown = nullptr;
};

DevicePairing::DevicePairing(std::string udid) : udid_(std::move(udid)) {}

DevicePairing::~DevicePairing() = default;

PairingStep DevicePairing::Step() {
  if (interrupted()) return PairingStep::kInterrupted;
  if (!IsPlausibleUdid(udid_)) return PairingStep::kGone;
  SigpipeGuard guard;
  Round round;
  PairingStep step = RunRound(round);
  // The socket is forgotten before the client closes it, so that Interrupt
  // never shuts down a number the system has given to someone else.
  SetSocket(-1);
  if (round.lockdown != nullptr) lockdownd_client_free(round.lockdown);
  if (round.device != nullptr) idevice_free(round.device);
  // A socket shut down from outside looks like any failure.
  if (interrupted()) return PairingStep::kInterrupted;
  if (step == PairingStep::kFailed || step == PairingStep::kSecureSessionFailed) {
    std::vector<std::string> attached = ListUsbDevices();
    if (std::find(attached.begin(), attached.end(), udid_) == attached.end()) {
      step = PairingStep::kGone;
    }
  }
  return step;
}

PairingStep DevicePairing::RunRound(Round& round) {
  idevice_error_t device_error =
      idevice_new_with_options(&round.device, udid_.c_str(), IDEVICE_LOOKUP_USBMUX);
  if (device_error != IDEVICE_E_SUCCESS) {
    round.device = nullptr;
    return device_error == IDEVICE_E_NO_DEVICE ? PairingStep::kGone : PairingStep::kFailed;
  }
  if (!PairRecordHostId(udid_).empty()) {
    // Any answer but "this record is unknown to me" says that the record is
    // valid, or that pairing anew would not help.
    const lockdownd_error_t error = CheckSession(round.device);
    if (!RecordUnknown(error)) return StepFor(error);
    if (interrupted()) return PairingStep::kInterrupted;
  }
  lockdownd_error_t error = lockdownd_client_new(round.device, &round.lockdown, kLabel);
  if (error != LOCKDOWN_E_SUCCESS) {
    round.lockdown = nullptr;
    return StepFor(error);
  }
  SetSocket(LockdownSocket(round.lockdown));
  if (interrupted()) return PairingStep::kInterrupted;
  // Makes the pair record, or takes the one that the device forgot, and
  // stores it through usbmuxd once the device accepts. The device answers at
  // once: "pending" while it asks the user.
  error = lockdownd_pair(round.lockdown, nullptr);
  if (error != LOCKDOWN_E_SUCCESS) return StepFor(error);
  SetSocket(-1);
  lockdownd_client_free(round.lockdown);
  round.lockdown = nullptr;
  if (PairRecordHostId(udid_).empty()) return PairingStep::kFailed;
  error = CheckSession(round.device);
  return RecordUnknown(error) ? PairingStep::kFailed : StepFor(error);
}

PairingStep DevicePairing::Run(const std::function<void(PairingStep)>& changed,
                               std::chrono::milliseconds pause) {
  bool first = true;
  PairingStep last = PairingStep::kFailed;
  for (;;) {
    const PairingStep step = Step();
    if (first || step != last) changed(step);
    first = false;
    last = step;
    if (step != PairingStep::kWaitingForTap && step != PairingStep::kPasscodeFirst) return step;
    std::unique_lock<std::mutex> lock(mutex_);
    woken_.wait_for(lock, pause, [this] { return interrupted_; });
  }
}

void DevicePairing::Interrupt() {
  std::lock_guard<std::mutex> lock(mutex_);
  interrupted_ = true;
  if (socket_ >= 0) shutdown(socket_, SHUT_RDWR);
  woken_.notify_all();
}

bool DevicePairing::interrupted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return interrupted_;
}

void DevicePairing::SetSocket(int socket) {
  std::lock_guard<std::mutex> lock(mutex_);
  socket_ = socket;
  if (interrupted_ && socket_ >= 0) shutdown(socket_, SHUT_RDWR);
}

}  // namespace glidepath
