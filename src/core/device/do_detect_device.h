#ifndef GLIDEPATH_CORE_DEVICE_DO_DETECT_DEVICE_H
#define GLIDEPATH_CORE_DEVICE_DO_DETECT_DEVICE_H

#include <wx/string.h>

#include "core/thread/report_target.h"
#include "core/thread/worker_group.h"

struct DeviceContext;

/// Detection worker, run by the navigation pane's WorkerGroup: opens every
/// listed device into AppData::current_device_list_ and then queues the
/// detection-completed event, with the first failure message as its string,
/// to the window it was given. Touches no window. Its stop is heeded between
/// devices; a device that stopped answering while it is opened is broken off
/// when the stop is late. A stopped detection keeps the records it filled
/// and reports nothing.
class DoDetectDevice {
 public:
  explicit DoDetectDevice(ReportLink report) : report_(std::move(report)) {}

  /// The worker's body.
  void Entry(const StopToken& stop);

 private:
  ReportLink report_;
};

/// Frees a record's device and property lists (those that are set) and
/// leaves their handles null; its strings stay.
void ReleaseDeviceRecord(DeviceContext& record);

/// Moves both thumbnail generation numbers on, each under its lock, so that
/// running thumbnail loaders stop.
void IncrementPictureGenerations();

/// Opens one device with a fresh working folder. Returns 0 when the device
/// can be used, 3 when none is present, 4 when it is locked by its passcode
/// or does not trust this computer (each with its own message) and 1 for any
/// other failure; a failure clears `connected` and leaves its (untranslated)
/// message in `error` unless an earlier one is there.
int DoInitDevice(DeviceContext* record, wxString* error);

/// Name of a device's folder inside the working folder: the identifier
/// itself when it is a plain name, otherwise a name derived from it that
/// stays one folder below the working folder and cannot meet the program's
/// own files there.
wxString GetDeviceFolderName(const wxString& id);

/// The device's folder: working folder + "/" + GetDeviceFolderName(id).
wxString GetDeviceWorkingDir(const wxString& id);

#endif
