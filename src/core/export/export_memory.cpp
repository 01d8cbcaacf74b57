// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/export/export_memory.h"

#include <glidepath/local_files.h>
#include <sqlite3.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/util/zl_app_path.h"

namespace {

// Another program of ours (the window and the command line) may be writing.
constexpr int kBusyMilliseconds = 5000;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS exported ("
    " device TEXT NOT NULL,"
    " path TEXT NOT NULL,"
    " size INTEGER NOT NULL,"
    " date TEXT NOT NULL,"
    " destination TEXT NOT NULL,"
    " exported_at INTEGER NOT NULL,"
    " PRIMARY KEY (device, path)) WITHOUT ROWID";

// A prepared statement, finalised with the object unless it only borrows one.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : owned_(true) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt_);
      stmt_ = nullptr;
    }
  }
  explicit Statement(sqlite3_stmt* borrowed) : stmt_(borrowed), owned_(false) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  ~Statement() {
    if (owned_) {
      sqlite3_finalize(stmt_);
    } else {
      sqlite3_reset(stmt_);
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  void Bind(int index, const std::string& text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void Bind(int index, int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
  /// SQLITE_ROW, SQLITE_DONE or an error.
  int Step() { return sqlite3_step(stmt_); }
  std::string Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text != nullptr ? std::string(text, sqlite3_column_bytes(stmt_, column)) : std::string();
  }
  int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool owned_;
};

// libplist's own getter asserts on a NUL byte in a device's string; the
// text ends there instead.
std::string DeviceText(plist_t node) {
  uint64_t length = 0;
  const char* value = plist_get_string_ptr(node, &length);
  return value != nullptr ? std::string(value, strnlen(value, length)) : std::string();
}

std::string NodeText(plist_t node) {
  if (node == nullptr) return std::string();
  char number[32];
  switch (plist_get_node_type(node)) {
    case PLIST_STRING:
      return DeviceText(node);
    case PLIST_UINT: {
      uint64_t value = 0;
      plist_get_uint_val(node, &value);
      snprintf(number, sizeof number, "%" PRIu64, value);
      return number;
    }
    case PLIST_REAL: {
      double value = 0;
      plist_get_real_val(node, &value);
      snprintf(number, sizeof number, "%.0f", value);
      return number;
    }
    case PLIST_DATE: {
      int32_t seconds = 0, microseconds = 0;
      plist_get_date_val(node, &seconds, &microseconds);
      snprintf(number, sizeof number, "%" PRId32, seconds);
      return number;
    }
    default:
      return std::string();
  }
}

// The toolkit's conversion costs more than the lookup it is for; a path is
// a run of code points, encoded here directly.
std::string Utf8(const wxString& text) {
  std::string out;
  out.reserve(text.length());
  for (const wxUniChar character : text) {
    const uint32_t c = character.GetValue();
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xc0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xe0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return out;
}

plist_t DictItem(plist_t dict, const char* key) {
  return dict != nullptr && plist_get_node_type(dict) == PLIST_DICT ? plist_dict_get_item(dict, key)
                                                                    : nullptr;
}

}  // namespace

std::string ExportMemoryFile() {
  return (ZLAppPath::GetTemporaryDir() + "/exported.sqlite").utf8_string();
}

std::string ExportDeviceKey(const std::string& type, const std::string& id, plist_t info) {
  plist_t serial = DictItem(info, "SerialNumber");
  if (serial != nullptr && plist_get_node_type(serial) == PLIST_STRING) {
    const std::string text = DeviceText(serial);
    if (!text.empty()) return "serial:" + text;
  }
  if (id.empty()) return std::string();
  // A player in disk mode without a serial number is known by its folder too.
  if (type == "path" || type == "ipod") {
    const std::string real = glidepath::RealPath(id);
    return "folder:" + (real.empty() ? id : real);
  }
  return "usb:" + id;
}

std::string CatalogueDate(plist_t item) {
  std::string date = NodeText(DictItem(item, "added"));
  return date.empty() ? NodeText(DictItem(item, "taken")) : date;
}

ExportMemory::ExportMemory(const std::string& database) {
  if (sqlite3_open_v2(database.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK) {
    sqlite3_close(db_);
    db_ = nullptr;
    return;
  }
  sqlite3_busy_timeout(db_, kBusyMilliseconds);
  // The log keeps the file whole through a crash; without a sync per item a
  // power cut may lose the last items, never the file.
  // Songs arrive in no order of their paths, so each batch touches pages all
  // over the table: a cache that holds it reads none of them again.
  if (!Execute("PRAGMA journal_mode=WAL") || !Execute("PRAGMA synchronous=NORMAL") ||
      !Execute("PRAGMA cache_size=-32768") || !Execute(kSchema)) {
    sqlite3_close(db_);
    db_ = nullptr;
  }
}

ExportMemory::~ExportMemory() {
  Commit();
  sqlite3_finalize(insert_);
  sqlite3_close(db_);
}

void ExportMemory::SetBatch(int items, std::chrono::milliseconds time) {
  batch_items_ = items > 0 ? items : 1;
  batch_time_ = time;
}

bool ExportMemory::Commit() {
  if (batch_count_ == 0 || db_ == nullptr) return true;
  batch_count_ = 0;
  if (Execute("COMMIT")) return true;
  // A batch that cannot be committed is dropped whole, never left open.
  Execute("ROLLBACK");
  return false;
}

void ExportMemory::CommitIfDue() {
  if (batch_count_ > 0 && std::chrono::steady_clock::now() - batch_start_ >= batch_time_) {
    Commit();
  }
}

bool ExportMemory::Execute(const char* sql) {
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool ExportMemory::Load(const std::string& device) {
  loaded_.clear();
  if (db_ == nullptr) return false;
  Statement query(db_, "SELECT path, size, date, destination FROM exported WHERE device = ?1");
  if (!query.ok()) return false;
  query.Bind(1, device);
  // Room for a device's songs without rehashing as they come.
  loaded_.reserve(1u << 16);
  int step;
  while ((step = query.Step()) == SQLITE_ROW) {
    Record& record = loaded_[query.Text(0)];
    record.size = static_cast<uint64_t>(query.Int(1));
    record.date = query.Text(2);
    record.destination = query.Text(3);
  }
  if (step != SQLITE_DONE) loaded_.clear();
  return step == SQLITE_DONE;
}

const ExportMemory::Record* ExportMemory::Find(const ExportItemInfo& item) const {
  const auto found = loaded_.find(Utf8(item.path));
  if (found == loaded_.end()) return nullptr;
  const Record& record = found->second;
  if (item.size != 0 && record.size != 0 && item.size != record.size) return nullptr;
  if (!item.date.empty() && !record.date.empty() && item.date != record.date) return nullptr;
  return &record;
}

bool ExportMemory::Remember(const std::string& device, const ExportItemInfo& item,
                            const std::string& destination) {
  if (db_ == nullptr) return false;
  const std::string path = Utf8(item.path);
  // What a list row does not know is kept from the catalogue's earlier word.
  Record record{destination, item.size, item.date};
  const auto known = loaded_.find(path);
  if (known != loaded_.end() && Find(item) != nullptr) {
    if (record.size == 0) record.size = known->second.size;
    if (record.date.empty()) record.date = known->second.date;
  }
  if (insert_ == nullptr &&
      sqlite3_prepare_v2(db_,
                         "INSERT OR REPLACE INTO exported"
                         " (device, path, size, date, destination, exported_at)"
                         " VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                         -1, &insert_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(insert_);
    insert_ = nullptr;
    return false;
  }
  if (batch_count_ == 0) {
    if (!Execute("BEGIN")) return false;
    batch_start_ = std::chrono::steady_clock::now();
  }
  ++batch_count_;
  bool stored;
  {
    Statement insert(insert_);
    insert.Bind(1, device);
    insert.Bind(2, path);
    insert.Bind(3, static_cast<int64_t>(record.size));
    insert.Bind(4, record.date);
    insert.Bind(5, destination);
    // SQLite's own clock would be read and formatted again for every row.
    insert.Bind(6, static_cast<int64_t>(time(nullptr)));
    stored = insert.Step() == SQLITE_DONE;
  }
  if (stored) loaded_[path] = std::move(record);
  if (batch_count_ >= batch_items_) {
    stored = Commit() && stored;
  } else {
    CommitIfDue();
  }
  return stored;
}

int ExportMemory::Forget(const std::string& device) {
  loaded_.clear();
  if (db_ == nullptr || !Commit()) return -1;
  Statement remove(db_, "DELETE FROM exported WHERE device = ?1");
  if (!remove.ok()) return -1;
  remove.Bind(1, device);
  if (remove.Step() != SQLITE_DONE) return -1;
  return sqlite3_changes(db_);
}
