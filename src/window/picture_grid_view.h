// SPDX-License-Identifier: GPL-3.0-or-later
// The Camera Roll and Photos thumbnails: a grid drawn by the view itself, so
// that 20,000 pictures cost their rows and a few hundred bitmaps instead of
// one toolkit item and one image-list bitmap each. Only the thumbnails near
// the visible area are kept in memory; the others are read back from the
// disk cache when they are drawn again.
#ifndef GLIDEPATH_WINDOW_PICTURE_GRID_VIEW_H
#define GLIDEPATH_WINDOW_PICTURE_GRID_VIEW_H

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

#include <plist/plist.h>
#include <wx/bitmap.h>
#include <wx/scrolwin.h>

#include "core/pictures/picture_items.h"
#include "core/pictures/thumbnail_cache.h"

/// An icon view of 100 x 100 thumbnails captioned with their file names.
/// Selection works as in the toolkit's icon view (click, Ctrl-click,
/// Shift-click, arrow keys, Ctrl+A) and raises the list events of the
/// toolkit's view with this window's id: one wxEVT_LIST_ITEM_SELECTED or
/// wxEVT_LIST_ITEM_DESELECTED per change however many items it touched, and
/// wxEVT_LIST_ITEM_RIGHT_CLICK over an item.
class PictureGridView : public wxScrolledCanvas {
 public:
  /// Thumbnails kept as bitmaps: several screens' worth.
  static constexpr size_t kBitmapsInMemory = 600;

  PictureGridView(wxWindow* parent, wxWindowID id);

  /// Shows the items of a Camera Roll or Photos catalogue (`kind` 12 or 13)
  /// as placeholders, none selected; loaded thumbnails are read back from
  /// `cache` (may be null) when they are drawn.
  void Fill(int32_t kind, plist_t catalogue, std::shared_ptr<pictures::ThumbnailCache> cache);
  /// The same from rows read already (a picture list's copy).
  void Fill(browse::MediaRows rows, std::shared_ptr<pictures::ThumbnailCache> cache);
  void Clear();

  pictures::PictureItems& items() { return items_; }
  const pictures::PictureItems& items() const { return items_; }

  /// The item at the top left of the visible area; -1 while the view is not
  /// on screen or shows no item. The loaders start from it.
  long GetFirstVisibleItem() const;
  /// Takes a loader's result and redraws its cell.
  void SetThumbnail(LoadPictureInfo& info);

  /// Selection commands; each raises one event when anything changed.
  void SelectAllItems();
  void InvertSelection();
  void ClearSelection();

  /// Where an item is drawn, in client coordinates.
  wxRect GetItemRect(size_t index) const;
  /// The item at a client point; -1 for none.
  long HitTest(const wxPoint& point) const;
  /// Scrolls so that the item is in view.
  void EnsureVisible(size_t index);
  long focused() const { return focus_; }
  size_t bitmaps_in_memory() const { return bitmaps_.size(); }
  /// One cell as the view draws it, on a white ground (for a drag image or a
  /// look at it).
  wxBitmap RenderItem(size_t index);

 protected:
  wxSize DoGetBestClientSize() const override;

 private:
  struct Kept {
    wxBitmap bitmap;
    std::list<size_t>::iterator use;
  };

  /// Pixels a point of the thumbnails: those of a dense screen are larger.
  double ThumbnailScale() const;
  int Columns() const;
  wxSize CellSize() const;
  wxPoint CellOrigin(size_t index) const;
  void UpdateVirtualSize();
  /// The thumbnail bitmap of a loaded item, from memory or the disk cache;
  /// invalid when neither has it.
  const wxBitmap* Thumbnail(size_t index);
  void Keep(size_t index, wxBitmap bitmap);
  /// The LIVE badge, a video's length and the cloud of an item only in
  /// iCloud, over its picture.
  void DrawMarks(wxDC& dc, size_t index, const wxRect& picture);
  void DrawItem(wxDC& dc, size_t index);
  /// Raises the selection event for a change that ended with `index`.
  void SelectionChanged(long index);
  /// Applies a click or a key to the selection: the plain, Ctrl and Shift
  /// rules of an icon view.
  void Choose(long index, bool control, bool shift);
  void MoveFocus(long index, bool control, bool shift);

  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnKey(wxKeyEvent& event);
  void OnFocus(wxFocusEvent& event);

  pictures::PictureItems items_;
  std::shared_ptr<pictures::ThumbnailCache> cache_;
  long focus_ = -1;
  long anchor_ = -1;
  wxBitmap placeholder_;
  wxBitmap video_placeholder_;
  /// Most recently drawn first.
  std::list<size_t> uses_;
  std::unordered_map<size_t, Kept> bitmaps_;
};

#endif
