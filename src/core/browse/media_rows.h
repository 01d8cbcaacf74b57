// SPDX-License-Identifier: GPL-3.0-or-later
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

class RowReader;

/// The texts of a row: the shown columns Title to Albums, then the row data.
/// The size text is not kept but formatted from the size when it is shown.
enum class Field { kTitle, kTime, kSizeText, kGenre, kArtist, kAlbum, kPath, kCatalog };

/// Genre, artist and album: the fields of the filter lists. Their texts are
/// kept once per distinct value; rows hold the value's number.
constexpr bool IsTag(Field field) {
  return field == Field::kGenre || field == Field::kArtist || field == Field::kAlbum;
}
constexpr int kTagCount = 3;

/// A text of the rows' shared UTF-8 buffer.
struct TextRef {
  uint32_t offset = 0;
  uint32_t length = 0;
};

/// One row: its texts, and the size and category code that travel with it.
/// Picture rows leave the tags and the catalogue empty.
struct MediaRow {
  TextRef title;
  TextRef folded_title;  // lower-cased, for the search
  TextRef time;
  TextRef path;
  TextRef catalog;
  /// Genre, artist and album, as numbers of their distinct values.
  uint32_t tags[kTagCount] = {};
  uint64_t size = 0;
  int32_t type = 0;
  /// The place of the row's book collection or playlist among the device's,
  /// from 0; -1 for none.
  int32_t group = -1;
  /// Whether the Size column shows `size` (books show nothing there).
  bool sized = false;
  /// Pictures: PictureMark bits, a video's length in whole seconds (0 when
  /// unknown), and the file its thumbnail is made from when that is not its
  /// own (the device's render of an edit), with the size of that file.
  uint8_t marks = 0;
  uint32_t seconds = 0;
  TextRef look_path;
  uint64_t look_size = 0;
};

/// What a picture row's thumbnail shows beside the picture.
enum PictureMark : uint8_t {
  kMarkLive = 1,   // a Live Photo: still and motion clip
  kMarkCloud = 2,  // only in iCloud
};

/// Rows copied out of a catalogue, in catalogue order. They own every text
/// they show or carry: nothing points into the catalogue, which detection
/// frees while the rows are still shown.
class MediaRows {
 public:
  size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  const MediaRow& operator[](size_t row) const { return rows_[row]; }

  /// A kept text; empty for kSizeText, which only Cell formats.
  std::string_view Text(size_t row, Field field) const;
  /// The text a cell shows.
  wxString Cell(size_t row, Field field) const;
  std::string_view FoldedTitle(size_t row) const { return View(rows_[row].folded_title); }
  /// A picture's thumbnail file when not its own; empty otherwise.
  std::string_view Look(size_t row) const { return View(rows_[row].look_path); }

  /// The distinct values of a tag field in order of first appearance, and
  /// their lower-cased forms; a row's tag number indexes both.
  size_t TagCount(Field field) const { return tags_[TagIndex(field)].texts.size(); }
  std::string_view Tag(Field field, uint32_t tag) const;
  std::string_view FoldedTag(Field field, uint32_t tag) const;
  uint32_t RowTag(size_t row, Field field) const { return rows_[row].tags[TagIndex(field)]; }

  friend class RowReader;
  friend MediaRows ReadRows(int32_t kind, plist_t catalogue);

 private:
  struct TagValues {
    std::vector<TextRef> texts;
    std::vector<TextRef> folded;
  };

  static int TagIndex(Field field);
  std::string_view View(TextRef ref) const {
    return std::string_view(texts_).substr(ref.offset, ref.length);
  }
  /// Keeps a text; one that is not valid UTF-8 is kept empty, as the
  /// toolkit's conversion would make it.
  TextRef Store(std::string_view utf8);
  /// Lower-cases the distinct tag values once they are all known.
  void FoldTags();

  std::vector<MediaRow> rows_;
  std::string texts_;
  TagValues tags_[kTagCount];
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
