// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/browse/media_list.h"

#include <numeric>
#include <string>
#include <utility>

#include "core/browse/utf8_text.h"

namespace browse {

// Row numbers in shown_ index into copy_, so the copy is replaced first and ShowAll then renumbers
// at once; until it has, the old numbers may point past the new rows.
void MediaList::Fill(int32_t kind, plist_t catalogue) {
  copy_ = ReadRows(kind, catalogue);
  ShowAll();
}

void MediaList::Clear() {
  copy_ = MediaRows();
  Show({});
}

// Needs a row below size(). The early return for an unchanged tick keeps the count and size totals
// from being adjusted twice.
bool MediaList::SetTicked(size_t row, bool value) {
  if (IsTicked(row) == value) return false;
  ticked_[row] = value;
  const uint64_t size = Row(row).size;
  if (value) {
    ++ticked_count_;
    ticked_size_ += size;
  } else {
    --ticked_count_;
    ticked_size_ -= size;
  }
  return true;
}

void MediaList::TickAll(bool value) {
  ticked_.assign(shown_.size(), value);
  ticked_count_ = value ? shown_.size() : 0;
  ticked_size_ = 0;
  if (!value) return;
  // These values already index copy_; going through Row() would map them a second time.
  for (uint32_t row : shown_) ticked_size_ += copy_[row].size;
}

// The totals are counted afresh in the same pass that flips the ticks.
void MediaList::InvertTicks() {
  ticked_count_ = 0;
  ticked_size_ = 0;
  for (size_t row = 0; row < shown_.size(); ++row) {
    ticked_[row] = !ticked_[row];
    if (ticked_[row]) {
      ++ticked_count_;
      ticked_size_ += Row(row).size;
    }
  }
}

PublicListViewData MediaList::Data(size_t row) const {
  const MediaRow& r = Row(row);
  return {r.type, r.size, std::string(Text(row, Field::kPath)),
          std::string(Text(row, Field::kCatalog))};
}

std::vector<PublicListViewData> MediaList::TickedData() const {
  std::vector<PublicListViewData> ticked;
  ticked.reserve(ticked_count_);
  for (size_t row = 0; row < shown_.size(); ++row) {
    if (ticked_[row]) ticked.push_back(Data(row));
  }
  return ticked;
}

std::vector<wxString> MediaList::FilterValues(Field field) const {
  std::vector<wxString> values{wxString::FromUTF8(kAllValue.data(), kAllValue.size())};
  // The copy keeps each distinct value once, numbered in order of first
  // appearance.
  for (uint32_t tag = 0; tag < copy_.TagCount(field); ++tag) {
    const std::string_view text = copy_.Tag(field, tag);
    // A tag spelled like kAllValue is already covered by the first entry. Tags "Rock", "(All)",
    // "Jazz" give "(All)", "Rock", "Jazz", so a position in this list is not a tag number.
    if (text != kAllValue) values.push_back(wxString::FromUTF8(text.data(), text.size()));
  }
  return values;
}

void MediaList::ShowAll() {
  std::vector<uint32_t> rows(copy_.size());
  std::iota(rows.begin(), rows.end(), 0u);
  Show(std::move(rows));
}

// Starts from the whole copy, so a filter replaces an earlier filter or search rather than
// narrowing it. With tags Rock, Jazz, ROCK numbered 0, 1, 2, the value "rock" gives matches 1, 0,
// 1; rows tagged 0, 1, 2, 0 then leave rows 0, 2 and 3.
void MediaList::ShowFiltered(Field field, const wxString& value) {
  const std::string text = ToUtf8(value);
  if (text == kAllValue) {
    ShowAll();
    return;
  }
  // Each distinct value is compared once; the rows then only look up theirs.
  const std::string wanted = FoldCase(text);
  std::vector<char> matches(copy_.TagCount(field));
  for (uint32_t tag = 0; tag < matches.size(); ++tag) {
    matches[tag] = copy_.FoldedTag(field, tag) == wanted;
  }
  std::vector<uint32_t> rows;
  for (size_t row = 0; row < copy_.size(); ++row) {
    if (matches[copy_.RowTag(row, field)]) rows.push_back(static_cast<uint32_t>(row));
  }
  Show(std::move(rows));
}

// Titles are searched row by row, tags once per distinct value. An empty text is found at position
// 0 of any string, which is why it keeps every row.
void MediaList::ShowSearched(const wxString& text) {
  const std::string wanted = FoldCase(ToUtf8(text));
  const Field kTags[kTagCount] = {Field::kGenre, Field::kArtist, Field::kAlbum};
  std::vector<char> holds[kTagCount];
  for (int i = 0; i < kTagCount; ++i) {
    holds[i].resize(copy_.TagCount(kTags[i]));
    for (uint32_t tag = 0; tag < holds[i].size(); ++tag) {
      holds[i][tag] = copy_.FoldedTag(kTags[i], tag).find(wanted) != std::string_view::npos;
    }
  }
  std::vector<uint32_t> rows;
  for (size_t row = 0; row < copy_.size(); ++row) {
    bool match = copy_.FoldedTitle(row).find(wanted) != std::string_view::npos;
    for (int i = 0; i < kTagCount && !match; ++i) match = holds[i][copy_.RowTag(row, kTags[i])];
    if (match) rows.push_back(static_cast<uint32_t>(row));
  }
  Show(std::move(rows));
}

bool MediaList::HasText(Field field, const wxString& text) const {
  const std::string wanted = ToUtf8(text);
  for (size_t row = 0; row < shown_.size(); ++row) {
    if (Text(row, field) == wanted) return true;
  }
  return false;
}

// Every change of shown_ passes through here, which keeps ticked_ the same length and both totals
// at zero for the new rows. The numbers passed must be below copy_.size().
void MediaList::Show(std::vector<uint32_t> rows) {
  shown_ = std::move(rows);
  ticked_.assign(shown_.size(), 0);
  ticked_count_ = 0;
  ticked_size_ = 0;
}

}  // namespace browse
