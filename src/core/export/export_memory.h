// SPDX-License-Identifier: GPL-3.0-or-later
// What was exported from which device, and where it went: one SQLite
// database in the working folder, kept across runs. An item counts as
// exported even after the user moved or deleted the file, until the memory
// of its device is forgotten. Every value from a device is bound into the
// SQL, never written into its text.
#ifndef GLIDEPATH_CORE_EXPORT_EXPORT_MEMORY_H
#define GLIDEPATH_CORE_EXPORT_EXPORT_MEMORY_H

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>

#include <plist/plist.h>

#include "core/export/export_request.h"

struct sqlite3;
struct sqlite3_stmt;

/// How an export uses the memory.
struct ExportMemorySettings {
  /// The database file (UTF-8); empty: nothing is remembered.
  std::string database;
  /// The device's identity (ExportDeviceKey); empty: nothing is remembered.
  std::string device;
  /// Skip the items remembered as exported before.
  bool only_new = false;
  /// Items are remembered in batches, one transaction each: a crash loses at
  /// most the running batch, and a batch ends after this many items or
  /// once it is this old.
  int batch_items = 500;
  std::chrono::milliseconds batch_time{500};

  bool enabled() const { return !database.empty() && !device.empty(); }
};

/// The program's memory file, in the working folder beside the device
/// folders; its dot keeps it from any device folder's name.
std::string ExportMemoryFile();

/// A device's identity: its serial number where its information has one,
/// else its USB identifier, else the real path of its folder, so that a
/// device mounted at another place is still the same device. "" when none.
std::string ExportDeviceKey(const std::string& type, const std::string& id, plist_t info);

/// The item's date in its catalogue ("added", else "taken") as text; "" when
/// it has none.
std::string CatalogueDate(plist_t item);

class ExportMemory {
 public:
  /// One item remembered: where it went, and what it was then.
  struct Record {
    std::string destination;
    uint64_t size = 0;
    std::string date;
  };

  /// Opens (and when new, makes) the database; see ok().
  explicit ExportMemory(const std::string& database);
  ~ExportMemory();
  ExportMemory(const ExportMemory&) = delete;
  ExportMemory& operator=(const ExportMemory&) = delete;

  bool ok() const { return db_ != nullptr; }

  /// Reads every record of `device` in one indexed query; false on failure.
  bool Load(const std::string& device);
  /// The record of `item` among those loaded: same path, and the same size
  /// and date where both sides know them. Null when it was not exported.
  const Record* Find(const ExportItemInfo& item) const;
  /// Stores where `item` went, in the running batch (a transaction) that
  /// starts with it when none runs; the batch is committed once full or old
  /// enough. The record also joins those loaded. False when it could not be
  /// written.
  bool Remember(const std::string& device, const ExportItemInfo& item,
                const std::string& destination);
  /// Limits of a batch; Remember commits when either is reached.
  void SetBatch(int items, std::chrono::milliseconds time);
  /// Commits the running batch; false when it could not be.
  bool Commit();
  /// Commits the running batch when it has reached its age.
  void CommitIfDue();
  /// Removes every record of `device`; the number removed, -1 on failure.
  int Forget(const std::string& device);

 private:
  bool Execute(const char* sql);

  sqlite3* db_ = nullptr;
  /// Remember's statement, prepared once for all the items of an export.
  sqlite3_stmt* insert_ = nullptr;
  std::unordered_map<std::string, Record> loaded_;
  /// The running batch: its items and when it began.
  int batch_count_ = 0;
  std::chrono::steady_clock::time_point batch_start_;
  int batch_items_ = 1;
  std::chrono::milliseconds batch_time_{0};
};

#endif
