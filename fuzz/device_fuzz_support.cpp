// SPDX-License-Identifier: GPL-3.0-or-later
#include "device_fuzz_support.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstring>

namespace fuzz {
namespace {

// Turns fuzzer bytes into a SQLite file whose tables mix the names supplied by the caller with
// arbitrary ones. BuildDatabase and its helpers draw from one shared ByteReader, so the order of
// the reads is the input format: adding or moving one changes what a saved input means. SQL that
// SQLite refuses is passed over, and only a failed open ends the run.
const char* const kTypes[] = {"", "INTEGER", "TEXT", "REAL", "BLOB"};
// Values that steer the builders: media-type and media-kind bits, keys.
const int64_t kSmallValues[] = {0, 1, 2, 4, 8, 0x20, 0x40, 0x100, 0x200, 0x400, 0x800, -1};

// Doubling an inner quote keeps the name one SQL identifier: a"b becomes "a""b". NUL is dropped
// because the SQL is later passed as a C string, which would end there.
std::string Quoted(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '\0') continue;
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

std::string NameFrom(ByteReader& in, const char* const* names, size_t count) {
  uint8_t pick = in.Byte();
  // With 14 names, bytes 0 to 97 pick from the list and 98 to 255 read a free name. From 37 names
  // on, no byte would reach the free name.
  if (pick < count * 7) return names[pick % count];
  return in.Text(24);  // any name, even one that is not an identifier
}

void BindValue(ByteReader& in, sqlite3_stmt* insert, int index) {
  switch (in.Byte() % 6) {
    case 0:
      sqlite3_bind_null(insert, index);
      break;
    case 1:
      // The 12 is the length of kSmallValues and must change with it.
      sqlite3_bind_int64(insert, index, kSmallValues[in.Byte() % 12]);
      break;
    case 2:
      sqlite3_bind_int64(insert, index, static_cast<int64_t>(in.Bytes(8)));
      break;
    case 3: {
      uint64_t bits = in.Bytes(8);
      double value;
      static_assert(sizeof value == sizeof bits, "a double is eight bytes");
      // Copying the bits rather than converting the number also reaches infinities, NaN and
      // denormals.
      std::memcpy(&value, &bits, sizeof value);
      sqlite3_bind_double(insert, index, value);
      break;
    }
    case 4: {
      std::string text = in.Text(64);
      // SQLITE_TRANSIENT makes SQLite copy the bytes, since the string is gone before the
      // statement is stepped.
      sqlite3_bind_text(insert, index, text.data(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT);
      break;
    }
    default: {
      std::string blob = in.Text(16);
      sqlite3_bind_blob(insert, index, blob.data(), static_cast<int>(blob.size()),
                        SQLITE_TRANSIENT);
      break;
    }
  }
}

}  // namespace

// Builds the database at `path` from the front of the input.
void BuildDatabase(ByteReader& in, const std::string& path, const NameList& tables_list,
                   const NameList& columns_list) {
  // A file left by the previous input would make its table names collide with the new ones.
  unlink(path.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) fuzz::Fail("cannot create " + path);
  sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr,
               nullptr);
  std::vector<std::string> made;
  const int tables = in.Byte() % 8;
  for (int t = 0; t < tables; ++t) {
    const std::string table = Quoted(NameFrom(in, tables_list.names, tables_list.count));
    const uint8_t kind = in.Byte();
    // Kind 15 with three tables made gives 15 / 8 % 3 = 1, a view over the second. With none made
    // yet, the same kind builds a table.
    if (kind % 8 == 7 && !made.empty()) {
      // A view in a table's place, over a table made before it.
      sqlite3_exec(
          db,
          ("CREATE VIEW " + table + " AS SELECT * FROM " + made[kind / 8 % made.size()]).c_str(),
          nullptr, nullptr, nullptr);
      continue;
    }
    const int columns = in.Byte() % 8 + 1;
    std::string create = "CREATE TABLE " + table + " (",
                insert = "INSERT INTO " + table + " VALUES (";
    for (int c = 0; c < columns; ++c) {
      create += (c ? ", " : "") + Quoted(NameFrom(in, columns_list.names, columns_list.count)) +
                " " + kTypes[in.Byte() % 5];
      insert += c ? ", ?" : "?";
    }
    // A repeated table or column name fails here; the row bytes stay unread and go to the next
    // table.
    if (sqlite3_exec(db, (create + ")").c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) continue;
    made.push_back(table);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      continue;
    }
    const int rows = in.Byte() % 24;
    for (int r = 0; r < rows; ++r) {
      for (int c = 1; c <= columns; ++c) BindValue(in, statement, c);
      // A failed insert loses just its row; the reset lets the next row be bound.
      sqlite3_step(statement);
      sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

}  // namespace fuzz
