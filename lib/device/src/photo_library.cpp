// SPDX-License-Identifier: GPL-3.0-or-later
#include "photo_library.h"

#include <algorithm>
#include <set>

#include "catalog_builder.h"
#include "path_rules.h"

namespace glidepath {
namespace {

// Core Data numbers its entities, and names the join table of a to-many
// relation and its columns after those numbers, which change between iOS
// versions: Z_<n>ASSETS with Z_<n>ALBUMS, Z_<m>ASSETS and, where the album
// keeps an order, Z_FOK_<m>ASSETS. Every number up to this is tried.
constexpr int kMaxEntityNumber = 160;

// A user's own album, not a shared one, an import session or a folder.
constexpr int64_t kUserAlbumKind = 2;

std::string Numbered(const char* prefix, int number, const char* suffix) {
  return prefix + std::to_string(number) + suffix;
}

// Asset columns the reader takes when the table has them, in query order.
struct AssetColumn {
  const char* name;
  // Selected in place of a column the table lacks, so the positions of the later result columns
  // stay the same.
  const char* fallback;
};
const AssetColumn kAssetColumns[] = {
    {"ZDATECREATED", "NULL"}, {"ZKIND", "NULL"}, {"ZKINDSUBTYPE", "NULL"}, {"ZDURATION", "NULL"},
    {"ZFAVORITE", "0"},       {"ZHIDDEN", "0"},  {"ZTRASHEDSTATE", "0"},   {"Z_PK", "NULL"},
};
// Indexes into kAssetColumns, so both lists must keep the same order. kDuration is 3; after the
// two path columns it is read from result column 5.
enum AssetField { kCreated, kKind, kSubtype, kDuration, kFavorite, kHidden, kTrashed, kKey };

struct JoinTable {
  // `order` stays empty when the join table has no order column.
  std::string table, album, asset, order;
};

// The album-to-asset join table, found among the names this reader makes.
bool FindAlbumJoin(SqliteDb& db, JoinTable* join) {
  for (int n = 1; n <= kMaxEntityNumber; ++n) {
    const std::string table = Numbered("Z_", n, "ASSETS");
    if (!db.HasTable(table)) continue;
    const std::set<std::string> columns = db.Columns(table);
    const std::string album = Numbered("Z_", n, "ALBUMS");
    // The table and its album column share one number, while the asset column has its own:
    // Z_26ASSETS may hold Z_26ALBUMS and Z_34ASSETS. Hence the second search below; the first
    // table with both columns wins.
    if (columns.count(album) == 0) continue;
    for (int m = 1; m <= kMaxEntityNumber; ++m) {
      const std::string asset = Numbered("Z_", m, "ASSETS");
      if (columns.count(asset) == 0) continue;
      const std::string order = Numbered("Z_FOK_", m, "ASSETS");
      *join = {table, album, asset, columns.count(order) != 0 ? order : std::string()};
      return true;
    }
  }
  return false;
}

bool Flag(const SqliteQuery& query, int column) {
  return !query.IsNull(column) && query.Int(column) != 0;
}

// Fills library->assets by path and returns the paths by Z_PK, which ReadAlbums needs to turn join
// rows into paths. Without the directory or file name column both stay empty.
std::unordered_map<int64_t, std::string> ReadAssets(SqliteDb& db, PhotoLibrary* library) {
  std::unordered_map<int64_t, std::string> by_key;
  const char* table = db.HasTable("ZASSET") ? "ZASSET" : "ZGENERICASSET";
  const std::set<std::string> columns = db.Columns(table);
  if (columns.count("ZDIRECTORY") == 0 || columns.count("ZFILENAME") == 0) return by_key;
  std::string sql = "SELECT a.ZDIRECTORY, a.ZFILENAME";
  for (const AssetColumn& column : kAssetColumns) {
    sql += ", ";
    sql += columns.count(column.name) != 0 ? std::string("a.") + column.name : column.fallback;
  }
  std::string size = "NULL", joins;
  const std::set<std::string> extra = db.Columns("ZADDITIONALASSETATTRIBUTES");
  if (columns.count("ZADDITIONALATTRIBUTES") != 0 && extra.count("Z_PK") != 0 &&
      extra.count("ZORIGINALFILESIZE") != 0) {
    // A left join keeps assets that have no attributes row; their size comes back NULL and stays
    // 0.
    joins = " LEFT JOIN ZADDITIONALASSETATTRIBUTES x ON x.Z_PK = a.ZADDITIONALATTRIBUTES";
    size = "x.ZORIGINALFILESIZE";
  }
  SqliteQuery query(db, sql + ", " + size + " FROM " + table + " a" + joins);
  constexpr int kFirst = 2;
  // The size is selected after the two path columns and the eight of kAssetColumns, so it is
  // column 10.
  const int size_column = kFirst + static_cast<int>(std::size(kAssetColumns));
  while (query.Step()) {
    std::string path = NormalizeDevicePath(JoinPath(query.Text(0), query.Text(1)));
    // A refused path gets no key either, so albums pass over that asset.
    if (path.empty()) continue;
    PhotoAsset asset;
    if (!query.IsNull(kFirst + kCreated)) {
      asset.created = FromCoreDataTime(query.Real(kFirst + kCreated));
    }
    // NULL must keep the default of -1, because 0 already means a photo.
    if (!query.IsNull(kFirst + kKind)) asset.kind = query.Int(kFirst + kKind);
    if (!query.IsNull(kFirst + kSubtype)) asset.subtype = query.Int(kFirst + kSubtype);
    if (!query.IsNull(kFirst + kDuration)) {
      asset.duration_ms = SecondsToMilliseconds(query.Real(kFirst + kDuration));
    }
    asset.favorite = Flag(query, kFirst + kFavorite);
    asset.hidden = Flag(query, kFirst + kHidden);
    asset.trashed = Flag(query, kFirst + kTrashed);
    if (!query.IsNull(size_column)) {
      // A negative size becomes 0, which means unknown; cast directly it would turn into a huge
      // unsigned number.
      asset.size = static_cast<uint64_t>(std::max<int64_t>(0, query.Int(size_column)));
    }
    if (!query.IsNull(kFirst + kKey)) by_key[query.Int(kFirst + kKey)] = path;
    library->assets[path] = asset;
  }
  return by_key;
}

void ReadAlbums(SqliteDb& db, const std::unordered_map<int64_t, std::string>& by_key,
                PhotoLibrary* library) {
  const std::set<std::string> columns = db.Columns("ZGENERICALBUM");
  if (by_key.empty() || columns.count("Z_PK") == 0 || columns.count("ZTITLE") == 0) return;
  JoinTable join;
  if (!FindAlbumJoin(db, &join)) return;
  std::string sql = "SELECT al.Z_PK, al.ZTITLE, j." + join.asset + " FROM ZGENERICALBUM al JOIN " +
                    join.table + " j ON j." + join.album + " = al.Z_PK WHERE al.ZTITLE IS NOT NULL";
  if (columns.count("ZKIND") != 0) sql += " AND al.ZKIND = ?1";
  // A NULL state counts as not trashed; a bare comparison with 0 would drop those albums.
  if (columns.count("ZTRASHEDSTATE") != 0) sql += " AND COALESCE(al.ZTRASHEDSTATE, 0) = 0";
  // The loop below starts a new album whenever the key changes, so the rows of one album must come
  // together. The join's order column may only sort within an album.
  sql += " ORDER BY al.Z_PK";
  if (!join.order.empty()) sql += ", j." + join.order;
  SqliteQuery query(db, sql);
  // Has to follow the same condition as the ZKIND clause above, since ?1 is in the query only
  // then.
  if (columns.count("ZKIND") != 0) query.BindInt(1, kUserAlbumKind);
  int64_t current = 0;
  // Marks that a first row was seen, so a first album with key 0 is not mistaken for the initial
  // `current`.
  bool any = false;
  while (query.Step()) {
    const int64_t key = query.Int(0);
    if (!any || key != current) {
      // The album is added before its asset is looked up, so one whose assets are all unknown
      // still appears, with no paths. An album without join rows gives no row and is left out.
      library->albums.push_back({query.Text(1), {}});
      current = key;
      any = true;
    }
    auto asset = by_key.find(query.Int(2));
    if (asset != by_key.end()) library->albums.back().paths.push_back(asset->second);
  }
}

}  // namespace

PhotoLibrary ReadPhotoLibrary(SqliteDb& db) {
  PhotoLibrary library;
  // Assets come first: ReadAlbums resolves its rows through this map and returns at once when it
  // is empty.
  const auto by_key = ReadAssets(db, &library);
  ReadAlbums(db, by_key, &library);
  return library;
}

}  // namespace glidepath
