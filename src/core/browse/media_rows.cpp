#include "core/browse/media_rows.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <unordered_map>

#include "core/browse/browse_kind.h"
#include "core/browse/utf8_text.h"
#include "util/plist_util.h"
#include "util/zl_string_helper.h"

namespace browse {
namespace {

enum class RowStyle { kStandard, kBook, kVoiceMemo, kPicture };

RowStyle StyleOf(int32_t kind) {
  switch (kind) {
    case kBooks:
    case kBookCollection:
      return RowStyle::kBook;
    case kVoiceMemos:
      return RowStyle::kVoiceMemo;
    case kCameraRoll:
    case kPhotos:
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

class RowReader {
 public:
  RowReader(int32_t kind, MediaRows* rows) : kind_(kind), style_(StyleOf(kind)), rows_(rows) {}

  // The items of one dictionary with an "item" array; `name_key` names the
  // key of the collection's or playlist's name, which every row carries.
  void ReadGroup(plist_t group, const char* name_key) {
    plist_t items = plist_util::Item(group, "item");
    if (!IsArray(items)) return;
    rows_->Reserve(rows_->size() + plist_array_get_size(items));
    const std::string_view name =
        name_key != nullptr ? StringValue(group, name_key) : std::string_view();
    bool first = true;
    TextRef name_ref;
    ForEachElement(items, [&](plist_t item) {
      ReadItem(item);
      if (first) {
        name_ref = rows_->SetText(Field::kCatalog, name);
        first = false;
      } else {
        rows_->SetTextRef(Field::kCatalog, name_ref);
      }
    });
  }

 private:
  void ReadItem(plist_t item) {
    const uint64_t size = style_ == RowStyle::kBook ? 0 : plist_util::Unsigned(item, "size");
    rows_->AddRow(kind_, size);
    switch (style_) {
      case RowStyle::kStandard:
        rows_->SetText(Field::kTitle, StringValue(item, "title"));
        SetDuration(item);
        SetTags(item);
        break;
      case RowStyle::kBook:
        rows_->SetText(Field::kTitle, StringValue(item, "title"));
        rows_->SetText(Field::kTime, StringValue(item, "time"));
        SetTags(item);
        break;
      case RowStyle::kVoiceMemo: {
        const std::string_view name = StringValue(item, "name");
        const bool named = !name.empty() && IsWellFormedUtf8(name);
        rows_->SetText(Field::kTitle, named ? name : StringValue(item, "title"));
        SetDuration(item);
        break;
      }
      case RowStyle::kPicture: {
        std::string_view path = StringValue(item, "path");
        if (!IsWellFormedUtf8(path)) path = {};
        rows_->SetText(Field::kTitle, PictureTitle(path));
        rows_->SetText(Field::kTime, StringValue(item, "time"));
        break;
      }
    }
    if (style_ != RowStyle::kBook) {
      rows_->SetText(Field::kSizeText, ToUtf8(ZLStringHelper::GetCapacityFromBytes(size)));
    }
    rows_->SetText(Field::kPath, StringValue(item, "path"));
  }

  void SetDuration(plist_t item) {
    // The text depends on whole seconds only, and durations repeat a lot.
    const uint64_t ms = plist_util::Unsigned(item, "time");
    const auto found = durations_.find(ms / 1000);
    if (found != durations_.end()) {
      rows_->SetTextRef(Field::kTime, found->second);
      return;
    }
    const TextRef ref =
        rows_->SetText(Field::kTime, ToUtf8(ZLStringHelper::GetTimeFromMilliseconds(ms)));
    durations_.emplace(ms / 1000, ref);
  }

  void SetTags(plist_t item) {
    rows_->SetText(Field::kGenre, StringValue(item, "genre"));
    rows_->SetText(Field::kArtist, StringValue(item, "artist"));
    rows_->SetText(Field::kAlbum, StringValue(item, "album"));
  }

  const int32_t kind_;
  const RowStyle style_;
  MediaRows* const rows_;
  std::unordered_map<uint64_t, TextRef> durations_;
};

}  // namespace

int MediaRows::FoldedIndex(Field field) {
  switch (field) {
    case Field::kTitle:
      return 0;
    case Field::kGenre:
      return 1;
    case Field::kArtist:
      return 2;
    default:
      return 3;
  }
}

std::string_view MediaRows::Folded(size_t row, Field field) const {
  return View(rows_[row].folded[FoldedIndex(field)]);
}

wxString MediaRows::Cell(size_t row, Field field) const {
  const std::string_view text = Text(row, field);
  // An empty view may point at another row's text, which is no end mark.
  return text.empty() ? wxString() : wxString::FromUTF8Unchecked(text.data(), text.size());
}

void MediaRows::AddRow(int32_t type, uint64_t size) {
  MediaRow& row = rows_.emplace_back();
  row.type = type;
  row.size = size;
}

void MediaRows::Reserve(size_t rows) {
  if (rows > rows_.capacity()) rows_.reserve(std::max(rows, 2 * rows_.capacity()));
}

TextRef MediaRows::SetText(Field field, std::string_view utf8) {
  if (!IsWellFormedUtf8(utf8)) utf8 = {};
  MediaRow& row = rows_.back();
  const TextRef ref = Store(utf8);
  row.text[Index(field)] = ref;
  if (IsFolded(field)) {
    const std::string folded = FoldCase(utf8);
    row.folded[FoldedIndex(field)] = folded == utf8 ? ref : Store(folded);
  }
  return ref;
}

void MediaRows::SetTextRef(Field field, TextRef ref) {
  wxASSERT(!IsFolded(field));
  rows_.back().text[Index(field)] = ref;
}

TextRef MediaRows::Store(std::string_view utf8) {
  // Offsets are 32-bit; past 4 GiB of text a row shows empty cells rather
  // than another row's text.
  if (utf8.empty() || texts_.size() + utf8.size() > std::numeric_limits<uint32_t>::max()) return {};
  const TextRef ref{static_cast<uint32_t>(texts_.size()), static_cast<uint32_t>(utf8.size())};
  texts_.append(utf8);
  return ref;
}

MediaRows ReadRows(int32_t kind, plist_t catalogue) {
  MediaRows rows;
  RowReader reader(kind, &rows);
  switch (kind) {
    case kBooks:
    case kPlaylists: {
      const char* name_key = kind == kBooks ? "catalog" : "name";
      ForEachElement(catalogue, [&](plist_t group) { reader.ReadGroup(group, name_key); });
      break;
    }
    case kBookCollection:
      reader.ReadGroup(catalogue, "catalog");
      break;
    case kPlaylist:
      reader.ReadGroup(catalogue, "name");
      break;
    default:
      if (kind >= kMusic && kind <= kPhotos) reader.ReadGroup(catalogue, nullptr);
      break;
  }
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
