// SPDX-License-Identifier: GPL-3.0-or-later
#include "sqlite_db.h"

#include <glidepath/local_files.h>
#include <cstdio>

namespace glidepath {

// Opens SQLite files read-only through a URI and runs prepared statements on them. SqliteDb owns
// the connection, and SqliteQuery prepares on its handle, takes bindings, then steps through rows
// whose columns are read by index. A statement that fails to prepare acts as one without rows, so
// HasTable and Columns answer false or empty on errors too.
std::string SqliteFileUri(const std::string& path, bool immutable) {
  std::string uri = "file:";
  for (unsigned char c : path) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      uri.push_back(static_cast<char>(c));
    } else {
      char escaped[4];
      // A space becomes "%20" and "?" becomes "%3F"; the buffer holds the three characters and the
      // terminator. The unsigned type keeps bytes above 127 at two digits.
      snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  uri += immutable ? "?mode=ro&immutable=1" : "?mode=ro";
  return uri;
}

bool IsSafeIdentifier(const std::string& name) {
  if (name.empty() || name.size() > 128) return false;
  for (unsigned char c : name) {
    bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// The connection is closed before its folder is removed.
SqliteDb::~SqliteDb() {
  if (db_ != nullptr) sqlite3_close_v2(db_);
  if (!remove_on_close_.empty()) RemoveTree(remove_on_close_);
}

bool SqliteDb::Open(const std::string& path, bool immutable) {
  // An object holds one connection; a second Open fails and leaves the first in use.
  if (db_ != nullptr) return false;
  std::string uri = SqliteFileUri(path, immutable);
  int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(uri.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, and it must still be closed.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    return false;
  }
  sqlite3_busy_timeout(db_, 2000);
  // A file that is not a database fails here rather than on the first query.
  if (sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
      SQLITE_OK) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
    return false;
  }
  return true;
}

bool SqliteDb::HasTable(const std::string& table) {
  // A view, or a virtual table that may read one, can recurse without end;
  // only tables that hold their rows are read. The kind is the one SQLite
  // itself gave the table when it read the schema.
  SqliteQuery query(*this,
                    "SELECT 1 FROM pragma_table_list(?1) WHERE schema = 'main' AND type = 'table'");
  query.Bind(1, table);
  return query.Step();
}

std::set<std::string> SqliteDb::Columns(const std::string& table) {
  std::set<std::string> columns;
  if (!HasTable(table)) return columns;
  SqliteQuery query(*this, "SELECT name FROM pragma_table_info(?1)");
  query.Bind(1, table);
  while (query.Step()) columns.insert(query.Text(0));
  return columns;
}

SqliteQuery::SqliteQuery(SqliteDb& db, const std::string& sql) {
  if (db.handle() == nullptr ||
      sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) {
    // Finalizing a null statement does nothing, so both failures can share this path.
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

SqliteQuery::~SqliteQuery() { sqlite3_finalize(stmt_); }

// Indexes start at 1. SQLITE_TRANSIENT makes SQLite copy the text, so the value need not outlive
// the call.
void SqliteQuery::Bind(int index, const std::string& value) {
  if (stmt_ != nullptr)
    sqlite3_bind_text(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT);
}

void SqliteQuery::BindInt(int index, int64_t value) {
  if (stmt_ != nullptr) sqlite3_bind_int64(stmt_, index, value);
}

void SqliteQuery::Reset() {
  if (stmt_ == nullptr) return;
  sqlite3_reset(stmt_);
  // Resetting alone would keep the old bindings.
  sqlite3_clear_bindings(stmt_);
}

// False means the end of the rows or an error alike.
bool SqliteQuery::Step() { return stmt_ != nullptr && sqlite3_step(stmt_) == SQLITE_ROW; }

// Call the column readers only after Step returned true. NULL comes back as "", which IsNull can
// tell from empty text.
std::string SqliteQuery::Text(int column) const {
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  if (text == nullptr) return std::string();
  // The length is asked after the text, since fetching the text may convert the value and change
  // its size.
  return std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt_, column));
}

int64_t SqliteQuery::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

double SqliteQuery::Real(int column) const { return sqlite3_column_double(stmt_, column); }

// Ask this before reading the column, because a conversion leaves the reported type undefined.
bool SqliteQuery::IsNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

}  // namespace glidepath
