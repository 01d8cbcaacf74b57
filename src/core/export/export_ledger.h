// SPDX-License-Identifier: GPL-3.0-or-later
// What an export keeps beside the files it copies: the memory of what was
// exported from the device, the playlist files, and the closing report.
#ifndef GLIDEPATH_CORE_EXPORT_EXPORT_LEDGER_H
#define GLIDEPATH_CORE_EXPORT_EXPORT_LEDGER_H

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/export/export_memory.h"
#include "core/export/export_report.h"
#include "core/export/export_request.h"
#include "core/export/playlist_file.h"

struct ExportOutcome;
struct ExportSummary;

class ExportLedger {
 public:
  ExportLedger(const ExportMemorySettings& settings, const ExportCatalogInfo& request);
  ~ExportLedger();
  ExportLedger(const ExportLedger&) = delete;
  ExportLedger& operator=(const ExportLedger&) = delete;

  /// With "only new": true when `item` was exported before, with `outcome`
  /// saying so; the item is then not tried again.
  bool ExportedBefore(const ExportItemInfo& item, ExportOutcome* outcome) const;
  /// Each item once settled: remembered when exported, counted, and entered
  /// into its playlist.
  /// `folder` is where the item goes in this export, as the engine names it.
  void Settled(const ExportItemInfo& item, const ExportOutcome& outcome, const std::string& folder);
  /// An item that shares the file of an earlier one (the same device file
  /// listed twice in a playlist): listed again, counted once.
  void ListAgain(const ExportItemInfo& item, const ExportOutcome& outcome,
                 const std::string& folder);
  /// Commits what is remembered so far; before any question to the user.
  void Commit();
  /// Commits when the running batch has reached its age.
  void CommitIfDue();
  /// Writes the playlist files (unless the export was stopped) and, when
  /// anything failed, the report file; fills the summary's report.
  void Finish(ExportSummary* summary);
  /// What a picture export left out (the left-out counts of `left_out`).
  void LeaveOut(const ExportReport& left_out);

 private:
  struct Playlist {
    std::string folder;  // absolute
    std::string file;
    std::vector<playlist_file::Entry> entries;
  };

  void WritePlaylists();
  /// Enters the item into its playlist's file, leading to `placed`.
  void List(const ExportItemInfo& item, const std::string& placed, const std::string& folder);
  std::string Absolute(const std::string& path) const;
  /// Below the export folder where `path` lies there.
  std::string Shown(const std::string& path) const;

  ExportMemorySettings settings_;
  std::unique_ptr<ExportMemory> memory_;
  std::string folder_;  // the export folder as the request names it
  std::string base_;    // the export folder, absolute
  bool playlists_;
  std::map<std::string, size_t> playlist_index_;
  std::vector<Playlist> playlist_list_;
  ExportReport report_;
  std::chrono::steady_clock::time_point start_;
};

#endif
