// SPDX-License-Identifier: GPL-3.0-or-later
// The closing account of an export: what was exported, skipped and why,
// what failed and why, bytes and time; as text for the report dialog, the
// command line and the report file left in the export folder.
#ifndef GLIDEPATH_CORE_EXPORT_EXPORT_REPORT_H
#define GLIDEPATH_CORE_EXPORT_EXPORT_REPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

enum class ExportFailure;

/// Why an item failed, as the user is told.
enum class FailureReason {
  kReadError,    // missing, unreadable or broken off on the device
  kDeviceGone,   // unplugged
  kDiskFull,     // no room left here
  kNameRefused,  // the name or its folder could not be had here
  kWriteError,   // the file could not be written or packed here
  kStopped,      // the export was stopped during the item
};
constexpr int kFailureReasonCount = 6;

FailureReason ReasonOf(ExportFailure failure);
/// The reason as an English source text, to be translated where shown.
const char* ReasonText(FailureReason reason);

struct ExportReport {
  /// Skipped because a file had the name, or exported by an earlier export.
  int skipped_exists = 0;
  int skipped_before = 0;
  int failed[kFailureReasonCount] = {};
  /// Bytes of the files exported, and the time the export took.
  uint64_t bytes = 0;
  double seconds = 0;

  struct Failure {
    /// The file it would have been (or a playlist file), below the export
    /// folder where it lies there (UTF-8).
    std::string name;
    FailureReason reason;
    bool playlist = false;
  };
  std::vector<Failure> failures;
  /// Playlist files that could not be written; they are among `failures`.
  int playlist_failures = 0;
  /// Camera roll items left out: hidden, in "Recently Deleted", only in
  /// iCloud.
  int left_out_hidden = 0;
  int left_out_trashed = 0;
  int left_out_cloud = 0;
  bool LeftOutAny() const { return left_out_hidden + left_out_trashed + left_out_cloud > 0; }
  /// The report file left in the export folder; "" when none.
  std::string file;
  /// A report file was due but could not be written.
  bool file_failed = false;
  /// Exported files whose date the disk did not keep.
  int dates_not_kept = 0;

  int failed_count() const;
};

/// The counts, bytes and time, one line each for exported, skipped and
/// failed (reasons in brackets), translated.
wxString ExportReportCounts(int exported, const ExportReport& report);
/// What the export left out of the camera roll, a line each, translated;
/// "" when nothing.
wxString ExportReportLeftOut(const ExportReport& report);
/// One line per failure: "name: reason", translated.
wxString ExportReportFailures(const ExportReport& report);

/// The report file's name; a later one is numbered, " (1)" and on.
constexpr const char* kExportReportName = "Export report.txt";

/// Writes the report into `folder` under that name, or the first numbered
/// one that is free; the path written, "" when it could not be.
std::string WriteExportReportFile(const std::string& folder, const wxString& text);

#endif
