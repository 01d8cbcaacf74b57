// SPDX-License-Identifier: GPL-3.0-or-later
// Read-only access to a device database. The file is opened through a URI in
// read-only mode; a file that is read in place on a device is also opened as
// immutable so that SQLite creates nothing beside it. Every value that comes
// from outside is bound, never written into the SQL text.
#ifndef GLIDEPATH_DEVICE_SQLITE_DB_H
#define GLIDEPATH_DEVICE_SQLITE_DB_H

#include <sqlite3.h>

#include <cstdint>
#include <set>
#include <string>

namespace glidepath {

class SqliteDb {
 public:
  SqliteDb() = default;
  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  /// `immutable` for a file on the device itself; a private copy is opened
  /// without it so that its write-ahead log is read.
  bool Open(const std::string& path, bool immutable);
  bool is_open() const { return db_ != nullptr; }
  sqlite3* handle() const { return db_; }

  /// A private folder holding the opened copy, removed once the database is closed.
  void RemoveOnClose(const std::string& folder) { remove_on_close_ = folder; }

  /// Whether the database holds a table of that name that stores its rows
  /// (views and virtual tables do not count).
  bool HasTable(const std::string& table);
  /// The names of such a table's columns (empty when there is none).
  std::set<std::string> Columns(const std::string& table);

 private:
  sqlite3* db_ = nullptr;
  std::string remove_on_close_;
};

/// A prepared statement; columns are read by index.
class SqliteQuery {
 public:
  SqliteQuery(SqliteDb& db, const std::string& sql);
  ~SqliteQuery();
  SqliteQuery(const SqliteQuery&) = delete;
  SqliteQuery& operator=(const SqliteQuery&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  void Bind(int index, const std::string& value);
  void BindInt(int index, int64_t value);
  /// Makes the statement ready to run again, keeping nothing bound.
  void Reset();
  bool Step();
  std::string Text(int column) const;
  int64_t Int(int column) const;
  double Real(int column) const;
  bool IsNull(int column) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

/// The file: URI of a local path, with every character that could change the
/// URI's meaning escaped.
std::string SqliteFileUri(const std::string& path, bool immutable);

/// Names that may be written into SQL as identifiers: letters, digits, "_".
bool IsSafeIdentifier(const std::string& name);

}  // namespace glidepath

#endif
