// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_CORE_EVENTS_H
#define GLIDEPATH_CORE_EVENTS_H

#include <wx/event.h>

/// The remote version, or empty when the check failed, in the event's string.
wxDECLARE_EVENT(wxEVT_CHECK_FOR_UPDATE, wxCommandEvent);
/// The chosen language code in the event's integer.
wxDECLARE_EVENT(wxEVT_SELECT_LANGUAGE, wxCommandEvent);

/// Identifiers of the wxEVT_THREAD events that workers queue to windows.
enum ThreadEventId {
  kThreadEventUpdateCurrentExportFile = 105,
  kThreadEventShowFileExistDialog = 106,
  kThreadEventUpdateProgressStep = 107,
  kThreadEventExportComplete = 108,
  kThreadEventDetectDeviceCompleted = 204,
  kThreadEventGetLoadCameraRollPictureInfo = 205,
  kThreadEventUpdateCameraRollIconView = 206,
  kThreadEventGetLoadPhotoPictureInfo = 207,
  kThreadEventUpdatePhotoIconView = 208,
  /// The devices on offer changed (plugged in or out, mounted or not).
  kThreadEventDevicesChanged = 209,
  /// A pairing worker's new state: a PairingStep in the event's integer, the
  /// device's identifier in its string.
  kThreadEventPairingState = 210,
};

#endif
