// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/export/export_worker.h"

#include <memory>
#include <utility>

#include <wx/intl.h>

#include "core/app_data.h"
#include "core/events.h"
#include "core/util/zl_string_helper.h"

wxString ExportProgressLine(const ExportPosition& position) {
  // One item reads "1 of 1 file", more read "n of m files".
  const wxString format =
      position.total < 2 ? _("Exporting %d of %d file: ") : _("Exporting %d of %d files: ");
  return wxString::Format(format, position.number, position.total < 2 ? 1 : position.total) +
         position.title;
}

wxString ExportAmountLine(const ExportProgress& progress) {
  if (progress.bytes_total == 0) return wxString();
  // TRANSLATORS: sizes such as "12.50MB of 1.20GB": what was exported so far
  // of all that is to be.
  return wxString::Format(_("%s of %s"), ZLStringHelper::GetCapacityFromBytes(progress.bytes_done),
                          ZLStringHelper::GetCapacityFromBytes(progress.bytes_total));
}

DoExportDeviceFile::DoExportDeviceFile(ExportCatalogInfo request, PodDevice* device,
                                       ExportSettings settings, HandshakeToken token,
                                       ReportLink report)
    : request_(std::move(request)),
      device_(device),
      settings_(settings),
      token_(std::move(token)),
      report_(std::move(report)),
      lease_(AppData::device_use_) {}

void DoExportDeviceFile::Entry(const StopToken& stop) {
  token_.set_stop(stop);
  // A copy blocked on a device that stopped answering reads no stop flag.
  StopCallback interrupt(
      stop,
      [device = device_] {
        if (device != nullptr && device->Interrupt != nullptr) device->Interrupt(device);
      },
      StopCallback::kInterrupt);
  ExportEngine engine(device_, *this, settings_);
  engine.Run(request_);
}

void DoExportDeviceFile::CurrentFile(const ExportPosition& position) {
  token_.Ask(kThreadEventUpdateCurrentExportFile, ExportProgressLine(position));
}

void DoExportDeviceFile::FileExists(FileExistData& question) {
  auto record = std::make_shared<FileExistData>(question);
  // Unanswered (stopped, or no window to ask) leaves the engine's default: skip.
  if (token_.Ask(kThreadEventShowFileExistDialog, record) == HandshakeResult::kAnswered) {
    question.action = record->action;
    question.apply_to_all = record->apply_to_all;
  }
}

void DoExportDeviceFile::ProgressStep(const ExportProgress& progress) {
  token_.Ask(kThreadEventUpdateProgressStep, ExportAmountLine(progress),
             static_cast<int>(progress.step()));
}

void DoExportDeviceFile::Finished(const ExportSummary& summary) {
  auto* event = new wxThreadEvent(wxEVT_THREAD, kThreadEventExportComplete);
  ExportFinished finished;
  finished.generation = token_.generation();
  finished.summary = summary;
  event->SetPayload(finished);
  report_.Queue(event);
}

bool DoExportDeviceFile::StopRequested() { return token_.StopRequested(); }
