// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/browse/media_rows.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/browse/utf8_text.h"
#include "core/category.h"
#include "core/util/plist_util.h"
#include "core/util/zl_string_helper.h"

namespace browse {
namespace {

enum class RowStyle { kStandard, kBook, kVoiceMemo, kPicture };

RowStyle StyleOf(int32_t kind) {
  switch (kind) {
    case kCategoryBooks:
    case kCategoryOneBookCollection:
      return RowStyle::kBook;
    case kCategoryVoiceMemos:
      return RowStyle::kVoiceMemo;
    case kCategoryCameraRoll:
    case kCategoryPhotos:
      return RowStyle::kPicture;
    default:
      return RowStyle::kStandard;
  }
}

bool IsArray(plist_t node) { return node != nullptr && plist_get_node_type(node) == PLIST_ARRAY; }

template <typename Visit>
void ForEachElement(plist_t array, Visit visit) {
  if (!IsArray(array)) return;
  // The iterator walks the array's nodes in one pass, however it was built.
  plist_array_iter iter = nullptr;
  plist_array_new_iter(array, &iter);
  plist_t element = nullptr;
  for (plist_array_next_item(array, iter, &element); element != nullptr;
       plist_array_next_item(array, iter, &element)) {
    visit(element);
  }
  std::free(iter);
}

// The string under `key` as the library keeps it, up to its first NUL as a
// C string reads; empty when missing or not a string.
std::string_view StringValue(plist_t dict, const char* key) {
  plist_t node = plist_util::Item(dict, key);
  if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return {};
  uint64_t length = 0;
  const char* value = plist_get_string_ptr(node, &length);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

}  // namespace

// Reads the items of a catalogue into rows; a friend of MediaRows.
class RowReader {
 public:
  RowReader(int32_t kind, MediaRows* rows) : kind_(kind), style_(StyleOf(kind)), rows_(rows) {}

  // The items of one dictionary with an "item" array; `name_key` names the
  // key of the collection's or playlist's name, which every row carries.
  void ReadGroup(plist_t group, const char* name_key, int32_t group_index = -1) {
    plist_t items = plist_util::Item(group, "item");
    if (!IsArray(items)) return;
    const size_t count = plist_array_get_size(items);
    std::vector<MediaRow>& rows = rows_->rows_;
    if (rows.size() + count > rows.capacity()) {
      // Geometric, so that reserving group by group stays linear.
      rows.reserve(std::max(rows.size() + count, 2 * rows.capacity()));
    }
    const TextRef name = rows_->Store(name_key != nullptr ? StringValue(group, name_key) : "");
    const size_t start_bytes = rows_->texts_.size();
    size_t read = 0;
    ForEachElement(items, [&](plist_t item) {
      MediaRow& row = ReadItem(item);
      row.catalog = name;
      row.group = group_index;
      if (++read == kSampleRows && count > 2 * kSampleRows) {
        // Room for the whole group's texts, judged from its first rows, so
        // that the buffer is not copied over and over as it grows. A few
        // huge texts up front must not ask for memory the rest never needs.
        const size_t per_row =
            std::min<size_t>((rows_->texts_.size() - start_bytes) / kSampleRows + 1, 256);
        rows_->texts_.reserve(rows_->texts_.size() + per_row * (count - read) * 9 / 8);
      }
    });
  }

 private:
  MediaRow& ReadItem(plist_t item) {
    MediaRow& row = rows_->rows_.emplace_back();
    row.type = kind_;
    row.sized = style_ != RowStyle::kBook;
    if (row.sized) row.size = plist_util::Unsigned(item, "size");
    std::string_view path = StringValue(item, "path");
    switch (style_) {
      case RowStyle::kStandard:
        row.title = rows_->Store(StringValue(item, "title"));
        row.time = Duration(item);
        break;
      case RowStyle::kBook:
        row.title = rows_->Store(StringValue(item, "title"));
        row.time = rows_->Store(StringValue(item, "time"));
        break;
      case RowStyle::kVoiceMemo: {
        const std::string_view name = StringValue(item, "name");
        const bool named = !name.empty() && IsWellFormedUtf8(name);
        row.title = rows_->Store(named ? name : StringValue(item, "title"));
        row.time = Duration(item);
        break;
      }
      case RowStyle::kPicture:
        if (!IsWellFormedUtf8(path)) path = {};
        row.title = rows_->Store(PictureTitle(path));
        row.time = rows_->Store(StringValue(item, "time"));
        ReadPictureParts(item, &row);
        break;
    }
    // Voice memos and pictures have empty tags, whatever the item holds.
    const bool tagged = style_ == RowStyle::kStandard || style_ == RowStyle::kBook;
    ReadTags(tagged ? item : nullptr, &row);
    row.path = rows_->Store(path);
    FoldCase(rows_->View(row.title), &folding_);
    row.folded_title = folding_ == rows_->View(row.title) ? row.title : rows_->Store(folding_);
    return row;
  }

  void ReadPictureParts(plist_t item, MediaRow* row) {
    const uint64_t motion = plist_util::Unsigned(item, "live-size");
    if (!StringValue(item, "live").empty()) row->marks |= kMarkLive;
    plist_t cloud = plist_util::Item(item, "cloud");
    uint8_t flag = 0;
    if (cloud != nullptr && plist_get_node_type(cloud) == PLIST_BOOLEAN) {
      plist_get_bool_val(cloud, &flag);
    }
    if (flag != 0) row->marks |= kMarkCloud;
    const uint64_t ms = plist_util::Unsigned(item, "duration");
    row->seconds = static_cast<uint32_t>(std::min<uint64_t>((ms + 500) / 1000, UINT32_MAX));
    // The thumbnail shows what the phone shows: the edit where there is one.
    const std::string_view edited = StringValue(item, "edited");
    if (!edited.empty() && IsWellFormedUtf8(edited)) {
      row->look_path = rows_->Store(edited);
      row->look_size = plist_util::Unsigned(item, "edited-size");
    } else {
      row->look_size = row->size >= motion ? row->size - motion : row->size;
    }
  }

  TextRef Duration(plist_t item) {
    // The text depends on whole seconds only, and durations repeat a lot.
    const uint64_t ms = plist_util::Unsigned(item, "time");
    const auto found = durations_.find(ms / 1000);
    if (found != durations_.end()) return found->second;
    const TextRef ref = rows_->Store(ToUtf8(ZLStringHelper::GetTimeFromMilliseconds(ms)));
    durations_.emplace(ms / 1000, ref);
    return ref;
  }

  void ReadTags(plist_t item, MediaRow* row) {
    row->tags[0] = TagNumber(0, StringValue(item, "genre"));
    row->tags[1] = TagNumber(1, StringValue(item, "artist"));
    row->tags[2] = TagNumber(2, StringValue(item, "album"));
  }

  // The number of a tag value, given to each distinct value in order of
  // first appearance.
  uint32_t TagNumber(int tag, std::string_view utf8) {
    Met& met = met_[tag];
    const auto found = met.numbers.find(utf8);
    if (found != met.numbers.end()) return found->second;
    std::vector<TextRef>& texts = rows_->tags_[tag].texts;
    uint32_t number = static_cast<uint32_t>(texts.size());
    if (IsWellFormedUtf8(utf8)) {
      texts.push_back(rows_->Store(utf8));
    } else {
      // Texts that are no UTF-8 read as empty, so they share the empty value.
      number = TagNumber(tag, std::string_view());
    }
    met.numbers.emplace(met.keys.emplace_back(utf8), number);
    return number;
  }

  static constexpr size_t kSampleRows = 64;

  // The tag values met so far, by their text as it came. The keys are
  // copies kept close together: comparing against the catalogue's own
  // texts, spread over all its memory, costs a cache miss on every row.
  struct Met {
    std::deque<std::string> keys;
    std::unordered_map<std::string_view, uint32_t> numbers;
  };

  const int32_t kind_;
  const RowStyle style_;
  MediaRows* const rows_;
  Met met_[kTagCount];
  std::unordered_map<uint64_t, TextRef> durations_;
  std::string folding_;
};

int MediaRows::TagIndex(Field field) {
  wxASSERT(IsTag(field));
  return field == Field::kGenre ? 0 : field == Field::kArtist ? 1 : 2;
}

std::string_view MediaRows::Text(size_t row, Field field) const {
  const MediaRow& r = rows_[row];
  switch (field) {
    case Field::kTitle:
      return View(r.title);
    case Field::kTime:
      return View(r.time);
    case Field::kPath:
      return View(r.path);
    case Field::kCatalog:
      return View(r.catalog);
    case Field::kGenre:
    case Field::kArtist:
    case Field::kAlbum:
      return Tag(field, r.tags[TagIndex(field)]);
    case Field::kSizeText:
      break;
  }
  return {};
}

wxString MediaRows::Cell(size_t row, Field field) const {
  if (field == Field::kSizeText) {
    // Formatting every size when the rows are read would cost more than
    // reading them; only the rows drawn need it.
    return rows_[row].sized ? ZLStringHelper::GetCapacityFromBytes(rows_[row].size) : wxString();
  }
  const std::string_view text = Text(row, field);
  // An empty view may point at another row's text, which is no end mark.
  return text.empty() ? wxString() : wxString::FromUTF8Unchecked(text.data(), text.size());
}

std::string_view MediaRows::Tag(Field field, uint32_t tag) const {
  return View(tags_[TagIndex(field)].texts[tag]);
}

std::string_view MediaRows::FoldedTag(Field field, uint32_t tag) const {
  return View(tags_[TagIndex(field)].folded[tag]);
}

TextRef MediaRows::Store(std::string_view utf8) {
  // Offsets are 32-bit; past 4 GiB of text a row shows empty cells rather
  // than another row's text.
  if (utf8.empty() || !IsWellFormedUtf8(utf8) ||
      texts_.size() + utf8.size() > std::numeric_limits<uint32_t>::max()) {
    return {};
  }
  const TextRef ref{static_cast<uint32_t>(texts_.size()), static_cast<uint32_t>(utf8.size())};
  texts_.append(utf8);
  return ref;
}

void MediaRows::FoldTags() {
  std::string folding;
  for (TagValues& values : tags_) {
    values.folded.reserve(values.texts.size());
    for (const TextRef text : values.texts) {
      FoldCase(View(text), &folding);
      values.folded.push_back(folding == View(text) ? text : Store(folding));
    }
  }
}

MediaRows ReadRows(int32_t kind, plist_t catalogue) {
  MediaRows rows;
  RowReader reader(kind, &rows);
  switch (kind) {
    case kCategoryBooks:
    case kCategoryPlaylists: {
      const char* name_key = kind == kCategoryBooks ? "catalog" : "name";
      int32_t index = 0;
      ForEachElement(catalogue, [&](plist_t group) { reader.ReadGroup(group, name_key, index++); });
      break;
    }
    // A node's collection or playlist lies in the device's array, which
    // gives its place.
    case kCategoryOneBookCollection:
      reader.ReadGroup(catalogue, "catalog", plist_util::IndexInArray(catalogue));
      break;
    case kCategoryOnePlaylist:
      reader.ReadGroup(catalogue, "name", plist_util::IndexInArray(catalogue));
      break;
    default:
      if (kind >= kCategoryMusic && kind <= kCategoryPhotos) reader.ReadGroup(catalogue, nullptr);
      break;
  }
  rows.FoldTags();
  return rows;
}

std::string_view PictureTitle(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return name;
}

}  // namespace browse
