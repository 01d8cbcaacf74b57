// SPDX-License-Identifier: GPL-3.0-or-later
// The items of one thumbnail view without its window: their rows, what
// became of each thumbnail load, the selection, and the window's side of a
// loader's two exchanges (which picture next, and the result).
#ifndef GLIDEPATH_CORE_PICTURES_PICTURE_ITEMS_H
#define GLIDEPATH_CORE_PICTURES_PICTURE_ITEMS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <plist/plist.h>
#include <wx/string.h>

#include "core/browse/media_rows.h"
#include "core/pictures/picture_load_order.h"
#include "core/pictures/rgb_image.h"
#include "core/pictures/thumbnail_loader.h"

/// One exchange of a thumbnail loader with its view: the worker asks with
/// its generation, the window chooses the picture (or says there is none
/// left), the worker loads it and hands the record back with the result.
struct LoadPictureInfo {
  explicit LoadPictureInfo(int32_t worker_generation = 0) : generation(worker_generation) {}

  // Set by the window.
  bool all_shown = false;  // every picture was tried: the worker ends
  bool no_item = false;    // nothing to load for this worker: it ends
  long index = 0;
  std::string path;  // the device path, UTF-8, as the catalogue gives it
  /// The file the thumbnail is made from when not `path` (an edit), and the
  /// size of the file it is made from.
  std::string source;
  uint64_t size = 0;
  std::string date;  // the catalogue's "time" text, part of the cache key
  // Set by the worker.
  int32_t generation = 0;
  bool loaded = false;  // `thumbnail` holds the picture
  pictures::LoadOutcome outcome = pictures::LoadOutcome::kFailed;
  pictures::RgbImage thumbnail;
  /// A video's length as its file says; 0 when unknown.
  uint64_t duration_ms = 0;
};

/// What a thumbnail view knows of one item.
struct PictureIconViewData {
  bool shown = false;  // a load was attempted (also when it failed)
  uint64_t size = 0;
  wxString name;  // the file name without folder and extension
  wxString path;  // the device path, unchanged
};

namespace pictures {

/// What a thumbnail cell shows.
enum class ItemLook : uint8_t {
  kPlaceholder,  // not tried yet, or failed, or a type without thumbnails
  kThumbnail,    // loaded: drawn from memory or the disk cache
  kVideo,        // a video: never read, the video placeholder
};

class PictureItems {
 public:
  /// Replaces the items by those of a Camera Roll or Photos catalogue
  /// (`kind` 12 or 13): every item untried, none selected.
  void Fill(int32_t kind, plist_t catalogue);
  /// The same from rows read already (a picture list's copy).
  void Fill(browse::MediaRows rows);
  void Clear();

  size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  PictureIconViewData Data(size_t index) const;
  std::string_view Path(size_t index) const { return rows_.Text(index, browse::Field::kPath); }
  std::string_view Date(size_t index) const { return rows_.Text(index, browse::Field::kTime); }
  uint64_t Size(size_t index) const { return rows_[index].size; }
  /// The caption: the last name of the path.
  std::string_view FileName(size_t index) const;
  /// The key under which the item's thumbnail is cached.
  PictureKey Key(size_t index) const;
  ItemLook look(size_t index) const { return looks_[index]; }
  /// The file the item's thumbnail is made from: the edit, else its own.
  std::string_view LookPath(size_t index) const;
  /// PictureMark bits of the item.
  uint8_t marks(size_t index) const { return rows_[index].marks; }
  bool IsVideo(size_t index) const;
  /// A video's length in seconds, from the catalogue or its file; 0 unknown.
  uint32_t Seconds(size_t index) const;

  /// Every item was tried (also true for no item at all).
  bool IsAllPictureShow() const { return order_.AllTried(); }
  /// The first untried item at or after `start`; -1 when none, or when
  /// `start` is negative or not below size().
  long GetFirstInvisibleItem(long start) { return order_.FirstUntriedFrom(start); }

  /// The window's answer to a loader's request: the first untried item at
  /// or after `first_visible` (-1 while the view is hidden), else the first
  /// untried one, which no later request is given; `all_shown` when every
  /// item was tried, `no_item` when the rest are with other loaders.
  void AnswerRequest(LoadPictureInfo& info, long first_visible);
  /// Takes a loader's result: the item counts as tried, whatever came of
  /// it, and is never asked for again. False when the record names no
  /// untried item (a result of an older fill).
  bool TakeResult(const LoadPictureInfo& info);

  bool selected(size_t index) const { return selected_[index] != 0; }
  /// Whether the selection changed.
  bool Select(size_t index, bool value);
  /// Selects exactly the items from `first` to `last` (either order) and
  /// keeps or drops the rest as `keep_others` says.
  bool SelectRange(size_t first, size_t last, bool keep_others);
  bool SelectAll(bool value);
  bool InvertSelection();
  size_t selected_count() const { return selected_count_; }
  uint64_t selected_size() const { return selected_size_; }
  /// The selected items in order.
  std::vector<size_t> Selected() const;

 private:
  browse::MediaRows rows_;
  PictureLoadOrder order_;
  std::vector<ItemLook> looks_;
  /// Video lengths found while making thumbnails, by item.
  std::vector<uint32_t> seconds_;
  std::vector<uint8_t> selected_;
  size_t selected_count_ = 0;
  uint64_t selected_size_ = 0;
};

}  // namespace pictures

#endif
