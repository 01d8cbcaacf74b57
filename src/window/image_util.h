#ifndef GLIDEPATH_WINDOW_IMAGE_UTIL_H
#define GLIDEPATH_WINDOW_IMAGE_UTIL_H

#include <wx/bitmap.h>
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
