// SPDX-License-Identifier: GPL-3.0-or-later
// The export's worker thread: runs the export engine away from the window
// thread and puts the engine's questions to the window through a handshake.
#ifndef GLIDEPATH_CORE_EXPORT_EXPORT_WORKER_H
#define GLIDEPATH_CORE_EXPORT_EXPORT_WORKER_H

#include <glidepath/pod_device.h>

#include <cstdint>

#include <wx/string.h>

#include "core/device/device_use.h"
#include "core/export/export_engine.h"
#include "core/export/export_request.h"
#include "core/thread/handshake.h"
#include "core/thread/report_target.h"
#include "core/thread/worker_group.h"

/// What the completion event carries: which export ended, and how.
struct ExportFinished {
  /// The handshake generation the export was started in.
  uint32_t generation = 0;
  ExportSummary summary;
};

/// The progress dialog's line for the item about to be exported, translated.
wxString ExportProgressLine(const ExportPosition& position);
/// The progress dialog's line for the whole export: bytes done of the
/// total, translated; "" when no size is known.
wxString ExportAmountLine(const ExportProgress& progress);

/// The worker of one export, run by the owner's WorkerGroup. It asks the
/// window through `token` (current file, file exists, progress step: each
/// waits for the window's answer, a cancel or the window's end) and reports
/// the end through `report` without waiting, so that a cancelled export still
/// says what it did. A new generation of the handshake or the worker's own
/// stop ends it as Cancel does; a device call that stopped answering is
/// broken off when the stop is late. From its making to its end it holds a
/// lease of AppData::device_use_, so that no detection frees the device under
/// it.
class DoExportDeviceFile : private ExportExchange {
 public:
  DoExportDeviceFile(ExportCatalogInfo request, PodDevice* device, ExportSettings settings,
                     HandshakeToken token, ReportLink report);

  /// The worker's body: runs the export once.
  void Entry(const StopToken& stop);

 private:
  void CurrentFile(const ExportPosition& position) override;
  void FileExists(FileExistData& question) override;
  void ProgressStep(const ExportProgress& progress) override;
  void Finished(const ExportSummary& summary) override;
  bool StopRequested() override;

  ExportCatalogInfo request_;
  PodDevice* device_;
  ExportSettings settings_;
  HandshakeToken token_;
  ReportLink report_;
  DeviceUseLease lease_;
};

#endif
