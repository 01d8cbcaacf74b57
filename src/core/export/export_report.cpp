// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/export/export_report.h"

#include <glidepath/local_files.h>
#include <unistd.h>

#include <cerrno>

#include <wx/intl.h>

#include "core/export/export_engine.h"
#include "core/export/export_files.h"
#include "core/util/zl_string_helper.h"

FailureReason ReasonOf(ExportFailure failure) {
  switch (failure) {
    case ExportFailure::kDevicePath:
    case ExportFailure::kNotOnDevice:
    case ExportFailure::kTransfer:
      return FailureReason::kReadError;
    case ExportFailure::kDeviceGone:
      return FailureReason::kDeviceGone;
    case ExportFailure::kDiskFull:
      return FailureReason::kDiskFull;
    case ExportFailure::kFolder:
    case ExportFailure::kNameTaken:
    case ExportFailure::kNotAFolder:
      return FailureReason::kNameRefused;
    case ExportFailure::kStopped:
      return FailureReason::kStopped;
    case ExportFailure::kNone:
    case ExportFailure::kWrite:
    case ExportFailure::kPack:
    case ExportFailure::kReadOnly:
    case ExportFailure::kNoPermission:
      break;
  }
  return FailureReason::kWriteError;
}

const char* ReasonText(FailureReason reason) {
  switch (reason) {
    case FailureReason::kReadError:
      return wxTRANSLATE("read error");
    case FailureReason::kDeviceGone:
      return wxTRANSLATE("device gone");
    case FailureReason::kDiskFull:
      return wxTRANSLATE("disk full");
    case FailureReason::kNameRefused:
      return wxTRANSLATE("name refused");
    case FailureReason::kWriteError:
      return wxTRANSLATE("write error");
    case FailureReason::kStopped:
      return wxTRANSLATE("stopped");
  }
  return "";
}

int ExportReport::failed_count() const {
  int count = 0;
  for (int n : failed) count += n;
  return count;
}

namespace {

wxString Reasons(const wxString& parts) { return parts.empty() ? parts : " (" + parts + ")"; }

void AddPart(wxString* parts, const wxString& part) {
  if (!parts->empty()) *parts += ", ";
  *parts += part;
}

}  // namespace

wxString ExportReportCounts(int exported, const ExportReport& report) {
  // TRANSLATORS: %d is a number of files, the first %s their size, the
  // second %s the time the export took.
  wxString text = wxString::Format(_("Exported: %d (%s) in %s"), exported,
                                   ZLStringHelper::GetCapacityFromBytes(report.bytes),
                                   // TRANSLATORS: %.1f is a number of seconds.
                                   wxString::Format(_("%.1f s"), report.seconds));
  if (report.dates_not_kept > 0) text += "; " + wxString(_("dates could not be kept on this disk"));
  wxString skipped;
  if (report.skipped_exists > 0) {
    // TRANSLATORS: %d is a number of files skipped because a file had their name.
    AddPart(&skipped, wxString::Format(_("a file of that name exists: %d"), report.skipped_exists));
  }
  if (report.skipped_before > 0) {
    // TRANSLATORS: %d is a number of files an earlier export already exported.
    AddPart(&skipped, wxString::Format(_("exported before: %d"), report.skipped_before));
  }
  // TRANSLATORS: %d is a number of files; the reasons follow in brackets.
  text += "\n" + wxString::Format(_("Skipped: %d"), report.skipped_exists + report.skipped_before) +
          Reasons(skipped);
  wxString failed;
  for (int reason = 0; reason < kFailureReasonCount; ++reason) {
    if (report.failed[reason] == 0) continue;
    AddPart(&failed, wxString::Format(
                         "%s: %d", wxGetTranslation(ReasonText(static_cast<FailureReason>(reason))),
                         report.failed[reason]));
  }
  // TRANSLATORS: %d is a number of files; the reasons follow in brackets.
  text += "\n" + wxString::Format(_("Failed: %d"), report.failed_count()) + Reasons(failed);
  const wxString left_out = ExportReportLeftOut(report);
  if (!left_out.empty()) text += "\n" + left_out;
  return text;
}

wxString ExportReportLeftOut(const ExportReport& report) {
  wxString text;
  if (report.left_out_hidden > 0 && report.left_out_trashed > 0) {
    // TRANSLATORS: the first %d is a number of photos hidden on the phone,
    // the second of photos in its "Recently Deleted" album.
    text = wxString::Format(_("%d hidden and %d recently deleted items were left out"),
                            report.left_out_hidden, report.left_out_trashed);
  } else if (report.left_out_hidden > 0) {
    // TRANSLATORS: %d is a number of photos hidden on the phone.
    text = wxString::Format(_("%d hidden items were left out"), report.left_out_hidden);
  } else if (report.left_out_trashed > 0) {
    // TRANSLATORS: %d is a number of photos in the phone's "Recently Deleted".
    text = wxString::Format(_("%d recently deleted items were left out"), report.left_out_trashed);
  }
  if (report.left_out_cloud > 0) {
    if (!text.empty()) text += "\n";
    // TRANSLATORS: %d is a number of photos whose originals are not on the
    // phone; "Optimize iPhone Storage" is the phone's own setting.
    text += wxString::Format(_("%d photos are only in iCloud: turn off Optimize iPhone Storage or "
                               "download them on the phone"),
                             report.left_out_cloud);
  }
  return text;
}

wxString ExportReportFailures(const ExportReport& report) {
  wxString text;
  for (const ExportReport::Failure& failure : report.failures) {
    text += wxString::FromUTF8(failure.name) + ": " + wxGetTranslation(ReasonText(failure.reason)) +
            "\n";
  }
  return text;
}

std::string WriteExportReportFile(const std::string& folder, const wxString& text) {
  const std::string name = folder + "/" + kExportReportName;
  std::string temp;
  const int fd = glidepath::CreateSiblingTemp(name, &temp);
  if (fd < 0) return std::string();
  const wxScopedCharBuffer bytes = text.utf8_str();
  const bool written = glidepath::WriteAll(fd, bytes.data(), bytes.length());
  if (close(fd) != 0 || !written) {
    unlink(temp.c_str());
    return std::string();
  }
  // An earlier report, or a file of the user's, keeps its name.
  if (glidepath::RenameNoReplace(temp, name) == 0) return name;
  const std::string renamed = export_files::AutoRename(temp, name);
  if (renamed.empty()) unlink(temp.c_str());
  return renamed;
}
