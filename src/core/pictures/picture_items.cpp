// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/pictures/picture_items.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/pictures/picture_kind.h"

namespace pictures {

namespace {

// Holds the rows of a picture view with parallel arrays for each row's look, duration and
// selection, all sized by Fill so that one index serves them all. Loading runs as a cycle:
// AnswerRequest hands out the next row and marks it as loading, and TakeResult matches the
// returned record to its row and stores the outcome. Changes to the selection go through Select,
// which keeps the running count and total size in step.
wxString FromUtf8(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

}  // namespace

void PictureItems::Fill(int32_t kind, plist_t catalogue) {
  Fill(browse::ReadRows(kind, catalogue));
}

void PictureItems::Fill(browse::MediaRows rows) {
  // The rows move in first because everything below takes its length from them. Old selections and
  // results are dropped, as their indexes mean nothing for the new rows.
  rows_ = std::move(rows);
  order_.Reset(rows_.size());
  looks_.assign(rows_.size(), ItemLook::kPlaceholder);
  seconds_.assign(rows_.size(), 0);
  selected_.assign(rows_.size(), 0);
  selected_count_ = 0;
  selected_size_ = 0;
}

void PictureItems::Clear() { Fill(0, nullptr); }

PictureIconViewData PictureItems::Data(size_t index) const {
  PictureIconViewData data;
  data.shown = order_.tried(index);
  data.size = Size(index);
  data.name = FromUtf8(rows_.Text(index, browse::Field::kTitle));
  data.path = FromUtf8(Path(index));
  return data;
}

// Accepts either kind of slash: "a/b\c.jpg" gives "c.jpg", and a path without one is returned
// whole.
std::string_view PictureItems::FileName(size_t index) const {
  const std::string_view path = Path(index);
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

PictureKey PictureItems::Key(size_t index) const {
  const browse::MediaRow& row = rows_[index];
  const std::string_view look = row.look_path.length != 0 ? LookPath(index) : Path(index);
  return PictureKey{std::string(look), row.look_size, std::string(Date(index))};
}

std::string_view PictureItems::LookPath(size_t index) const {
  const std::string_view path = rows_.Look(index);
  return path.empty() ? Path(index) : path;
}

bool PictureItems::IsVideo(size_t index) const {
  return PictureKindOf(Path(index)) == PictureKind::kVideo;
}

// The row's own duration wins; the one a loader reported fills in when that is 0.
uint32_t PictureItems::Seconds(size_t index) const {
  return rows_[index].seconds != 0 ? rows_[index].seconds : seconds_[index];
}

void PictureItems::AnswerRequest(LoadPictureInfo& info, long first_visible) {
  if (IsAllPictureShow()) {
    info.all_shown = true;
    return;
  }
  const long next = order_.Next(first_visible);
  if (next < 0) {
    info.no_item = true;
    return;
  }
  info.no_item = false;
  // The other loaders of the view pass over it until its result comes.
  order_.MarkLoading(static_cast<size_t>(next));
  // The paths and date are copied as strings, so the record does not depend on the rows staying in
  // place. `source` is left empty when the row has no separate look path.
  info.index = next;
  info.path = std::string(Path(next));
  info.source = rows_[next].look_path.length != 0 ? std::string(LookPath(next)) : std::string();
  info.size = rows_[next].look_size;
  info.date = std::string(Date(next));
}

bool PictureItems::TakeResult(const LoadPictureInfo& info) {
  if (info.index < 0 || static_cast<size_t>(info.index) >= size()) return false;
  const size_t index = static_cast<size_t>(info.index);
  // A record of an older fill may name an index of this one: the path tells.
  if (Path(index) != info.path) return false;
  // A refused mark leaves the row's duration and look unchanged.
  if (!order_.MarkTried(index, info.loaded)) return false;
  // Whole seconds, rounded down: 1999 ms gives 1. Larger values stop at UINT32_MAX rather than
  // wrap.
  seconds_[index] = static_cast<uint32_t>(std::min<uint64_t>(info.duration_ms / 1000, UINT32_MAX));
  looks_[index] = info.loaded                           ? ItemLook::kThumbnail
                  : info.outcome == LoadOutcome::kVideo ? ItemLook::kVideo
                                                        : ItemLook::kPlaceholder;
  return true;
}

bool PictureItems::Select(size_t index, bool value) {
  // Refusing a value the row already has keeps it from being counted twice in the totals.
  if (index >= size() || selected(index) == value) return false;
  selected_[index] = value ? 1 : 0;
  if (value) {
    ++selected_count_;
    selected_size_ += Size(index);
  } else {
    --selected_count_;
    selected_size_ -= Size(index);
  }
  return true;
}

bool PictureItems::SelectRange(size_t first, size_t last, bool keep_others) {
  if (empty()) return false;
  if (first > last) std::swap(first, last);
  // The empty case has returned by now, so size() - 1 cannot wrap. If `first` also lies past the
  // end, no row is inside: with 5 rows, 7 to 9 selects nothing, and clears the rest unless
  // `keep_others` is set.
  last = std::min(last, size() - 1);
  bool changed = false;
  for (size_t i = 0; i < size(); ++i) {
    const bool inside = i >= first && i <= last;
    // `|=` does not short-circuit, so Select runs for each row even after a change was seen.
    if (inside || !keep_others) changed |= Select(i, inside);
  }
  return changed;
}

bool PictureItems::SelectAll(bool value) {
  bool changed = false;
  for (size_t i = 0; i < size(); ++i) changed |= Select(i, value);
  return changed;
}

bool PictureItems::InvertSelection() {
  for (size_t i = 0; i < size(); ++i) Select(i, !selected(i));
  // Every row flips, so something changed exactly when there are rows.
  return !empty();
}

// Indexes come out in ascending order.
std::vector<size_t> PictureItems::Selected() const {
  std::vector<size_t> indexes;
  indexes.reserve(selected_count_);
  for (size_t i = 0; i < size(); ++i) {
    if (selected(i)) indexes.push_back(i);
  }
  return indexes;
}

}  // namespace pictures
