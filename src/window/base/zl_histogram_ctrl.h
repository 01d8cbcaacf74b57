// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_WINDOW_BASE_ZL_HISTOGRAM_CTRL_H
#define GLIDEPATH_WINDOW_BASE_ZL_HISTOGRAM_CTRL_H

#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/control.h>

/// One segment of the bar: a fill pattern and its share of the bar's width.
struct ZlHistogramPart {
  std::unique_ptr<wxBitmap> bitmap;
  double ratio = 0.0;
};

/// A horizontal bar with rounded ends, split from the left into segments;
/// the last segment fills whatever the others leave.
class ZLHistogramCtrl : public wxControl {
 public:
  /// Takes over `background` (may be null): the parent's background, shown
  /// around the rounded ends.
  ZLHistogramCtrl(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                  const wxSize& size, double radius);

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

  /// Takes over `bitmap`.
  void ZLAppendHistogramPart(wxBitmap* bitmap, double ratio);
  std::vector<ZlHistogramPart>& parts() { return parts_; }
  /// Pixel columns [x, x + width) of each segment but the last for a bar
  /// `width` wide.
  static std::vector<std::pair<int, int>> SegmentSpans(const std::vector<ZlHistogramPart>& parts,
                                                       int width);

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent& event);
  void OnSize(wxSizeEvent& event);

  std::unique_ptr<wxBitmap> background_;
  double radius_;
  std::vector<ZlHistogramPart> parts_;

  wxDECLARE_EVENT_TABLE();
};

#endif
