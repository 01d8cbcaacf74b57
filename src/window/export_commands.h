// SPDX-License-Identifier: GPL-3.0-or-later
// The window side of an export: requests from the views and the menus, the
// folder chooser, the progress dialog and its cancel, the file-exists
// question and the closing messages.
#ifndef GLIDEPATH_WINDOW_EXPORT_COMMANDS_H
#define GLIDEPATH_WINDOW_EXPORT_COMMANDS_H

#include <cstdint>
#include <memory>

#include <plist/plist.h>
#include <wx/string.h>

#include "core/export/export_request.h"
#include "core/export/export_worker.h"
#include "core/thread/handshake.h"
#include "core/thread/report_target.h"
#include "core/thread/worker_group.h"

class wxCloseEvent;
class wxCommandEvent;
class wxDataViewCtrl;
class wxEvtHandler;
class PictureGridView;
class wxProgressDialog;
class wxThreadEvent;
namespace browse {
class MediaList;
}

/// What a view command exports from the list or thumbnails shown.
enum class ExportScope {
  kTickedElseShown,  // the Export button: the ticked rows, or all rows shown
  kTicked,           // Export Checked: the ticked rows only
};

/// Runs the exports of one window (the tool bar), which hands it the export
/// thread events 105 to 108. One export at a time: the progress dialog is
/// application-modal while it runs.
class ExportCommands {
 public:
  explicit ExportCommands(wxEvtHandler* window);
  ~ExportCommands();
  ExportCommands(const ExportCommands&) = delete;
  ExportCommands& operator=(const ExportCommands&) = delete;

  /// The request of the content view shown; empty items when it is not
  /// shown or nothing is chosen.
  static ExportCatalogInfo FromShownView(ExportScope scope);
  /// The request of a whole-category command (236 to 248); `popup` is the
  /// book collection or playlist a node menu was opened on.
  static ExportCatalogInfo FromCatalogCommand(int id, plist_t popup);
  /// The media list a list view shows; null when it shows none.
  static const browse::MediaList* ShownList(wxDataViewCtrl* view);
  /// The items of a thumbnail view in view order, named by their file
  /// names: the selected ones, or for the Export button every item when
  /// none is selected.
  static void AppendIcons(ExportItemList& items, PictureGridView* view, ExportScope scope);

  /// Starts the export of `request` into its category's folder or one the
  /// user chooses; an empty request starts nothing.
  void Start(ExportCatalogInfo request);
  /// Stops the running export at once: the worker ends at its next check
  /// and whatever it was copying is removed.
  void Cancel();
  /// The program ends: stops the export as Cancel does, and says nothing
  /// more of it.
  void CancelForTheEnd();
  bool running() const { return running_; }
  /// The worker of the running (or last) export, for tests.
  WorkerGroup& workers() { return workers_; }
  /// Forgets, once the user confirms, what was exported from the current
  /// device: its items count as new again.
  void ForgetCurrentDevice();

  void OnUpdateCurrentExportFile(wxThreadEvent& event);
  void OnShowFileExistDialog(wxThreadEvent& event);
  void OnUpdateProgressStep(wxThreadEvent& event);
  void OnExportComplete(wxThreadEvent& event);

 private:
  void OnProgressCancel(wxCommandEvent& event);
  void OnProgressClose(wxCloseEvent& event);
  /// Shows the value and the two lines (the current file, the amount of the
  /// whole export); a Cancel the dialog saw meanwhile stops the export.
  void UpdateProgress(int value);
  void CloseProgressDialog();
  /// Tells the thumbnail loaders that an export of `device` runs or ended.
  static void SetLoadersYield(PodDevice* device, bool running);
  /// The closing message or question of an export that ended.
  void Report(const ExportSummary& summary);

  wxEvtHandler* window_;
  bool running_ = false;
  /// The completion of the last export started is still to be reported.
  bool awaiting_report_ = false;
  /// Generation of the handshake the running (or last) export belongs to.
  uint32_t generation_ = 0;
  /// The progress dialog's lines: the current file and the whole amount.
  wxString file_line_;
  wxString amount_line_;
  ReportTarget report_target_;
  /// Detached before anything else here but the worker goes.
  HandshakeAttachment attachment_;
  /// The export's worker; last, so that it has ended before the rest goes.
  WorkerGroup workers_{"export"};
};

#endif
