// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/pairing_control.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include <glidepath/usb_stack.h>
#include <wx/event.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "core/app_data.h"
#include "core/device/device_messages.h"
#include "core/device/do_detect_device.h"
#include "core/device/pairing_worker.h"
#include "window/no_device_view.h"
#include "window/status_bar.h"
#include "window/window_registry.h"

using glidepath::PairingStep;

namespace {

// The records' kind of a USB device; folder devices are never paired.
constexpr char kUsbType[] = "usb";

wxString Quoted(const wxString& name) { return "\"" + name + "\""; }

wxString WaitText(const wxString& name) {
  return wxString::Format(
      // TRANSLATORS: %s is the device's name in quotes, such as "Ada's iPhone".
      _("Waiting for %s to trust this computer: unlock it and tap Trust when it asks."),
      Quoted(name));
}

wxString PasscodeText(const wxString& name) {
  return wxString::Format(
      // TRANSLATORS: %s is the device's name in quotes, such as "Ada's iPhone".
      _("%s is locked: unlock it with its passcode, then tap Trust when it asks."), Quoted(name));
}

wxString WaitNotice(const wxString& name) {
  return wxString::Format(
      // TRANSLATORS: %s is the device's name in quotes, such as "Ada's iPhone".
      _("%s does not trust this computer yet:\n\n"
        " 1. Unlock it with its passcode.\n"
        " 2. When it asks \"Trust This Computer?\", tap Trust and enter the passcode if asked.\n\n"
        "It is listed here as soon as it trusts this computer. Cancel, at the bottom right, "
        "stops asking.\n"),
      Quoted(name));
}

wxString RefusedText(const wxString& name) {
  return wxString::Format(
      // TRANSLATORS: %s is the device's name in quotes, such as "Ada's iPhone".
      _("%s was told not to trust this computer.\n\n"
        "To ask again, unplug it and plug it in again, or choose Advanced > Pair this device "
        "again; then tap Trust on the device."),
      Quoted(name));
}

wxString HeldBackText(const wxString& name) {
  // TRANSLATORS: %s is the device's name in quotes, such as "Ada's iPhone".
  return wxString::Format(_("%s does not trust this computer. To ask it again, choose Advanced > "
                            "Pair this device again, or unplug it and plug it in again."),
                          Quoted(name));
}

wxString FailedText(const wxString& name) {
  return wxString::Format(
      // TRANSLATORS: %s is the device's name in quotes, such as "Ada's iPhone".
      _("%s could not be paired with this computer. Unplug it, plug it in again and click "
        "Refresh."),
      Quoted(name));
}

void ShowBox(const wxString& text) {
  wxMessageBox(text, _("Warn!"), wxOK | wxCENTRE, GetWindowRegistry().main_window());
}

}  // namespace

// Only stores what it is given; no worker starts here. `window` is a raw pointer kept for the
// status bar's Cancel, so it must outlive this object.
PairingControl::PairingControl(wxEvtHandler* window, ReportLink report, int cancel_id,
                               std::function<void()> detect)
    : window_(window),
      report_(std::move(report)),
      cancel_id_(cancel_id),
      detect_(std::move(detect)) {}

PairingControl::~PairingControl() {
  // The workers end before the window they report to.
  retired_.clear();
  // Without a current worker no wait is on show: Finish clears `worker_` and hides the task
  // together, so there is nothing left to hide.
  if (worker_ == nullptr) return;
  worker_.reset();
  if (StatusBar* status_bar = GetWindowRegistry().status_bar_) status_bar->HideTask();
}

// Copies the ids and names out under the lock, so callers can start workers or show notices
// without holding it. The index is bounded by both `count` and kMaxDeviceCount.
std::vector<PairingControl::Waiting> PairingControl::WaitingDevices() {
  std::vector<Waiting> waiting;
  wxMutexLocker lock(AppData::current_device_list_lock_);
  const DeviceContextList& list = AppData::current_device_list_;
  for (int i = 0; i < list.count && i < kMaxDeviceCount; ++i) {
    const DeviceContext& record = list.items[i];
    if (record.type == kUsbType && IsWaitingForTrust(record)) {
      waiting.push_back({record.id.utf8_string(), record.name});
    }
  }
  return waiting;
}

// The name is captured by value, so the notice stays valid whatever happens to `name_` later.
// Start and OnDetectionCompleted call this too, to put the wait notice up again.
void PairingControl::OnDetectionStarted() {
  // A detection shows the getting-started view; the wait stays said there.
  if (pairing()) ShowNotice([name = Name()] { return WaitNotice(name); });
}

// Forgets held-back devices that are gone, then either restores the notice of a running pairing,
// starts one for the first waiting device that is not held back, or shows what is left to say.
void PairingControl::OnDetectionCompleted(bool usbmuxd_silent, bool any_listed) {
  std::set<std::string> present;
  {
    // The inner block releases the lock before WaitingDevices takes the same one below; a default
    // wxMutex is not recursive, so locking it twice in one thread would fail.
    wxMutexLocker lock(AppData::current_device_list_lock_);
    const DeviceContextList& list = AppData::current_device_list_;
    for (int i = 0; i < list.count && i < kMaxDeviceCount; ++i) {
      if (list.items[i].type == kUsbType) present.insert(list.items[i].id.utf8_string());
    }
  }
  // Unplugged devices are asked again when they come back.
  for (auto held = held_back_.begin(); held != held_back_.end();) {
    // erase returns the next element, so the loop survives removals. With A and B held back and
    // only B present, A is dropped and B stays held back.
    held = present.count(*held) == 0 ? held_back_.erase(held) : std::next(held);
  }
  // A silent usbmuxd is worth saying only when the detection listed nothing. The flag is kept
  // because OnState needs it if the device goes away.
  usbmuxd_silent_ = usbmuxd_silent && !any_listed;
  // One pairing at a time: a detection that ends during a pairing starts no second worker, even if
  // another device waits.
  if (pairing()) {
    OnDetectionStarted();
    return;
  }
  const std::vector<Waiting> waiting = WaitingDevices();
  for (const Waiting& device : waiting) {
    if (held_back_.count(device.udid) == 0) {
      Start(device);
      return;
    }
  }
  // The devices still waiting here are all held back, so the first one's name goes into the
  // notice. This comes before the usbmuxd notice.
  if (!waiting.empty()) {
    ShowNotice([name = waiting.front().name] { return HeldBackText(name); });
  } else if (usbmuxd_silent_) {
    ShowNotice(UsbmuxdSilentText);
  } else {
    ShowNotice(nullptr);
  }
}

// Callers make sure that no pairing runs. The new serial marks this worker's reports, so OnState
// can tell them from those of an earlier worker.
void PairingControl::Start(const Waiting& device) {
  auto worker = std::make_unique<PairingWorker>(device.udid, ++serial_, report_);
  // `worker_` is set only once the thread runs, because pairing() is true exactly while it is set.
  if (!worker->Start()) return;
  worker_ = std::move(worker);
  udid_ = device.udid;
  name_ = device.name;
  ShowWait(static_cast<int>(PairingStep::kWaitingForTap));
  OnDetectionStarted();
}

void PairingControl::OnState(const wxThreadEvent& event) {
  // Drops late reports. If worker 3 was cancelled and worker 4 now runs, a queued report with
  // serial 3 no longer matches; after a Finish with no new worker, pairing() is false.
  if (!pairing() || event.GetExtraLong() != serial_) return;
  const wxString name = Name();
  switch (static_cast<PairingStep>(event.GetInt())) {
    case PairingStep::kWaitingForTap:
    case PairingStep::kPasscodeFirst:
      ShowWait(event.GetInt());
      return;
    case PairingStep::kPaired:
    case PairingStep::kSecureSessionFailed:
      // The detection lists the device, or says why its session failed.
      Finish();
      ShowNotice(nullptr);
      // Comes after Finish: with pairing() false, the detection's end is free to go on to the next
      // waiting device.
      detect_();
      return;
    case PairingStep::kRefused:
      // Held back before anything else, so that the next detection does not ask the device again
      // at once.
      held_back_.insert(udid_);
      Finish();
      ShowNotice([name] { return RefusedText(name); });
      // The box is modal and handles events while it is open, so the state and the notice are
      // settled before it appears.
      ShowBox(RefusedText(name));
      return;
    case PairingStep::kGone:
      Finish();
      // An unplugged device is not held back and is asked again when it returns. The notice falls
      // back to what the last detection found.
      ShowNotice(usbmuxd_silent_ ? std::function<wxString()>(UsbmuxdSilentText) : nullptr);
      return;
    case PairingStep::kFailed:
      held_back_.insert(udid_);
      Finish();
      ShowNotice([name] { return HeldBackText(name); });
      ShowBox(FailedText(name));
      return;
    case PairingStep::kInterrupted:
      // The notice is left as it is.
      Finish();
      return;
  }
}

// Holding the device back keeps the next detection from asking it again. Reports still on their
// way are ignored, because pairing() is false after Finish.
void PairingControl::Cancel() {
  if (!pairing()) return;
  held_back_.insert(udid_);
  Finish();
  ShowNotice([name = Name()] { return HeldBackText(name); });
}

void PairingControl::PairAgain() {
  if (pairing()) return;
  const std::vector<Waiting> waiting = WaitingDevices();
  if (waiting.empty()) {
    wxMessageBox(_("No device connected over USB waits to trust this computer."), _("Warn!"),
                 wxOK | wxCENTRE, GetWindowRegistry().main_window());
    return;
  }
  // Lifted first, so that a pairing that ends without an answer leaves the device free to be asked
  // by a detection.
  held_back_.erase(waiting.front().udid);
  Start(waiting.front());
}

// Leaves `worker_` empty in every case, which makes pairing() false, but keeps `udid_` and `name_`
// for the notices that follow.
void PairingControl::Finish() {
  if (worker_ != nullptr && !worker_->Stop()) {
    // Still inside the library's opening of a connection, which ends by
    // itself; waited for when this control goes.
    retired_.push_back(std::move(worker_));
  }
  // Destroys a worker that has stopped; after the move above it does nothing. Retired workers that
  // have ended since are then dropped, and the rest wait for the next Finish or the destructor.
  worker_.reset();
  retired_.erase(std::remove_if(retired_.begin(), retired_.end(),
                                [](const std::unique_ptr<PairingWorker>& worker) {
                                  return !worker->running();
                                }),
                 retired_.end());
  if (StatusBar* status_bar = GetWindowRegistry().status_bar_) status_bar->HideTask();
}

void PairingControl::ChangeLanguage() {
  if (pairing()) ShowWait(step_);
}

// The step is remembered even without a status bar, so that ChangeLanguage can build the same text
// again. Steps other than kPasscodeFirst get the plain waiting text.
void PairingControl::ShowWait(int step) {
  step_ = step;
  StatusBar* status_bar = GetWindowRegistry().status_bar_;
  if (status_bar == nullptr) return;
  const wxString text = static_cast<PairingStep>(step) == PairingStep::kPasscodeFirst
                            ? PasscodeText(Name())
                            : WaitText(Name());
  status_bar->ShowTask(text, window_, cancel_id_);
}

void PairingControl::ShowNotice(std::function<wxString()> notice) {
  if (NoDeviceView* view = GetWindowRegistry().no_device_view_)
    view->ZLShowNotice(std::move(notice));
}

wxString PairingControl::Name() const { return name_.empty() ? _("Unknown Device") : name_; }
