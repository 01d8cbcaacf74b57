// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/picture_grid_view.h"

#include <algorithm>
#include <utility>

#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/listctrl.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include "window/image_util.h"

namespace {

// Draws media items as a scrolling grid of captioned thumbnails and handles their selection by
// mouse and keyboard. Fill replaces the rows and resets the view; painting then works out which
// rows are visible and draws just those cells, taking bitmaps from a bounded in-memory store, then
// from the thumbnail cache, then from a placeholder. Results that arrive later come in through
// SetThumbnail, which repaints one cell. Layout, hit testing and scrolling share the same cell
// geometry, so they must change together. Changes of selection are announced as list control
// events.
constexpr int kSide = pictures::kThumbnailSide;
// Room around the grid, around each thumbnail within its cell, and between
// a thumbnail and its caption.
constexpr int kMargin = 10;
constexpr int kCellPadding = 10;
constexpr int kCaptionGap = 6;
constexpr int kScrollStep = 20;
constexpr int kBadgeRadius = 9;

// A thumbnail made for a dense screen has `scale` pixels a point: it fills
// the same cell, sharper.
wxBitmap ToBitmap(const pictures::RgbImage& thumbnail, double scale) {
  // The image starts uninitialised and is filled by the copy, so `pixels` must hold exactly width
  // * height * 3 bytes, the RGB layout of wxImage.
  wxImage image(thumbnail.width, thumbnail.height, false);
  std::copy(thumbnail.pixels.begin(), thumbnail.pixels.end(), image.GetData());
  return wxBitmap(image, -1, scale);
}

// The theme's placeholder; a plain square when the theme has none.
wxBitmap Placeholder() {
  wxBitmap bitmap = ImageUtil::GetScaledBitmap("image/client/picture-view/unload_picture.png");
  // The layout reserves a square of kSide points, so a theme picture of another logical size is
  // not used.
  if (bitmap.IsOk() && ImageUtil::LogicalSize(bitmap) == wxSize(kSide, kSide)) return bitmap;
  bitmap.Create(kSide, kSide);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(wxBrush(wxColour(0xe8, 0xec, 0xf1)));
  dc.Clear();
  return bitmap;
}

// The placeholder with a play sign: a video is never read for a thumbnail.
wxBitmap VideoPlaceholder(const wxBitmap& placeholder) {
  // Goes through wxImage to get pixels of its own; wxBitmap copies share their data, and the play
  // sign must not appear on the plain placeholder.
  wxBitmap bitmap(placeholder.ConvertToImage(), -1, placeholder.GetScaleFactor());
  wxMemoryDC dc(bitmap);
  const wxPoint centre(kSide / 2, kSide / 2);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(wxColour(0x6b, 0x78, 0x8a)));
  dc.DrawCircle(centre, 22);
  const wxPoint play[] = {{-7, -11}, {-7, 11}, {12, 0}};
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.DrawPolygon(3, play, centre.x + 1, centre.y);
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

// A video's length as a tile shows it: "1:07", "1:02:07".
wxString LengthText(uint32_t seconds) {
  // 3727 seconds gives 1, then 62 % 60 = 2, then 7: "1:02:07". 67 seconds stays below the hour and
  // gives "1:07".
  if (seconds >= 3600) {
    return wxString::Format("%u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
  }
  return wxString::Format("%u:%02u", seconds / 60, seconds % 60);
}

// A dark, rounded label over a corner of the picture, drawn as vectors so
// that it stays sharp at any scale.
void DrawTag(wxDC& dc, const wxString& text, const wxPoint& at, bool right_aligned) {
  // `at` is the top left corner, or the top right one when `right_aligned`. The DC's font is put
  // back at the end because the caption is measured and drawn with it afterwards.
  const wxFont font = dc.GetFont().IsOk() ? dc.GetFont() : *wxNORMAL_FONT;
  wxFont small = font;
  small.SetPointSize(std::max(6, font.GetPointSize() - 2));
  small.MakeBold();
  dc.SetFont(small);
  const wxSize extent = dc.GetTextExtent(text);
  const wxRect box(right_aligned ? at.x - extent.x - 8 : at.x, at.y, extent.x + 8, extent.y + 2);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(wxColour(0x20, 0x24, 0x2a)));
  dc.DrawRoundedRectangle(box, 3);
  dc.SetTextForeground(*wxWHITE);
  dc.DrawText(text, box.x + 4, box.y + 1);
  dc.SetFont(font);
}

// A white cloud on the tags' dark ground: the original is only in iCloud.
void DrawCloud(wxDC& dc, const wxPoint& at) {
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(wxColour(0x20, 0x24, 0x2a)));
  dc.DrawRoundedRectangle(wxRect(at, wxSize(24, 17)), 3);
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.DrawCircle(at + wxPoint(9, 9), 4);
  dc.DrawCircle(at + wxPoint(14, 7), 5);
  dc.DrawRoundedRectangle(wxRect(at.x + 4, at.y + 9, 16, 5), 2);
}

wxColour Mix(const wxColour& a, const wxColour& b, double share_of_a) {
  auto mix = [share_of_a](unsigned char x, unsigned char y) {
    // Adding 0.5 rounds to the nearest value before the cast cuts the fraction: mixing 0 and 200
    // with a share of 0.25 gives 150.5, stored as 150.
    return static_cast<unsigned char>(x * share_of_a + y * (1 - share_of_a) + 0.5);
  };
  return wxColour(mix(a.Red(), b.Red()), mix(a.Green(), b.Green()), mix(a.Blue(), b.Blue()));
}

}  // namespace

PictureGridView::PictureGridView(wxWindow* parent, wxWindowID id)
    : wxScrolledCanvas(parent, id, wxDefaultPosition, wxDefaultSize,
                       wxVSCROLL | wxWANTS_CHARS | wxBORDER_THEME, "listCtrl") {
  // wxAutoBufferedPaintDC in OnPaint requires this style; the paint handler then has to fill the
  // whole background itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetBackgroundColour(*wxWHITE);
  // Scrolls vertically only, in units of kScrollStep pixels. Scroll takes these units, while the
  // layout works in pixels.
  SetScrollRate(0, kScrollStep);
  ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_DEFAULT);
  placeholder_ = Placeholder();
  video_placeholder_ = VideoPlaceholder(placeholder_);
  Bind(wxEVT_PAINT, &PictureGridView::OnPaint, this);
  Bind(wxEVT_SIZE, &PictureGridView::OnSize, this);
  Bind(wxEVT_LEFT_DOWN, &PictureGridView::OnMouse, this);
  Bind(wxEVT_RIGHT_DOWN, &PictureGridView::OnMouse, this);
  Bind(wxEVT_KEY_DOWN, &PictureGridView::OnKey, this);
  Bind(wxEVT_SET_FOCUS, &PictureGridView::OnFocus, this);
  Bind(wxEVT_KILL_FOCUS, &PictureGridView::OnFocus, this);
}

void PictureGridView::Fill(int32_t kind, plist_t catalogue,
                           std::shared_ptr<pictures::ThumbnailCache> cache) {
  Fill(browse::ReadRows(kind, catalogue), std::move(cache));
}

// Kept bitmaps are stored by index, so they must go when the rows change or old pictures would
// show on new items. The first item gets the focus but no selection event is sent.
void PictureGridView::Fill(browse::MediaRows rows,
                           std::shared_ptr<pictures::ThumbnailCache> cache) {
  items_.Fill(std::move(rows));
  cache_ = std::move(cache);
  uses_.clear();
  bitmaps_.clear();
  focus_ = items_.empty() ? -1 : 0;
  anchor_ = focus_;
  Scroll(0, 0);
  UpdateVirtualSize();
  Refresh();
}

void PictureGridView::Clear() { Fill(0, nullptr, nullptr); }

// Pixels per point of the cached thumbnails: a cache side twice kSide gives 2.0. ToBitmap needs it
// to keep the picture within its cell.
double PictureGridView::ThumbnailScale() const {
  return cache_ != nullptr ? static_cast<double>(cache_->side()) / kSide : 1.0;
}

wxSize PictureGridView::CellSize() const {
  return wxSize(kSide + 2 * kCellPadding,
                kCellPadding + kSide + kCaptionGap + GetCharHeight() + kCellPadding);
}

int PictureGridView::Columns() const {
  const int width = GetClientSize().GetWidth() - 2 * kMargin;
  // At least one column, even in a view narrower than a cell, since the callers divide by this.
  // With cells 180 wide, a client width of 1000 gives (1000 - 20) / 180 = 5.
  return std::max(1, width / CellSize().GetWidth());
}

// Gives logical coordinates, before scrolling. With 5 columns of 180 in a width of 1000, the step
// is 980 / 5 = 196 and the cell sits 8 in from the step's left; item 7 is in column 2, row 1, at x
// = 10 + 392 + 8 = 410.
wxPoint PictureGridView::CellOrigin(size_t index) const {
  const int columns = Columns();
  // Spare width is shared between the columns, so the grid fills the view.
  const int step =
      std::max(CellSize().GetWidth(), (GetClientSize().GetWidth() - 2 * kMargin) / columns);
  const int column = static_cast<int>(index % columns);
  const int row = static_cast<int>(index / columns);
  return wxPoint(kMargin + column * step + (step - CellSize().GetWidth()) / 2,
                 kMargin + row * CellSize().GetHeight());
}

void PictureGridView::UpdateVirtualSize() {
  // Rounds up to whole rows: 11 items in 5 columns give 15 / 5 = 3, and no items give 0.
  const int rows = static_cast<int>((items_.size() + Columns() - 1) / Columns());
  SetVirtualSize(GetClientSize().GetWidth(), 2 * kMargin + rows * CellSize().GetHeight());
}

wxSize PictureGridView::DoGetBestClientSize() const {
  const wxSize cell = CellSize();
  return wxSize(2 * kMargin + 4 * cell.GetWidth(), 2 * kMargin + 2 * cell.GetHeight());
}

// In window coordinates, as RefreshRect expects, so the result holds only until the next scroll or
// resize.
wxRect PictureGridView::GetItemRect(size_t index) const {
  return wxRect(CalcScrolledPosition(CellOrigin(index)), CellSize());
}

long PictureGridView::HitTest(const wxPoint& point) const {
  const wxPoint logical = CalcUnscrolledPosition(point);
  const int row = (logical.y - kMargin) / CellSize().GetHeight();
  // Needed because integer division cuts towards zero: a point in the top margin would otherwise
  // count as row 0. The column has the same check below.
  if (logical.y < kMargin || logical.x < 0) return -1;
  const int columns = Columns();
  // Must match the step in CellOrigin, or clicks would land on the wrong item.
  const int step =
      std::max(CellSize().GetWidth(), (GetClientSize().GetWidth() - 2 * kMargin) / columns);
  const int column = (logical.x - kMargin) / step;
  if (logical.x < kMargin || column >= columns) return -1;
  const size_t index = static_cast<size_t>(row) * columns + column;
  if (index >= items_.size()) return -1;
  // The spare width between cells belongs to a step but to no item, so a click there gives -1.
  return wxRect(CellOrigin(index), CellSize()).Contains(logical) ? static_cast<long>(index) : -1;
}

long PictureGridView::GetFirstVisibleItem() const {
  if (items_.empty() || !IsShownOnScreen()) return -1;
  const int top = CalcUnscrolledPosition(wxPoint(0, 0)).y;
  // A row that is partly scrolled out still counts as the first visible one; inside the top margin
  // the result is held at 0.
  const int row = std::max(0, (top - kMargin) / CellSize().GetHeight());
  const size_t index = static_cast<size_t>(row) * Columns();
  return index < items_.size() ? static_cast<long>(index) : -1;
}

void PictureGridView::EnsureVisible(size_t index) {
  if (index >= items_.size()) return;
  const wxRect cell(CellOrigin(index), CellSize());
  const int top = CalcUnscrolledPosition(wxPoint(0, 0)).y;
  const int height = GetClientSize().GetHeight();
  int y = top;
  if (cell.GetTop() - kMargin < top) y = cell.GetTop() - kMargin;
  if (cell.GetBottom() + kMargin > top + height) y = cell.GetBottom() + kMargin - height;
  // Rounds up to whole scroll units so that a cell below the view comes fully into it. A wanted y
  // of 119 becomes unit 6, or 120 pixels; rounding down to 100 would cut off the cell's bottom
  // edge.
  if (y != top) Scroll(0, (std::max(0, y) + kScrollStep - 1) / kScrollStep);
}

void PictureGridView::SetThumbnail(LoadPictureInfo& info) {
  // `index` is used only after the item list has accepted the result; a rejected one changes
  // nothing on screen.
  if (!items_.TakeResult(info)) return;
  const size_t index = static_cast<size_t>(info.index);
  // A failed load keeps no bitmap, but the cell is still repainted since the item's look may have
  // changed.
  if (info.loaded) Keep(index, ToBitmap(info.thumbnail, ThumbnailScale()));
  RefreshRect(GetItemRect(index));
}

// `uses_` lists the indexes from newest to oldest use, and each kept bitmap holds its own place in
// that list. Both containers must change together, and the list entry goes first because its
// iterator lives in the map entry.
void PictureGridView::Keep(size_t index, wxBitmap bitmap) {
  auto found = bitmaps_.find(index);
  if (found != bitmaps_.end()) {
    uses_.erase(found->second.use);
    bitmaps_.erase(found);
  }
  uses_.push_front(index);
  bitmaps_.emplace(index, Kept{std::move(bitmap), uses_.begin()});
  // The new bitmap is at the front, so the ones unused for longest are dropped from the back.
  while (bitmaps_.size() > kBitmapsInMemory) {
    bitmaps_.erase(uses_.back());
    uses_.pop_back();
  }
}

// Returns null when there is no cache or it has no picture for the item. The pointer is good only
// until a later Keep or Fill removes the bitmap, so use it at once.
const wxBitmap* PictureGridView::Thumbnail(size_t index) {
  auto found = bitmaps_.find(index);
  if (found != bitmaps_.end()) {
    // Moves the entry to the front without copying it, so the iterator stored with the bitmap
    // stays valid.
    uses_.splice(uses_.begin(), uses_, found->second.use);
    return &found->second.bitmap;
  }
  pictures::RgbImage image;
  if (cache_ == nullptr || !cache_->Load(items_.Key(index), &image)) return nullptr;
  Keep(index, ToBitmap(image, ThumbnailScale()));
  return &bitmaps_.at(index).bitmap;
}

// Draws in logical coordinates, from the back to the front: selection ground, picture, marks,
// tick, caption, focus frame. The caller sets the DC's origin and font beforehand.
void PictureGridView::DrawItem(wxDC& dc, size_t index) {
  const wxPoint origin = CellOrigin(index);
  const wxSize cell = CellSize();
  const bool selected = items_.selected(index);
  const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
  if (selected) {
    dc.SetPen(wxPen(highlight));
    dc.SetBrush(wxBrush(Mix(highlight, *wxWHITE, 0.25)));
    dc.DrawRoundedRectangle(wxRect(origin, cell).Deflate(2), 4);
  }

  const wxPoint square(origin.x + kCellPadding, origin.y + kCellPadding);
  const wxBitmap* picture = &placeholder_;
  if (items_.look(index) == pictures::ItemLook::kVideo) picture = &video_placeholder_;
  if (items_.look(index) == pictures::ItemLook::kThumbnail) {
    // If the bitmap cannot be had after all, the placeholder chosen above stays.
    if (const wxBitmap* thumbnail = Thumbnail(index)) picture = thumbnail;
  }
  const wxSize shown = ImageUtil::LogicalSize(*picture);
  // Centres pictures smaller than the square: one 40 points narrower than kSide starts 20 points
  // in.
  const wxPoint at(square.x + (kSide - shown.x) / 2, square.y + (kSide - shown.y) / 2);
  dc.DrawBitmap(*picture, at);
  // Only real thumbnails get a thin frame.
  if (picture != &placeholder_ && picture != &video_placeholder_) {
    dc.SetPen(wxPen(wxColour(0xd3, 0xda, 0xe3)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(wxRect(at, shown).Inflate(1));
  }
  DrawMarks(dc, index, wxRect(at, picture->GetSize()));
  if (selected) {
    // A tick in the corner: the selection is what an export takes.
    const wxPoint centre(square.x + kSide - kBadgeRadius + 3, square.y + kBadgeRadius - 3);
    dc.SetPen(wxPen(*wxWHITE, 2));
    dc.SetBrush(wxBrush(highlight));
    dc.DrawCircle(centre, kBadgeRadius);
    dc.SetPen(wxPen(*wxWHITE, 2));
    const wxPoint tick[] = {{-4, 0}, {-1, 3}, {4, -3}};
    dc.DrawLines(3, tick, centre.x, centre.y);
  }

  const int text_width = cell.GetWidth() - 8;
  // Cutting the middle keeps the start of the name and its extension readable. The width is
  // measured with the DC's current font.
  const wxString caption = wxControl::Ellipsize(
      wxString::FromUTF8(items_.FileName(index).data(), items_.FileName(index).size()), dc,
      wxELLIPSIZE_MIDDLE, text_width);
  const wxRect caption_rect(origin.x + 4, square.y + kSide + kCaptionGap, text_width,
                            GetCharHeight());
  dc.SetTextForeground(selected ? wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)
                                : wxColour(0x3c, 0x44, 0x50));
  dc.DrawLabel(caption, caption_rect, wxALIGN_CENTER_HORIZONTAL | wxALIGN_TOP);
  if (HasFocus() && static_cast<long>(index) == focus_) {
    wxRendererNative::Get().DrawFocusRect(this, dc, wxRect(origin, cell).Deflate(1));
  }
}

wxBitmap PictureGridView::RenderItem(size_t index) {
  const wxPoint origin = CellOrigin(index);
  const wxSize cell = CellSize();
  wxBitmap bitmap(cell.GetWidth(), cell.GetHeight());
  wxMemoryDC dc(bitmap);
  dc.SetFont(GetFont());
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  // Shifts the cell's place in the grid to the bitmap's corner, so DrawItem can be used unchanged.
  // An index past the end gives a blank white cell.
  dc.SetDeviceOrigin(-origin.x, -origin.y);
  if (index < items_.size()) DrawItem(dc, index);
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

void PictureGridView::DrawMarks(wxDC& dc, size_t index, const wxRect& picture) {
  const uint8_t marks = items_.marks(index);
  if ((marks & browse::kMarkLive) != 0) {
    // TRANSLATORS: the badge of a Live Photo (a still with a short clip), as
    // the phone shows it.
    DrawTag(dc, _("LIVE"), wxPoint(picture.x + 3, picture.y + 3), false);
  }
  // A length of 0 seconds shows no tag.
  if (items_.IsVideo(index) && items_.Seconds(index) != 0) {
    const int height = dc.GetCharHeight();
    DrawTag(dc, LengthText(items_.Seconds(index)),
            wxPoint(picture.GetRight() - 2, picture.GetBottom() - height - 2), true);
  }
  if ((marks & browse::kMarkCloud) != 0) {
    DrawCloud(dc, wxPoint(picture.x + 3, picture.GetBottom() - 19));
  }
}

void PictureGridView::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  // Shifts the DC by the scroll position, so the logical coordinates of CellOrigin can be drawn
  // directly.
  DoPrepareDC(dc);
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  if (items_.empty()) return;
  dc.SetFont(GetFont());
  const int top = CalcUnscrolledPosition(wxPoint(0, 0)).y;
  const int height = GetClientSize().GetHeight();
  const int cell_height = CellSize().GetHeight();
  const int first_row = std::max(0, (top - kMargin) / cell_height);
  const int last_row = std::max(0, (top + height - kMargin) / cell_height);
  const size_t columns = static_cast<size_t>(Columns());
  // Includes the partly visible last row but stops at the last item. With cells 190 high, 5
  // columns, `top` 500 and a height of 400, rows 2 to 4 are drawn, items 10 to 24.
  const size_t end = std::min(items_.size(), (static_cast<size_t>(last_row) + 1) * columns);
  for (size_t index = static_cast<size_t>(first_row) * columns; index < end; ++index) {
    DrawItem(dc, index);
  }
}

void PictureGridView::OnSize(wxSizeEvent& event) {
  // The column count follows the width, so the number of rows and the scroll range change with it.
  UpdateVirtualSize();
  Refresh();
  event.Skip();
}

// Bound to both gaining and losing focus: the focus frame is drawn only while the view has focus,
// so that one cell needs repainting.
void PictureGridView::OnFocus(wxFocusEvent& event) {
  if (focus_ >= 0 && static_cast<size_t>(focus_) < items_.size()) {
    RefreshRect(GetItemRect(static_cast<size_t>(focus_)));
  }
  event.Skip();
}

// One event stands for the whole change, however many items it touched. Its type follows the state
// of the item at `index` after the change; -1 is sent as a deselection.
void PictureGridView::SelectionChanged(long index) {
  const bool selected = index >= 0 && items_.selected(static_cast<size_t>(index));
  wxListEvent event(selected ? wxEVT_LIST_ITEM_SELECTED : wxEVT_LIST_ITEM_DESELECTED, GetId());
  event.SetEventObject(this);
  event.m_itemIndex = index;
  GetEventHandler()->ProcessEvent(event);
}

// Applies a click or key to the selection. The anchor moves with plain and control choices but not
// with shift, so repeated shift choices run from the same start: anchor 3, then 8, then 5 ends
// with 3 to 5.
void PictureGridView::Choose(long index, bool control, bool shift) {
  bool changed = false;
  if (index < 0) {
    // A click on empty space clears the selection, unless control is held; the focus and the
    // anchor stay where they are.
    if (!control) changed = items_.SelectAll(false);
  } else if (shift && anchor_ >= 0) {
    changed = items_.SelectRange(static_cast<size_t>(anchor_), static_cast<size_t>(index), control);
  } else if (control) {
    changed = items_.Select(static_cast<size_t>(index), !items_.selected(index));
    anchor_ = index;
  } else {
    changed = items_.SelectRange(static_cast<size_t>(index), static_cast<size_t>(index), false);
    anchor_ = index;
  }
  if (index >= 0) focus_ = index;
  Refresh();
  // Sent last, so that handlers see the new focus, anchor and selection.
  if (changed) SelectionChanged(index);
}

void PictureGridView::MoveFocus(long index, bool control, bool shift) {
  if (items_.empty()) return;
  index = std::clamp(index, 0L, static_cast<long>(items_.size()) - 1);
  // Control alone moves the focus without touching the selection, so that control and space can
  // then toggle single items. With shift, the range is chosen as if control were not held.
  if (control && !shift) {
    focus_ = index;
    Refresh();
  } else {
    Choose(index, false, shift);
  }
  EnsureVisible(static_cast<size_t>(index));
}

void PictureGridView::OnMouse(wxMouseEvent& event) {
  SetFocus();
  const long index = HitTest(event.GetPosition());
  if (event.LeftDown()) {
    Choose(index, event.ControlDown(), event.ShiftDown());
    return;
  }
  // A right click on an unselected item selects it, as a file manager does.
  if (index < 0) return;
  // An item that is already selected keeps the whole selection, so a context menu can act on all
  // of it.
  if (!items_.selected(static_cast<size_t>(index))) Choose(index, false, false);
  wxListEvent click(wxEVT_LIST_ITEM_RIGHT_CLICK, GetId());
  click.SetEventObject(this);
  click.m_itemIndex = index;
  click.m_pointDrag = event.GetPosition();
  GetEventHandler()->ProcessEvent(click);
}

void PictureGridView::OnKey(wxKeyEvent& event) {
  const long columns = Columns();
  // As many whole rows as fit in the view, at least one, so a page move keeps the column: 2 rows
  // of 5 move by 10. MoveFocus limits the result to the first or last item.
  const long page = columns * std::max(1, GetClientSize().GetHeight() / CellSize().GetHeight());
  const long focus = std::max(0L, focus_);
  const bool control = event.ControlDown();
  const bool shift = event.ShiftDown();
  switch (event.GetKeyCode()) {
    case WXK_LEFT:
      MoveFocus(focus - 1, control, shift);
      break;
    case WXK_RIGHT:
      MoveFocus(focus + 1, control, shift);
      break;
    case WXK_UP:
      // In the top row the index stays the same, rather than jumping to the first item.
      MoveFocus(focus >= columns ? focus - columns : focus, control, shift);
      break;
    case WXK_DOWN:
      // Without an item straight below, nothing happens, even if a shorter last row follows.
      if (focus + columns < static_cast<long>(items_.size())) {
        MoveFocus(focus + columns, control, shift);
      }
      break;
    case WXK_PAGEUP:
      MoveFocus(focus - page, control, shift);
      break;
    case WXK_PAGEDOWN:
      MoveFocus(focus + page, control, shift);
      break;
    case WXK_HOME:
      MoveFocus(0, control, shift);
      break;
    case WXK_END:
      MoveFocus(static_cast<long>(items_.size()) - 1, control, shift);
      break;
    case WXK_SPACE:
      if (focus_ >= 0) Choose(focus_, control, shift);
      break;
    case 'A':
      if (control) {
        SelectAllItems();
        break;
      }
      // Skipped so that a plain letter still reaches other handlers.
      event.Skip();
      break;
    default:
      event.Skip();
      break;
  }
}

void PictureGridView::SelectAllItems() {
  // The event names the focused item, or the first when none has the focus. It is sent only if the
  // selection really changed.
  if (items_.SelectAll(true)) SelectionChanged(focus_ >= 0 ? focus_ : 0);
  Refresh();
}

void PictureGridView::InvertSelection() {
  if (items_.InvertSelection()) SelectionChanged(focus_ >= 0 ? focus_ : 0);
  Refresh();
}

void PictureGridView::ClearSelection() {
  // No single item stands for a cleared selection, so the event carries -1.
  if (items_.SelectAll(false)) SelectionChanged(-1);
  Refresh();
}
