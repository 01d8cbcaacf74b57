// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_WINDOW_IMAGE_UTIL_H
#define GLIDEPATH_WINDOW_IMAGE_UTIL_H

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

/// Bitmaps of the theme archive, asked for by member name.
class wxDC;

class ImageUtil {
 public:
  ImageUtil() = delete;

  /// Invalid bitmap when the member is missing or cannot be decoded.
  static wxBitmap GetBitmapResource(const wxString& name, wxBitmapType type = wxBITMAP_TYPE_PNG);
  /// Same, as a new bitmap the caller owns; null on failure.
  static wxBitmap* GetBitmapResourceP(const wxString& name, wxBitmapType type = wxBITMAP_TYPE_PNG);

  /// The member drawn for the screen's scale ("name@2x.png" at 2x), marked
  /// with that scale so that it takes the 1x member's place, pixel for
  /// pixel sharp; the 1x member where the archive has no denser one.
  static wxBitmap GetScaledBitmap(const wxString& name);
  static wxBitmap* GetScaledBitmapP(const wxString& name);
  /// The member at every scale the archive has, for controls that pick by
  /// their window's scale themselves (tree, static pictures, lists).
  static wxBitmapBundle GetBitmapBundle(const wxString& name);
  /// The screen's scale: 1, 2 or 3 (GDK_SCALE), the densest member drawn.
  static int DisplayScale();
  /// A new bitmap of `logical` size drawn at `scale` pixels a point,
  /// fully transparent.
  static wxBitmap NewTransparentBitmap(const wxSize& logical, double scale);
  static wxBitmap GetBackgroundImageFromPosition(const wxBitmap& source, int x, int y, int width,
                                                 int height);
  static bool FillBigBitmapWithSmallBitmap(wxBitmap& big, const wxBitmap& small);
  /// The size a bitmap takes on screen, in the window's own pixels: a
  /// bitmap made for a dense screen has more pixels than that.
  static wxSize LogicalSize(const wxBitmap& bitmap);
  /// The keyboard focus of a skinned control: a ring inside its edge.
  static void DrawFocusRing(wxDC& dc, const wxSize& size, const wxColour& colour);

  /// The archive the members are read from; tests point it at their own.
  static void SetArchivePathOverride(const wxString& path);
  static wxString GetArchivePath();
};

#endif
