// SPDX-License-Identifier: GPL-3.0-or-later
// The navigation pane's side of pairing: after a detection, a USB device that
// waits for trust is asked to pair on a worker of its own, the wait is shown
// in the status bar with Cancel and in the getting-started view, and the
// device's answer is said; once paired, a new detection lists the device.
#ifndef GLIDEPATH_WINDOW_PAIRING_CONTROL_H
#define GLIDEPATH_WINDOW_PAIRING_CONTROL_H

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/string.h>

#include "core/thread/report_target.h"

class PairingWorker;
class wxEvtHandler;
class wxThreadEvent;

class PairingControl {
 public:
  /// `window` receives the worker's reports through `report` and the status
  /// bar's Cancel as a button event with `cancel_id`; `detect` starts a
  /// detection.
  PairingControl(wxEvtHandler* window, ReportLink report, int cancel_id,
                 std::function<void()> detect);
  ~PairingControl();
  PairingControl(const PairingControl&) = delete;
  PairingControl& operator=(const PairingControl&) = delete;

  /// After a detection has listed its devices: shows what keeps devices away
  /// (usbmuxd silent) and starts pairing with the first device that waits
  /// for trust, unless one is being paired or the user said no to it.
  void OnDetectionCompleted(bool usbmuxd_silent, bool any_listed);
  /// A detection begins: the pairing goes on, outside it.
  void OnDetectionStarted();
  /// The worker's report (kThreadEventPairingState).
  void OnState(const wxThreadEvent& event);
  /// Cancel in the status bar.
  void Cancel();
  /// Advanced > "Pair this device again": asks the first device of the last
  /// detection that waits for trust, even one that refused or was cancelled.
  void PairAgain();
  /// Says the wait in the new language.
  void ChangeLanguage();

  bool pairing() const { return worker_ != nullptr; }
  const std::string& udid() const { return udid_; }

 private:
  struct Waiting {
    std::string udid;
    wxString name;
  };
  /// The devices of the last detection that wait for trust, in its order.
  static std::vector<Waiting> WaitingDevices();
  void Start(const Waiting& device);
  /// Ends the worker (it has ended or is told to) and hides the wait.
  void Finish();
  void ShowWait(int step);
  void ShowNotice(std::function<wxString()> notice);
  wxString Name() const;

  wxEvtHandler* window_;
  ReportLink report_;
  int cancel_id_;
  std::function<void()> detect_;
  std::unique_ptr<PairingWorker> worker_;
  /// Stopped workers that had not ended in time.
  std::vector<std::unique_ptr<PairingWorker>> retired_;
  long serial_ = 0;
  std::string udid_;
  wxString name_;
  int step_ = 0;
  /// Devices refused, cancelled or failed: not asked again by a detection
  /// until they are unplugged, only by "Pair this device again".
  std::set<std::string> held_back_;
  bool usbmuxd_silent_ = false;
};

#endif
