// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/base/zl_histogram_ctrl.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>

#include "window/image_util.h"

// Draws a proportional bar over a copy of the parent's background. Parts are appended from left to
// right and owned by the control; SegmentSpans turns their ratios into pixel columns, and OnPaint
// renders them into an off-screen bitmap that then serves as the brush of a rounded rectangle.
// Nothing is cached between paints, so a resize only has to ask for a new one.
wxBEGIN_EVENT_TABLE(ZLHistogramCtrl, wxControl)
  EVT_PAINT(ZLHistogramCtrl::OnPaint)
  EVT_ERASE_BACKGROUND(ZLHistogramCtrl::OnEraseBackground)
  EVT_SIZE(ZLHistogramCtrl::OnSize)
wxEND_EVENT_TABLE()

ZLHistogramCtrl::ZLHistogramCtrl(wxBitmap* background, wxWindow* parent, wxWindowID id,
                                 const wxPoint& pos, const wxSize& size, double radius)
    : background_(background), radius_(radius) {
  Create(parent, id, pos, size);
}

bool ZLHistogramCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                             const wxSize& size) {
  // Painted whole in OnPaint; the background style keeps GTK from clearing first.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  return wxControl::Create(parent, id, pos, size, wxBORDER_NONE, wxDefaultValidator);
}

// Order matters: each part is placed to the right of the earlier ones, and the newest becomes the
// remainder, its ratio ignored until another follows. No repaint is requested here.
void ZLHistogramCtrl::ZLAppendHistogramPart(wxBitmap* bitmap, double ratio) {
  parts_.push_back(ZlHistogramPart{std::unique_ptr<wxBitmap>(bitmap), ratio});
}

wxSize ZLHistogramCtrl::DoGetBestSize() const { return wxSize(200, 28); }

// For width 200 and ratios 0.25, 0.5 and a last part, the result is (0, 50) and (50, 100), leaving
// columns 150 to 199 to the last part. An empty list or a single part gives no spans.
std::vector<std::pair<int, int>> ZLHistogramCtrl::SegmentSpans(
    const std::vector<ZlHistogramPart>& parts, int width) {
  std::vector<std::pair<int, int>> spans;
  int x = 0;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    // The ratios are the device's own figures over its capacity and may be
    // far above 1; no segment is drawn wider than the whole bar.
    const double wide = width * parts[i].ratio;
    // Clamped while still a double, because converting a value too large for int is undefined.
    // Zero, negative and NaN ratios fail the test and get width 0.
    const int w = wide > 0 ? static_cast<int>(std::min(wide, static_cast<double>(width))) : 0;
    spans.emplace_back(x, w);
    x += w;
  }
  return spans;
}

void ZLHistogramCtrl::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  if (background_ && background_->IsOk() && GetParent() != nullptr) {
    // What the parent shows under the control, around the rounded ends.
    wxBitmap parent_surface(GetParent()->GetClientSize());
    ImageUtil::FillBigBitmapWithSmallBitmap(parent_surface, *background_);
    // The part of the parent's surface that the control covers; the intersection keeps the copy
    // within that bitmap.
    const wxRect piece = wxRect(GetPosition(), size).Intersect(wxRect(parent_surface.GetSize()));
    if (!piece.IsEmpty()) {
      dc.DrawBitmap(ImageUtil::GetBackgroundImageFromPosition(parent_surface, piece.x, piece.y,
                                                              piece.width, piece.height),
                    0, 0);
    }
  } else {
    dc.SetBackground(wxBrush(GetParent() != nullptr ? GetParent()->GetBackgroundColour()
                                                    : GetBackgroundColour()));
    dc.Clear();
  }
  if (parts_.empty() || size.x <= 0 || size.y <= 0) return;

  wxBitmap bar(size);
  {
    // The inner scope ends the memory DC, which releases the bitmap before it is used as a brush
    // below.
    wxMemoryDC memory(bar);
    // Without an outline, neighbouring segments meet with no line between them.
    memory.SetPen(*wxTRANSPARENT_PEN);
    auto fill = [&](const ZlHistogramPart& part, int x, int width) {
      if (part.bitmap && part.bitmap->IsOk()) {
        memory.SetBrush(wxBrush(*part.bitmap));
      } else {
        memory.SetBrush(*wxLIGHT_GREY_BRUSH);
      }
      memory.DrawRectangle(x, 0, width, size.y);
    };
    // The last part goes first and over the full width; the others then cover it from the left, so
    // no gap can remain.
    fill(parts_.back(), 0, size.x);
    const auto spans = SegmentSpans(parts_, size.x);
    for (size_t i = 0; i < spans.size(); ++i) fill(parts_[i], spans[i].first, spans[i].second);
  }
  dc.SetPen(wxPen(wxColour(0xc8, 0xc8, 0xc8), 1));
  // Filling with the finished bar as the brush is what cuts the square segments to the rounded
  // ends.
  dc.SetBrush(wxBrush(bar));
  dc.DrawRoundedRectangle(0, 0, size.x, size.y, radius_);
}

void ZLHistogramCtrl::OnEraseBackground(wxEraseEvent&) {
  // Everything is drawn in OnPaint.
}

void ZLHistogramCtrl::OnSize(wxSizeEvent& event) {
  // Segment widths depend on the control's width, so the whole bar is invalidated, not just the
  // newly exposed strip.
  Refresh(true);
  Update();
  event.Skip();
}
