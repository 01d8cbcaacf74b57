// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_CORE_DEVICE_DO_DETECT_DEVICE_H
#define GLIDEPATH_CORE_DEVICE_DO_DETECT_DEVICE_H

#include <wx/string.h>

#include "core/thread/report_target.h"
#include "core/thread/worker_group.h"

struct DeviceContext;

/// Flags of the detection-completed event's integer: a player listed now
/// has a database that could not be read, and was not said so before.
constexpr int kDetectedUnreadableDatabase = 1;

/// Detection worker, run by the navigation pane's WorkerGroup: opens every
/// listed device into AppData::current_device_list_ and then queues the
/// detection-completed event, with the first failure message as its string
/// and, in its integer, the flags kDetectedUnreadableDatabase and
/// kUsbmuxdSilent, to the window it was given. Touches no window. It never
/// pairs: a USB device without a pair record is left waiting for trust
/// (IsWaitingForTrust). Its stop is heeded between devices; a device that
/// stopped answering while it is opened is broken off when the stop is late.
/// A stopped detection keeps the records it filled and reports nothing.
class DoDetectDevice {
 public:
  /// `show_hidden`: the camera roll shows the photos hidden on the phone.
  explicit DoDetectDevice(ReportLink report, bool show_hidden = false)
      : report_(std::move(report)), show_hidden_(show_hidden) {}

  /// The worker's body.
  void Entry(const StopToken& stop);

 private:
  ReportLink report_;
  bool show_hidden_;
};

/// usbmuxd did not answer.
constexpr int kUsbmuxdSilent = 2;

/// Frees a record's device and property lists (those that are set) and
/// leaves their handles null; its strings stay.
void ReleaseDeviceRecord(DeviceContext& record);

/// Moves both thumbnail generation numbers on, each under its lock, so that
/// running thumbnail loaders stop.
void IncrementPictureGenerations();

/// Opens one device with a fresh working folder. Returns 0 when the device
/// can be used, 3 when none is present, 4 when it is locked by its passcode
/// or does not trust this computer and 1 for any other failure; a failure
/// clears `connected` and leaves its (untranslated) message in `error` unless
/// an earlier one is there; a device waiting for trust leaves none, since
/// its pairing tells. The device's PodDeviceStatus goes to `status`.
int DoInitDevice(DeviceContext* record, wxString* error);

/// A USB device that was listed but has no valid pair record: it waits to be
/// asked whether it trusts this computer.
bool IsWaitingForTrust(const DeviceContext& record);

/// Name of a device's folder inside the working folder: the identifier
/// itself when it is a plain name, otherwise a name derived from it that
/// stays one folder below the working folder and cannot meet the program's
/// own files there.
wxString GetDeviceFolderName(const wxString& id);

/// The device's folder: working folder + "/" + GetDeviceFolderName(id).
wxString GetDeviceWorkingDir(const wxString& id);

#endif
