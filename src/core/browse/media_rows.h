#ifndef GLIDEPATH_CORE_BROWSE_MEDIA_ROWS_H
#define GLIDEPATH_CORE_BROWSE_MEDIA_ROWS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <plist/plist.h>
#include <wx/string.h>

namespace browse {

/// The texts of a row: the shown columns Title to Albums, then the row data.
enum class Field { kTitle, kTime, kSizeText, kGenre, kArtist, kAlbum, kPath, kCatalog };
constexpr int kFieldCount = 8;

/// Whether filters and the search compare the field (title, genre, artist,
/// album), so that its lower-cased form is kept.
constexpr bool IsFolded(Field field) {
  return field == Field::kTitle || field == Field::kGenre || field == Field::kArtist ||
         field == Field::kAlbum;
}

/// A text of the rows' shared UTF-8 buffer.
struct TextRef {
  uint32_t offset = 0;
  uint32_t length = 0;
};

/// One row: its texts, and the size and category code that travel with it.
/// Picture rows leave genre, artist, album and catalogue empty.
struct MediaRow {
  TextRef text[kFieldCount];
  /// Lower-cased title, genre, artist and album, in that order.
  TextRef folded[4];
  uint64_t size = 0;
  int32_t type = 0;
};

/// Rows copied out of a catalogue, in catalogue order. They own every text
/// they show or carry: nothing points into the catalogue, which detection
/// frees while the rows are still shown.
class MediaRows {
 public:
  size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  const MediaRow& operator[](size_t row) const { return rows_[row]; }

  std::string_view Text(size_t row, Field field) const {
    return View(rows_[row].text[Index(field)]);
  }
  /// The lower-cased text of a field for which IsFolded holds.
  std::string_view Folded(size_t row, Field field) const;
  wxString Cell(size_t row, Field field) const;

  /// Starts a row of `type`; the texts set afterwards belong to it.
  void AddRow(int32_t type, uint64_t size);
  /// Sets a text of the last row and returns where it is kept; text that is
  /// not well-formed UTF-8 reads as empty, as the toolkit's conversion makes it.
  TextRef SetText(Field field, std::string_view utf8);
  /// Gives the last row a text kept before, without storing it again (a
  /// collection's name, a repeated duration); not for folded fields.
  void SetTextRef(Field field, TextRef ref);
  /// Room for `rows` rows in all; grows geometrically, so reserving group
  /// by group stays linear.
  void Reserve(size_t rows);

 private:
  static constexpr int Index(Field field) { return static_cast<int>(field); }
  static int FoldedIndex(Field field);
  std::string_view View(TextRef ref) const {
    return std::string_view(texts_).substr(ref.offset, ref.length);
  }
  TextRef Store(std::string_view utf8);

  std::vector<MediaRow> rows_;
  std::string texts_;
};

/// The rows of the catalogue of a node of `kind` (1 to 13): standard rows,
/// book rows (the "time" text as it stands, no size), voice memos (titled by
/// "name", else "title") and picture rows (titled by their file name).
/// Books and Playlists give every item of every collection or playlist, each
/// row carrying its own collection's or playlist's name.
MediaRows ReadRows(int32_t kind, plist_t catalogue);

/// A picture's title: its file name without folder and last extension, "\"
/// counting as a folder separator; a name whose only dot leads stays whole.
/// A part of `path`.
std::string_view PictureTitle(std::string_view path);

}  // namespace browse

#endif
