// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/export/export_ledger.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "core/export/export_engine.h"
#include "core/export/export_files.h"
#include "core/export/export_names.h"

namespace {

// Turns the settled outcome of each export item into a remembered destination, a playlist entry
// and the counts of the closing report. ExportedBefore answers from the memory loaded at
// construction; Settled or ListAgain takes an outcome, works out where the item lies and passes
// that to List. Relative paths are made absolute against base_, so that items, folders and
// remembered destinations can be compared. Playlists gather in playlist_list_ until Finish writes
// them, and Finish comes last because it copies the completed report into the summary.
const std::string kExtension = ".m3u8";

// The root already ends in "/", so "/" and "a.m3u8" give "/a.m3u8" without a doubled slash.
std::string Join(const std::string& folder, const std::string& name) {
  return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

ExportLedger::ExportLedger(const ExportMemorySettings& settings, const ExportCatalogInfo& request)
    : settings_(settings),
      playlists_(request.type == kCategoryPlaylists || request.type == kCategoryOnePlaylist),
      start_(std::chrono::steady_clock::now()) {
  std::error_code error;
  const std::string folder = request.folder.utf8_string();
  folder_ = folder;
  base_ = std::filesystem::absolute(folder, error).lexically_normal().string();
  if (error || base_.empty()) base_ = folder;
  // Normalising keeps a trailing slash. Without this, "/work/out/" would not match the base_ + "/"
  // test in Shown, nor the folder test in WritePlaylists.
  if (base_.size() > 1 && base_.back() == '/') base_.pop_back();
  if (settings_.enabled()) {
    memory_ = std::make_unique<ExportMemory>(settings_.database);
    // A memory that cannot be read remembers nothing: every item is new.
    if (!memory_->ok() || !memory_->Load(settings_.device)) memory_.reset();
    if (memory_ != nullptr) memory_->SetBatch(settings_.batch_items, settings_.batch_time);
  }
}

void ExportLedger::Commit() {
  if (memory_ != nullptr) memory_->Commit();
}

void ExportLedger::CommitIfDue() {
  if (memory_ != nullptr) memory_->CommitIfDue();
}

ExportLedger::~ExportLedger() = default;

// With folder_ "out" and base_ "/work/out", "out/a.mp3" leaves "/a.mp3" and becomes
// "/work/out/a.mp3". "output/a.mp3" shares the prefix but not the "/" after it, so it takes the
// general way at the end.
std::string ExportLedger::Absolute(const std::string& path) const {
  if (path.empty() || path[0] == '/') return path;
  // Below the export folder as the request names it: no look at the
  // working folder for every item.
  if (!folder_.empty() && path.compare(0, folder_.size(), folder_) == 0 &&
      (path.size() == folder_.size() || path[folder_.size()] == '/' || folder_.back() == '/')) {
    std::string rest = path.substr(folder_.size());
    // When folder_ itself ends in "/", the remainder starts with a name and needs its slash back.
    if (!rest.empty() && rest[0] != '/') rest.insert(rest.begin(), '/');
    // The engine's names hold no "." or ".." and no doubled "/".
    if (rest.find("/.") == std::string::npos && rest.find("//") == std::string::npos) {
      return base_ + rest;
    }
    return std::filesystem::path(base_ + rest).lexically_normal().string();
  }
  std::error_code error;
  const std::string absolute = std::filesystem::absolute(path, error).lexically_normal().string();
  return error ? path : absolute;
}

std::string ExportLedger::Shown(const std::string& path) const {
  const std::string absolute = Absolute(path);
  // The slash is part of the comparison, so a neighbour such as "/work/output" is not taken for
  // something below "/work/out".
  if (absolute.compare(0, base_.size() + 1, base_ + "/") == 0) {
    return absolute.substr(base_.size() + 1);
  }
  return absolute;
}

// Leaves outcome untouched when it returns false. A match replaces the kind, destination and
// failure, and sets before, which Settled uses to choose the counter and the playlist target.
bool ExportLedger::ExportedBefore(const ExportItemInfo& item, ExportOutcome* outcome) const {
  if (!settings_.only_new || memory_ == nullptr) return false;
  const ExportMemory::Record* record = memory_->Find(item);
  if (record == nullptr) return false;
  outcome->kind = ExportOutcome::kSkipped;
  outcome->destination = record->destination;
  outcome->failure = ExportFailure::kNone;
  outcome->before = true;
  return true;
}

void ExportLedger::Settled(const ExportItemInfo& item, const ExportOutcome& outcome,
                           const std::string& item_folder) {
  // Where the item now is, from this export or an earlier one; "" for none.
  std::string placed;
  switch (outcome.kind) {
    case ExportOutcome::kExported: {
      placed = Absolute(outcome.destination);
      report_.bytes += outcome.bytes;
      // An item without a date has none to lose and is not counted.
      if (item.fields.date > 0 && !outcome.dated) ++report_.dates_not_kept;
      if (memory_ != nullptr) memory_->Remember(settings_.device, item, placed);
      break;
    }
    case ExportOutcome::kSkipped:
      // The conditional picks the counter itself, so exactly one of the two goes up.
      ++(outcome.before ? report_.skipped_before : report_.skipped_exists);
      if (outcome.before) {
        placed = outcome.destination;
      } else if (memory_ != nullptr) {
        // The file of that name may be this item's from an earlier export.
        if (const ExportMemory::Record* record = memory_->Find(item)) placed = record->destination;
      }
      break;
    case ExportOutcome::kFailed: {
      const FailureReason reason = ReasonOf(outcome.failure);
      ++report_.failed[static_cast<int>(reason)];
      report_.failures.push_back({Shown(outcome.destination), reason});
      break;
    }
  }
  // Failed items are passed on too, with placed empty: their folder gets its playlist record, but
  // no entry is added.
  List(item, placed, item_folder);
}

// Finds the place as Settled does but touches neither report_ nor memory_, so the second listing
// cannot count bytes or failures twice.
void ExportLedger::ListAgain(const ExportItemInfo& item, const ExportOutcome& outcome,
                             const std::string& item_folder) {
  std::string placed;
  if (outcome.kind == ExportOutcome::kExported || outcome.before) {
    placed = Absolute(outcome.destination);
  } else if (outcome.kind == ExportOutcome::kSkipped && memory_ != nullptr) {
    if (const ExportMemory::Record* record = memory_->Find(item)) placed = record->destination;
  }
  List(item, placed, item_folder);
}

void ExportLedger::List(const ExportItemInfo& item, const std::string& placed,
                        const std::string& item_folder) {
  if (!playlists_) return;
  // The playlist file lies beside its items, in the folder named as they are.
  const std::string folder = Absolute(item_folder);
  // The index offered is the one push_back is about to fill: the first folder gets 0, the next new
  // one 1. A known folder keeps its index and added is false. Nothing else may add to or reorder
  // playlist_list_, or the map would point at the wrong playlist.
  auto [entry, added] = playlist_index_.emplace(folder, playlist_list_.size());
  if (added) {
    // A folder name may take all the room a name has; the file's is cut to fit.
    const std::string name = export_names::CutUtf8(folder.substr(folder.rfind('/') + 1),
                                                   export_names::kMaxNameBytes - kExtension.size());
    playlist_list_.push_back({folder, Join(folder, name + kExtension), {}});
  }
  if (placed.empty()) return;
  playlist_list_[entry->second].entries.push_back({item.title.utf8_string(),
                                                   playlist_file::RelativePath(folder, placed),
                                                   playlist_file::Seconds(item.fields.length_ms)});
}

void ExportLedger::WritePlaylists() {
  for (const Playlist& playlist : playlist_list_) {
    // Nothing of this playlist was placed, so no empty file is written.
    if (playlist.entries.empty()) continue;
    // The folders are made here as well, since they may be missing when no item was copied.
    // MakeSubFolder makes a single level, so a playlist's folder has to lie directly in base_.
    int result = export_files::MakeExportFolder(base_);
    if (result == 0 && playlist.folder != base_)
      result = export_files::MakeSubFolder(playlist.folder);
    if (result == 0)
      result = playlist_file::Write(playlist.file, playlist_file::Text(playlist.entries));
    if (result == 0) continue;
    const FailureReason reason = result == ENOSPC || result == EDQUOT ? FailureReason::kDiskFull
                                 : result == ENOTDIR || result == EISDIR
                                     ? FailureReason::kNameRefused
                                     : FailureReason::kWriteError;
    // A failed playlist is counted apart from report_.failed, which is for items, and the loop
    // goes on with the next one.
    report_.failures.push_back({Shown(playlist.file), reason, true});
    ++report_.playlist_failures;
  }
}

void ExportLedger::Finish(ExportSummary* summary) {
  // Committed before the playlists and the report file, so trouble with those cannot cost what was
  // remembered.
  Commit();
  if (playlists_ && summary->end != ExportEnd::kStopped) WritePlaylists();
  report_.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // Items cut off by a stop are not failures: with failed_count() at 5, 3 of them kStopped, and 1
  // failed playlist, this is 3. The playlists must have been written by now for their count to be
  // in.
  const int failures = report_.failed_count() -
                       report_.failed[static_cast<int>(FailureReason::kStopped)] +
                       report_.playlist_failures;
  if (failures > 0) {
    // Without the folder no report file is tried; report_.file stays empty and file_failed is set
    // below.
    if (export_files::IsFolderEntry(base_)) {
      report_.file = WriteExportReportFile(base_, ExportReportCounts(summary->exported, report_) +
                                                      "\n\n" + ExportReportFailures(report_));
    }
    // Said where the report is shown, never silently dropped.
    report_.file_failed = report_.file.empty();
  }
  // Every item exported before: the export folder is still the one to open.
  if (summary->folder.empty() && export_files::IsFolderEntry(base_)) summary->folder = base_;
  // A copy, so it has to follow every change to report_ above.
  summary->report = report_;
}

// Sets the three counts rather than adding to them, so a second call replaces the first; other
// fields of left_out are ignored.
void ExportLedger::LeaveOut(const ExportReport& left_out) {
  report_.left_out_hidden = left_out.left_out_hidden;
  report_.left_out_trashed = left_out.left_out_trashed;
  report_.left_out_cloud = left_out.left_out_cloud;
}
