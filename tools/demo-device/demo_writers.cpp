// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo_writers.h"

#include <fcntl.h>
#include <jpeglib.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <unordered_map>

namespace demo {
namespace {

// Makes the demo device's content from nothing: pictures, tagged audio, books, filler files and
// the SQLite libraries that describe them. Painter turns a seed into rows of pixels, which
// WriteJpeg and WritePng encode; the MP4 and PNG writers build their bytes in a string and pass it
// to WriteTextFile. The database writers share one path: CreateDatabase starts an empty file,
// Prepare makes the inserts, and Run executes one row and readies the statement for the next. Rows
// refer to each other by keys computed from list positions, so the key formulas must agree
// wherever they appear. Failures come back as false, and a partly written file may remain.
struct Rgb {
  uint8_t r, g, b;
};

// For a circle `a` is the radius and `b` goes unused; for a rectangle they are width and height.
struct Shape {
  bool circle;
  int x, y, a, b;  // centre and radius, or corner and size
  Rgb colour;
};

// Draws pictures one row at a time, so that large ones need no big buffer.
class Painter {
 public:
  // All choices come from one generator in a fixed order, so the same seed and size give the same
  // picture. Adding or moving a draw changes the pictures of existing seeds. Width and height must
  // be positive, since both are used as divisors.
  Painter(int width, int height, uint32_t seed) : width_(width), height_(height) {
    std::mt19937 random(seed);
    auto colour = [&random]() {
      return Rgb{static_cast<uint8_t>(random() % 256), static_cast<uint8_t>(random() % 256),
                 static_cast<uint8_t>(random() % 256)};
    };
    top_ = colour();
    bottom_ = colour();
    int shapes = 3 + static_cast<int>(random() % 4);
    // Shapes scale with the shorter side: for 640 by 480 the unit is 480, so `a` and `b` fall
    // between 48 and 168.
    int unit = std::max(1, std::min(width, height));
    for (int i = 0; i < shapes; ++i) {
      Shape shape;
      shape.circle = random() % 2 == 0;
      shape.x = static_cast<int>(random() % static_cast<unsigned>(width));
      shape.y = static_cast<int>(random() % static_cast<unsigned>(height));
      shape.a = unit / 10 + static_cast<int>(random() % static_cast<unsigned>(unit / 4 + 1));
      shape.b = unit / 10 + static_cast<int>(random() % static_cast<unsigned>(unit / 4 + 1));
      shape.colour = colour();
      shapes_.push_back(shape);
    }
  }

  void Row(int y, uint8_t* out) const {
    for (int x = 0; x < width_; ++x) {
      // The gradient runs from the top left corner to the bottom right. In a 640 by 480 picture
      // the last pixel has x + y = 639 + 479 = 1118, which equals the divisor and gives t = 255.
      // The lower bound of 1 keeps a one-pixel picture from dividing by zero.
      int t = (x + y) * 255 / std::max(1, width_ + height_ - 2);
      Rgb pixel{Mix(top_.r, bottom_.r, t), Mix(top_.g, bottom_.g, t), Mix(top_.b, bottom_.b, t)};
      // Shapes are tested in the order they were made, so a later one covers an earlier one.
      for (const Shape& shape : shapes_) {
        long dx = x - shape.x, dy = y - shape.y;
        bool inside = shape.circle ? dx * dx + dy * dy <= static_cast<long>(shape.a) * shape.a
                                   : dx >= 0 && dy >= 0 && dx < shape.a && dy < shape.b;
        if (inside) pixel = shape.colour;
      }
      out[3 * x] = pixel.r;
      out[3 * x + 1] = pixel.g;
      out[3 * x + 2] = pixel.b;
    }
  }

 private:
  // Needs t from 0 to 255: 0 gives `a` exactly and 255 gives `b`. The sum is done in int, where it
  // stays within 255 * 255, and narrowed only after the division.
  static uint8_t Mix(uint8_t a, uint8_t b, int t) {
    return static_cast<uint8_t>((a * (255 - t) + b * t) / 255);
  }

  int width_, height_;
  Rgb top_, bottom_;
  std::vector<Shape> shapes_;
};

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

// Appends the high byte first, as both PNG and MPEG-4 want it: 1000 becomes 00 00 03 E8.
void Put32(std::string* out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>(value >> shift));
}

// The length counts the data alone, while the checksum covers the four type letters as well, which
// is why the two are joined before crc32 runs.
void PngChunk(std::string* png, const char* type, const std::string& data) {
  Put32(png, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  *png += body;
  Put32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                         static_cast<uInt>(body.size()))));
}

// An MPEG-4 box: size, type, content.
std::string Box(const char* type, const std::string& content) {
  std::string box;
  // The size includes the eight bytes of size and type themselves, so an empty box states 8.
  Put32(&box, static_cast<uint32_t>(8 + content.size()));
  box += std::string(type, 4);
  return box + content;
}

// Nests a data box in the tag's own box. Two bytes of text make a data box of 8 + 8 + 2 = 18 bytes
// and an outer box of 26.
std::string TextItem(const char* type, const std::string& text) {
  std::string data;
  Put32(&data, 1);  // UTF-8 text
  Put32(&data, 0);
  return Box(type, Box("data", data + text));
}

// Runs all statements in the string and stops at the first that fails.
bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StmtCloser {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StmtCloser>;

std::unique_ptr<sqlite3, DbCloser> CreateDatabase(const std::string& path) {
  // An old file has to go first, or the CREATE TABLE statements would meet their own tables from
  // an earlier run.
  remove(path.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, and that handle must be closed
    // too.
    sqlite3_close(db);
    return nullptr;
  }
  return std::unique_ptr<sqlite3, DbCloser>(db);
}

// A statement that fails to compile comes back empty; the error surfaces when Run is given the
// null pointer and returns false.
Statement Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  return Statement(stmt);
}

// SQLITE_TRANSIENT makes SQLite copy the text, so callers may pass a temporary string that is gone
// before Run.
void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
  sqlite3_bind_text(stmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Executes a statement that returns no rows, then resets it and clears its bindings. The clearing
// matters: a column that the next row leaves unbound becomes NULL instead of repeating the
// previous row's value.
bool Run(sqlite3_stmt* stmt) {
  if (stmt == nullptr) return false;
  bool ok = sqlite3_step(stmt) == SQLITE_DONE;
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return ok;
}

// Names of artists, albums and genres get one row each, keyed by a number.
int64_t NameId(sqlite3* db, const char* table, const char* key, const std::string& name,
               std::unordered_map<std::string, int64_t>* known) {
  auto found = known->find(name);
  if (found != known->end()) return found->second;
  // Numbers count up from 1 in order of first appearance, and the size is read before the name is
  // added. Each table needs its own map, or its numbers would have gaps and names could miss their
  // row.
  const int64_t id = static_cast<int64_t>(known->size() + 1);
  known->emplace(name, id);
  std::string sql =
      std::string("INSERT INTO ") + table + " (" + key + ", " + table + ") VALUES (?1, ?2)";
  Statement insert = Prepare(db, sql.c_str());
  sqlite3_bind_int64(insert.get(), 1, id);
  BindText(insert.get(), 2, name);
  Run(insert.get());
  return id;
}

// Looks at each input character once, so the ampersands it writes itself are not escaped again.
std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

}  // namespace

// Success needs the close to work too, because buffered data may reach the disk only then. If the
// write falls short, release is not reached and the handle closes the file.
bool WriteTextFile(const std::string& path, const std::string& text) {
  FileHandle file(fopen(path.c_str(), "wb"));
  return file && fwrite(text.data(), 1, text.size(), file.get()) == text.size() &&
         fclose(file.release()) == 0;
}

bool MakeFolders(const std::string& path) {
  // The search starts at 1 so that a leading slash does not yield an empty first part. "/a/b"
  // makes "/a" and then "/a/b"; the last round finds no slash, and substr takes the whole path.
  // Folders that already exist count as made.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

bool WriteJpeg(const std::string& path, int width, int height, const PictureStyle& style) {
  FileHandle file(fopen(path.c_str(), "wb"));
  if (!file) return false;
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // The error handler must be in place before the compressor is created, since creating it can
  // already report errors.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file.get());
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults are derived from the input colour space, so that is set before this call, and the
  // quality is set after it so as not to be overwritten.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  jpeg_start_compress(&info, TRUE);
  Painter painter(width, height, style.seed);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    painter.Row(y, row.data());
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return fclose(file.release()) == 0;
}

bool WritePng(const std::string& path, int width, int height, const PictureStyle& style) {
  Painter painter(width, height, style.seed);
  // Each row has one extra byte in front for its PNG filter type. It stays 0, meaning no filter,
  // so a 640-pixel row takes 1921 bytes and its pixels start at offset 1.
  size_t stride = static_cast<size_t>(width) * 3 + 1;
  std::string raw(stride * static_cast<size_t>(height), '\0');
  for (int y = 0; y < height; ++y) {
    painter.Row(y, reinterpret_cast<uint8_t*>(&raw[stride * static_cast<size_t>(y) + 1]));
  }
  // Starts as the room available, the worst case for this input; compress2 replaces it with the
  // length used, to which the string is then cut.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &packed_size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                6) != Z_OK) {
    return false;
  }
  packed.resize(packed_size);
  std::string header;
  Put32(&header, static_cast<uint32_t>(width));
  Put32(&header, static_cast<uint32_t>(height));
  // The length is given because the bytes include zeros, at which a plain C string would end.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  std::string png("\x89PNG\r\n\x1a\n", 8);
  PngChunk(&png, "IHDR", header);
  PngChunk(&png, "IDAT", packed);
  PngChunk(&png, "IEND", std::string());
  return WriteTextFile(path, png);
}

// Writes a file with tags and a playing time but no sound: the track has no sample tables and the
// media box is empty. Boxes are built from the inside out, since each size depends on finished
// content.
bool WriteTaggedMp4(const std::string& path, const AudioTagValues& tags) {
  const uint32_t kTimescale = 1000;
  std::string ftyp = Box("ftyp", std::string("M4A ") + std::string(4, '\0') + "M4A mp42isom");
  std::string mvhd;
  Put32(&mvhd, 0);  // version, flags
  Put32(&mvhd, 0);
  Put32(&mvhd, 0);
  Put32(&mvhd, kTimescale);
  // With 1000 units to the second, milliseconds go in unconverted: three minutes are 180000.
  Put32(&mvhd, tags.length_ms);
  Put32(&mvhd, 0x00010000);  // rate
  mvhd += std::string("\x01\x00", 2) + std::string(10, '\0');
  // The identity matrix. The first two diagonal entries have 16 fraction bits and the last has 30,
  // so 1.0 is written in two ways.
  const uint32_t matrix[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
  for (uint32_t value : matrix) Put32(&mvhd, value);
  mvhd += std::string(24, '\0');
  Put32(&mvhd, 2);  // next track
  std::string mdhd;
  Put32(&mdhd, 0);
  Put32(&mdhd, 0);
  Put32(&mdhd, 0);
  Put32(&mdhd, kTimescale);
  Put32(&mdhd, tags.length_ms);
  // Three letters of five bits each, counted from a = 1: 21, 14 and 4 give 21 * 1024 + 14 * 32 + 4
  // = 0x55c4.
  mdhd += std::string("\x55\xc4\x00\x00", 4);  // language "und"
  std::string handler = std::string(4, '\0') + std::string(4, '\0') + "soun" +
                        std::string(12, '\0') + std::string(1, '\0');
  std::string track = Box("trak", Box("mdia", Box("mdhd", mdhd) + Box("hdlr", handler)));
  std::string items = TextItem("\xa9nam", tags.title);
  // The title is written even when empty; the other tags are left out. The literal is split after
  // \xa9 because A is a hex digit and would be read as part of the escape, as would the a of "alb"
  // below.
  if (!tags.artist.empty())
    items += TextItem(
        "\xa9"
        "ART",
        tags.artist);
  if (!tags.album.empty())
    items += TextItem(
        "\xa9"
        "alb",
        tags.album);
  if (!tags.genre.empty()) items += TextItem("\xa9gen", tags.genre);
  std::string meta_handler = std::string(8, '\0') + "mdirappl" + std::string(9, '\0');
  // The four zero bytes are the version and flags that come before the boxes inside meta.
  std::string meta =
      Box("meta", std::string(4, '\0') + Box("hdlr", meta_handler) + Box("ilst", items));
  std::string moov = Box("moov", Box("mvhd", mvhd) + track + Box("udta", meta));
  return WriteTextFile(path, ftyp + moov + Box("mdat", std::string()));
}

// Fills the file with noise that the seed fixes, so the same seed and size give the same bytes,
// and a smaller size gives the start of a larger one. The whole content is held in memory first.
bool WriteStandIn(const std::string& path, uint64_t size, uint32_t seed) {
  std::string data(static_cast<size_t>(size), '\0');
  uint32_t state = seed * 2654435761u + 1;
  for (char& c : data) {
    state = state * 1664525u + 1013904223u;
    // The top byte is used because the low bits of such a generator repeat after very few steps.
    c = static_cast<char>(state >> 24);
  }
  return WriteTextFile(path, data);
}

bool WriteBookFolder(const std::string& folder, const std::string& title,
                     const std::string& author) {
  // Both are escaped once here, and the text below must use `t` and `a`, never the raw arguments.
  std::string t = XmlEscape(title), a = XmlEscape(author);
  std::string opf =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"id\">\n"
      "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
      "    <dc:identifier id=\"id\">urn:uuid:0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0</dc:identifier>\n"
      "    <dc:title>" +
      t +
      "</dc:title>\n"
      "    <dc:creator>" +
      a +
      "</dc:creator>\n"
      "    <dc:language>en</dc:language>\n"
      "    <meta property=\"dcterms:modified\">2024-01-01T00:00:00Z</meta>\n"
      "  </metadata>\n"
      "  <manifest>\n"
      "    <item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
      "properties=\"nav\"/>\n"
      "    <item id=\"c1\" href=\"chapter1.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
      "  </manifest>\n"
      "  <spine>\n"
      "    <itemref idref=\"c1\"/>\n"
      "  </spine>\n"
      "</package>\n";
  // The title is already escaped, and `body` goes in as markup, so it has to be well-formed XHTML
  // with its own special characters escaped.
  auto page = [&t](const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\" "
           "xmlns:epub=\"http://www.idpf.org/2007/ops\" lang=\"en\" xml:lang=\"en\">\n"
           "<head><title>" +
           t + "</title></head>\n<body>\n" + body + "</body>\n</html>\n";
  };
  std::string nav = page(
      "<nav epub:type=\"toc\" id=\"toc\"><h1>Contents</h1>\n"
      "<ol><li><a href=\"chapter1.xhtml\">Chapter 1</a></li></ol></nav>\n");
  std::string chapter = page("<h1>Chapter 1</h1>\n<p>It was a quiet morning by the water.</p>\n");
  // The path is relative to the book's folder and must match where the package file is written
  // below.
  std::string container =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
      "  <rootfiles>\n"
      "    <rootfile full-path=\"OEBPS/content.opf\" "
      "media-type=\"application/oebps-package+xml\"/>\n"
      "  </rootfiles>\n"
      "</container>\n";
  // Folders come before the files in them, and the first failure stops the chain. The mimetype
  // text has no line end, as EPUB requires exactly those bytes.
  return MakeFolders(folder + "/META-INF") && MakeFolders(folder + "/OEBPS") &&
         WriteTextFile(folder + "/mimetype", "application/epub+zip") &&
         WriteTextFile(folder + "/META-INF/container.xml", container) &&
         WriteTextFile(folder + "/OEBPS/content.opf", opf) &&
         WriteTextFile(folder + "/OEBPS/nav.xhtml", nav) &&
         WriteTextFile(folder + "/OEBPS/chapter1.xhtml", chapter);
}

// container_item has no key, so a song may stand in a playlist more than once.
const char kMediaLibrarySchema[] =
    "CREATE TABLE item (item_pid INTEGER PRIMARY KEY, media_type INTEGER, "
    "base_location_id INTEGER, item_artist_pid INTEGER, album_artist_pid INTEGER, "
    "album_pid INTEGER, genre_id INTEGER);"
    "CREATE TABLE item_extra (item_pid INTEGER PRIMARY KEY, title TEXT, location TEXT, "
    "total_time_ms INTEGER, file_size INTEGER, media_kind INTEGER);"
    "CREATE TABLE base_location (base_location_id INTEGER PRIMARY KEY, path TEXT);"
    "CREATE TABLE item_artist (item_artist_pid INTEGER PRIMARY KEY, item_artist TEXT);"
    "CREATE TABLE album_artist (album_artist_pid INTEGER PRIMARY KEY, album_artist TEXT);"
    "CREATE TABLE album (album_pid INTEGER PRIMARY KEY, album TEXT);"
    "CREATE TABLE genre (genre_id INTEGER PRIMARY KEY, genre TEXT);"
    "CREATE TABLE container (container_pid INTEGER PRIMARY KEY, name TEXT, "
    "distinguished_kind INTEGER, is_hidden INTEGER, smart_is_folder INTEGER);"
    "CREATE TABLE container_item (container_pid INTEGER, item_pid INTEGER, position INTEGER);";

// Alters tables that kMediaLibrarySchema makes, so it must run after it; the inserts in
// WriteMediaLibrary name these added columns.
const char kMediaLibraryDetails[] =
    "ALTER TABLE item ADD COLUMN track_number INTEGER;"
    "ALTER TABLE item_extra ADD COLUMN year INTEGER;"
    "CREATE TABLE item_stats (item_pid INTEGER PRIMARY KEY, date_added REAL);";

// The databases count seconds from 2001-01-01.
constexpr int64_t kCoreDataEpoch = 978307200;

// A song's key is its index plus one, and playlists rely on that to name their songs. The rows go
// in within one transaction, so an early return leaves none of them behind.
bool WriteMediaLibrary(const std::string& path, const std::vector<LibrarySong>& songs,
                       const std::vector<LibraryPlaylist>& playlists) {
  auto db = CreateDatabase(path);
  if (!db) return false;
  const char* library = "INSERT INTO container VALUES (1, 'Library', 1, 0, 0);";
  if (!Exec(db.get(), kMediaLibrarySchema) || !Exec(db.get(), kMediaLibraryDetails) ||
      !Exec(db.get(), library) || !Exec(db.get(), "BEGIN")) {
    return false;
  }
  std::unordered_map<std::string, int64_t> artists, albums, genres;
  std::vector<std::string> folders;
  // Statements are declared after the database so that they are destroyed before it: sqlite3_close
  // refuses to close while any is unfinalized. The artist's number, ?4, also fills the album
  // artist column.
  Statement item = Prepare(db.get(),
                           "INSERT INTO item (item_pid, media_type, base_location_id, "
                           "item_artist_pid, album_artist_pid, album_pid, genre_id, track_number) "
                           "VALUES (?1, ?2, ?3, ?4, ?4, ?5, ?6, ?7)");
  Statement extra = Prepare(db.get(),
                            "INSERT INTO item_extra (item_pid, title, location, total_time_ms, "
                            "file_size, media_kind, year) VALUES (?1, ?2, ?3, ?4, ?5, 1, ?6)");
  Statement stats = Prepare(db.get(), "INSERT INTO item_stats VALUES (?1, ?2)");
  Statement folder_row = Prepare(db.get(), "INSERT INTO base_location VALUES (?1, ?2)");
  for (size_t i = 0; i < songs.size(); ++i) {
    const LibrarySong& song = songs[i];
    int64_t pid = static_cast<int64_t>(i + 1);
    // Zero means not found yet, as folder numbers start at 1. Songs in folders A, B, A get 1, 2,
    // 1, and only two folder rows are written.
    int64_t folder = 0;
    for (size_t f = 0; f < folders.size() && folder == 0; ++f) {
      if (folders[f] == song.folder) folder = static_cast<int64_t>(f + 1);
    }
    if (folder == 0) {
      folders.push_back(song.folder);
      folder = static_cast<int64_t>(folders.size());
      sqlite3_bind_int64(folder_row.get(), 1, folder);
      BindText(folder_row.get(), 2, song.folder);
      if (!Run(folder_row.get())) return false;
    }
    sqlite3_bind_int64(item.get(), 1, pid);
    sqlite3_bind_int64(item.get(), 2, song.media_type);
    sqlite3_bind_int64(item.get(), 3, folder);
    sqlite3_bind_int64(item.get(), 4,
                       NameId(db.get(), "item_artist", "item_artist_pid", song.artist, &artists));
    sqlite3_bind_int64(item.get(), 5, NameId(db.get(), "album", "album_pid", song.album, &albums));
    sqlite3_bind_int64(item.get(), 6, NameId(db.get(), "genre", "genre_id", song.genre, &genres));
    // A track of 0 stays unbound and is stored as NULL; year and date added below work alike.
    if (song.track != 0) sqlite3_bind_int64(item.get(), 7, song.track);
    sqlite3_bind_int64(extra.get(), 1, pid);
    BindText(extra.get(), 2, song.title);
    BindText(extra.get(), 3, song.file);
    sqlite3_bind_int64(extra.get(), 4, static_cast<int64_t>(song.length_ms));
    sqlite3_bind_int64(extra.get(), 5, static_cast<int64_t>(song.size));
    if (song.year != 0) sqlite3_bind_int64(extra.get(), 6, song.year);
    sqlite3_bind_int64(stats.get(), 1, pid);
    if (song.added != 0) {
      sqlite3_bind_double(stats.get(), 2, static_cast<double>(song.added - kCoreDataEpoch));
    }
    if (!Run(item.get()) || !Run(extra.get()) || !Run(stats.get())) return false;
  }
  Statement list = Prepare(db.get(), "INSERT INTO container VALUES (?1, ?2, 0, 0, 0)");
  Statement member = Prepare(db.get(), "INSERT INTO container_item VALUES (?1, ?2, ?3)");
  for (size_t p = 0; p < playlists.size(); ++p) {
    // Key 1 belongs to the 'Library' container inserted above, so the first playlist gets 2.
    int64_t pid = static_cast<int64_t>(p + 2);
    sqlite3_bind_int64(list.get(), 1, pid);
    BindText(list.get(), 2, playlists[p].name);
    if (!Run(list.get())) return false;
    for (size_t position = 0; position < playlists[p].songs.size(); ++position) {
      sqlite3_bind_int64(member.get(), 1, pid);
      // Playlists hold indexes into `songs`; adding one gives the item_pid used above, so index 0
      // is item 1.
      sqlite3_bind_int64(member.get(), 2, static_cast<int64_t>(playlists[p].songs[position] + 1));
      sqlite3_bind_int64(member.get(), 3, static_cast<int64_t>(position));
      if (!Run(member.get())) return false;
    }
  }
  return Exec(db.get(), "COMMIT");
}

// There is no transaction here: each insert commits by itself, and rows written before a failure
// stay. Z_PK is not bound, so SQLite numbers the rows. A missing label or date becomes NULL.
bool WriteRecordingsDatabase(const std::string& path, const std::vector<Recording>& recordings) {
  auto db = CreateDatabase(path);
  if (!db || !Exec(db.get(),
                   "CREATE TABLE ZRECORDING (Z_PK INTEGER PRIMARY KEY, ZPATH TEXT, "
                   "ZCUSTOMLABEL TEXT, ZDURATION REAL, ZDATE REAL)")) {
    return false;
  }
  Statement insert = Prepare(db.get(),
                             "INSERT INTO ZRECORDING (ZPATH, ZCUSTOMLABEL, ZDURATION, ZDATE) "
                             "VALUES (?1, ?2, ?3, ?4)");
  for (const Recording& recording : recordings) {
    BindText(insert.get(), 1, "/var/mobile/Media/Recordings/" + recording.file);
    if (!recording.label.empty()) BindText(insert.get(), 2, recording.label);
    sqlite3_bind_double(insert.get(), 3, recording.seconds);
    if (recording.recorded != 0) {
      sqlite3_bind_double(insert.get(), 4,
                          static_cast<double>(recording.recorded - kCoreDataEpoch));
    }
    if (!Run(insert.get())) return false;
  }
  return true;
}

bool WritePhotosDatabase(const std::string& path, const std::vector<LibraryPhoto>& photos) {
  auto db = CreateDatabase(path);
  if (!db ||
      !Exec(db.get(),
            "CREATE TABLE ZASSET (Z_PK INTEGER PRIMARY KEY, ZDIRECTORY TEXT, "
            "ZFILENAME TEXT, ZDATECREATED REAL)") ||
      !Exec(db.get(), "BEGIN")) {
    return false;
  }
  Statement insert = Prepare(
      db.get(), "INSERT INTO ZASSET (ZDIRECTORY, ZFILENAME, ZDATECREATED) VALUES (?1, ?2, ?3)");
  for (const LibraryPhoto& photo : photos) {
    BindText(insert.get(), 1, photo.folder);
    BindText(insert.get(), 2, photo.file);
    // Converts from Unix time: a photo taken at 978393600 is stored as 86400, one day after the
    // start of 2001.
    sqlite3_bind_double(insert.get(), 3, static_cast<double>(photo.taken - kCoreDataEpoch));
    if (!Run(insert.get())) return false;
  }
  return Exec(db.get(), "COMMIT");
}

namespace {

// The names that differ between the two schemas. `extra_columns` is pasted onto the end of a
// column list, so it is either empty or starts with a comma.
struct PhotoTables {
  const char* asset;
  const char* join;
  const char* join_album;
  const char* join_asset;
  const char* join_order;
  const char* extra_columns;
};

const PhotoTables kPhotoTables[] = {
    {"ZGENERICASSET", "Z_26ASSETS", "Z_26ALBUMS", "Z_34ASSETS", "Z_FOK_34ASSETS", ""},
    {"ZASSET", "Z_28ASSETS", "Z_28ALBUMS", "Z_3ASSETS", "Z_FOK_3ASSETS",
     ", ZSAVEDASSETTYPE INTEGER, ZCLOUDLOCALSTATE INTEGER, ZVISIBILITYSTATE INTEGER"},
};

}  // namespace

bool WritePhotoLibrary(const std::string& path, PhotoSchema schema,
                       const std::vector<LibraryAsset>& assets,
                       const std::vector<LibraryAlbum>& albums) {
  // The first row serves kIos13 and the second any other schema, so the order of kPhotoTables
  // matters.
  const PhotoTables& t = kPhotoTables[schema == PhotoSchema::kIos13 ? 0 : 1];
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && !MakeFolders(path.substr(0, slash))) return false;
  auto db = CreateDatabase(path);
  if (!db) return false;
  // Table and column names cannot be bound as parameters, so they are joined into the text; they
  // come only from kPhotoTables. The join table's primary key means that an album listing the same
  // asset twice makes its insert fail and the whole write return false.
  const std::string tables =
      std::string("CREATE TABLE ") + t.asset +
      " (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, ZDIRECTORY VARCHAR, ZFILENAME VARCHAR, "
      "ZDATECREATED TIMESTAMP, ZKIND INTEGER, ZKINDSUBTYPE INTEGER, ZDURATION FLOAT, "
      "ZFAVORITE INTEGER, ZHIDDEN INTEGER, ZTRASHEDSTATE INTEGER, ZADDITIONALATTRIBUTES INTEGER" +
      t.extra_columns +
      ");"
      "CREATE TABLE ZADDITIONALASSETATTRIBUTES (Z_PK INTEGER PRIMARY KEY, ZASSET INTEGER, "
      "ZORIGINALFILESIZE INTEGER, ZORIGINALFILENAME VARCHAR);"
      "CREATE TABLE ZGENERICALBUM (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, ZKIND INTEGER, "
      "ZTITLE VARCHAR, ZTRASHEDSTATE INTEGER);"
      // Other join tables of the same shape stand beside the albums' one.
      "CREATE TABLE Z_1KEYWORDS (Z_1ASSETATTRIBUTES INTEGER, Z_40KEYWORDS INTEGER);"
      "CREATE TABLE Z_27ASSETS (Z_27CLUSTERS INTEGER, Z_3ASSETS INTEGER);"
      "CREATE TABLE " +
      t.join + " (" + t.join_album + " INTEGER, " + t.join_asset + " INTEGER, " + t.join_order +
      " INTEGER, PRIMARY KEY (" + t.join_album + ", " + t.join_asset + "));";
  if (!Exec(db.get(), tables.c_str()) || !Exec(db.get(), "BEGIN")) return false;
  const std::string insert_asset =
      std::string("INSERT INTO ") + t.asset +
      " (Z_PK, ZDIRECTORY, ZFILENAME, ZDATECREATED, ZKIND, ZKINDSUBTYPE, ZDURATION, ZFAVORITE, "
      "ZHIDDEN, ZTRASHEDSTATE, ZADDITIONALATTRIBUTES) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
      "?10, ?11)";
  Statement asset = Prepare(db.get(), insert_asset.c_str());
  Statement extra =
      Prepare(db.get(),
              "INSERT INTO ZADDITIONALASSETATTRIBUTES (Z_PK, ZASSET, ZORIGINALFILESIZE, "
              "ZORIGINALFILENAME) VALUES (?1, ?1, ?2, ?3)");
  for (size_t i = 0; i < assets.size(); ++i) {
    const LibraryAsset& a = assets[i];
    // Keys that are not row numbers, as a library that has lost rows has.
    const int64_t key = static_cast<int64_t>(i) * 3 + 7;
    sqlite3_bind_int64(asset.get(), 1, key);
    BindText(asset.get(), 2, a.folder);
    BindText(asset.get(), 3, a.file);
    sqlite3_bind_double(asset.get(), 4, static_cast<double>(a.taken - kCoreDataEpoch));
    sqlite3_bind_int(asset.get(), 5, a.kind);
    sqlite3_bind_int(asset.get(), 6, a.subtype);
    sqlite3_bind_double(asset.get(), 7, a.duration);
    sqlite3_bind_int(asset.get(), 8, a.favorite ? 1 : 0);
    sqlite3_bind_int(asset.get(), 9, a.hidden ? 1 : 0);
    sqlite3_bind_int(asset.get(), 10, a.trashed ? 1 : 0);
    // An asset of known size gets a second row under the same key, and the two point at each
    // other. Size 0 means unknown: no second row, and an empty link.
    if (a.size != 0) {
      sqlite3_bind_int64(asset.get(), 11, key);
      sqlite3_bind_int64(extra.get(), 1, key);
      sqlite3_bind_int64(extra.get(), 2, static_cast<int64_t>(a.size));
      BindText(extra.get(), 3, a.file);
      if (!Run(extra.get())) return false;
    } else {
      sqlite3_bind_null(asset.get(), 11);
    }
    if (!Run(asset.get())) return false;
  }
  Statement album =
      Prepare(db.get(),
              "INSERT INTO ZGENERICALBUM (Z_PK, ZKIND, ZTITLE, ZTRASHEDSTATE) VALUES (?1, ?2, "
              "?3, 0)");
  // No columns are named, so the values must follow the order of the CREATE TABLE above: album,
  // asset, position.
  const std::string insert_member = std::string("INSERT INTO ") + t.join + " VALUES (?1, ?2, ?3)";
  Statement member = Prepare(db.get(), insert_member.c_str());
  // The library's own folders and roots come first, as on a phone.
  if (!Exec(db.get(),
            "INSERT INTO ZGENERICALBUM (Z_PK, ZKIND, ZTITLE) VALUES (1, 3999, NULL), "
            "(2, 4000, 'Folder')")) {
    return false;
  }
  for (size_t i = 0; i < albums.size(); ++i) {
    // Starting at 10 keeps clear of the two rows with fixed keys above.
    const int64_t key = static_cast<int64_t>(i) + 10;
    sqlite3_bind_int64(album.get(), 1, key);
    sqlite3_bind_int(album.get(), 2, albums[i].kind);
    BindText(album.get(), 3, albums[i].name);
    if (!Run(album.get())) return false;
    for (size_t j = 0; j < albums[i].assets.size(); ++j) {
      sqlite3_bind_int64(member.get(), 1, key);
      // Turns an index into `assets` into that asset's key: index 2 becomes 2 * 3 + 7 = 13. The
      // index is not checked against the list.
      sqlite3_bind_int64(member.get(), 2, static_cast<int64_t>(albums[i].assets[j]) * 3 + 7);
      sqlite3_bind_int64(member.get(), 3, static_cast<int64_t>(j) + 1);
      if (!Run(member.get())) return false;
    }
  }
  return Exec(db.get(), "COMMIT");
}

// Runs a program found through PATH, without a shell, so arguments need no quoting. It waits for
// the end and returns true only for exit code 0; a missing program and one killed by a signal both
// give false.
bool RunTool(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  // The pointers lead into the strings of `argv`, which outlive the call. The list must end with a
  // null pointer for execvp.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // The tools' chatter is not ours to show.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execvp(args[0], args.data());
    // Reached only if execvp failed. _exit skips the exit handlers and does not flush the output
    // buffers copied from the parent, whose text would otherwise appear twice.
    _exit(127);
  }
  int status = 0;
  // A signal arriving in the parent can interrupt the wait, so that case tries again, and the
  // child is still collected.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace demo
