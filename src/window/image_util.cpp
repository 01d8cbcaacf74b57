// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/image_util.h"

#include <algorithm>
#include <memory>

#include <cmath>

#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/image.h>

#include "core/util/app_util.h"

namespace {

// Kept inside a function so that the string is built on first use and does not depend on the order
// in which static objects are set up.
wxString& ArchiveOverride() {
  static wxString path;
  return path;
}

}  // namespace

// An empty path brings back the installed archive. GetArchivePath looks at the override on each
// call, so the next bitmap read already follows the change.
void ImageUtil::SetArchivePathOverride(const wxString& path) { ArchiveOverride() = path; }

wxString ImageUtil::GetArchivePath() {
  if (!ArchiveOverride().empty()) return ArchiveOverride();
  return AppUtil::getInstallDirectory() + "/Themes/default.zip";
}

// Opens the archive anew on every call and caches nothing. The program must have registered
// wxWidgets' archive file system handler and the image handler for the type, or the result is an
// invalid bitmap.
wxBitmap ImageUtil::GetBitmapResource(const wxString& name, wxBitmapType type) {
  wxFileSystem fs;
  const wxString location =
      wxFileSystem::FileNameToURL(wxFileName(GetArchivePath())) + "#zip:" + name;
  // OpenFile hands over ownership of the file, and its stream lives only as long as the file does.
  // Seeking is asked for because image loading may step back in the stream.
  std::unique_ptr<wxFSFile> file(fs.OpenFile(location, wxFS_READ | wxFS_SEEKABLE));
  if (!file || file->GetStream() == nullptr) return wxBitmap();
  wxImage image;
  if (!image.LoadFile(*file->GetStream(), type)) return wxBitmap();
  return wxBitmap(image);
}

namespace {

wxString ScaledName(const wxString& name, int scale) {
  return name.BeforeLast('.') + wxString::Format("@%dx.", scale) + name.AfterLast('.');
}

}  // namespace

// Rounds up, so 1.25 gives 2, while taking off 0.01 keeps 2.005 at 2; 3.5 is held to 3. The first
// display is asked once, and later changes of scale go unnoticed until a restart.
int ImageUtil::DisplayScale() {
  static const int scale = [] {
    const double factor = wxDisplay(0u).GetScaleFactor();
    return std::clamp(static_cast<int>(std::ceil(factor - 0.01)), 1, 3);
  }();
  return scale;
}

wxBitmap ImageUtil::GetScaledBitmap(const wxString& name) {
  const int scale = DisplayScale();
  if (scale > 1) {
    wxBitmap dense = GetBitmapResource(ScaledName(name, scale));
    if (dense.IsOk()) {
      // Marks the pixels as dense: 64 pixels at scale 2 take up 32 points.
      dense.SetScaleFactor(scale);
      return dense;
    }
  }
  return GetBitmapResource(name);
}

wxBitmap* ImageUtil::GetScaledBitmapP(const wxString& name) {
  wxBitmap bitmap = GetScaledBitmap(name);
  return bitmap.IsOk() ? new wxBitmap(bitmap) : nullptr;
}

wxBitmapBundle ImageUtil::GetBitmapBundle(const wxString& name) {
  wxVector<wxBitmap> bitmaps;
  const wxBitmap base = GetBitmapResource(name);
  // The 1x member is required, as it sets the bundle's default size; the denser ones are optional.
  if (!base.IsOk()) return wxBitmapBundle();
  bitmaps.push_back(base);
  for (int scale : {2, 3}) {
    const wxBitmap dense = GetBitmapResource(ScaledName(name, scale));
    if (dense.IsOk()) bitmaps.push_back(dense);
  }
  return wxBitmapBundle::FromBitmaps(bitmaps);
}

wxBitmap ImageUtil::NewTransparentBitmap(const wxSize& logical, double scale) {
  wxImage image(std::max(1, wxRound(logical.x * scale)), std::max(1, wxRound(logical.y * scale)));
  // SetAlpha without data leaves the new alpha bytes unset, so they are filled with zero next, one
  // byte a pixel. The sides are at least 1, since an empty image is not valid.
  image.SetAlpha();
  std::fill_n(image.GetAlpha(), image.GetWidth() * image.GetHeight(), 0);
  return wxBitmap(image, 32, scale);
}

wxBitmap* ImageUtil::GetBitmapResourceP(const wxString& name, wxBitmapType type) {
  wxBitmap bitmap = GetBitmapResource(name, type);
  return bitmap.IsOk() ? new wxBitmap(bitmap) : nullptr;
}

wxBitmap ImageUtil::GetBackgroundImageFromPosition(const wxBitmap& source, int x, int y, int width,
                                                   int height) {
  wxBitmap piece;
  // The size is in points and the piece takes the source's density: 100 by 50 at scale 2 makes 200
  // by 100 pixels.
  piece.CreateWithDIPSize(wxSize(width, height), source.GetScaleFactor());
  wxMemoryDC to(piece);
  wxMemoryDC from;
  from.SelectObjectAsSource(source);
  to.Blit(0, 0, width, height, &from, x, y, wxCOPY, true);
  // Both bitmaps are released before the return, as a bitmap still selected into a memory DC
  // should not be used elsewhere.
  to.SelectObject(wxNullBitmap);
  from.SelectObject(wxNullBitmap);
  return piece;
}

bool ImageUtil::FillBigBitmapWithSmallBitmap(wxBitmap& big, const wxBitmap& small) {
  if (!big.IsOk() || !small.IsOk()) return true;
  // In points: either bitmap may be drawn for a dense screen.
  const wxSize tile = LogicalSize(small);
  const int w = tile.x;
  const int h = tile.y;
  // A tile without width or height would keep the loops below from ever advancing.
  if (w <= 0 || h <= 0) return true;
  const wxSize whole = LogicalSize(big);
  const bool same_density = small.GetScaleFactor() == big.GetScaleFactor();
  wxMemoryDC to(big);
  wxMemoryDC from;
  if (same_density) from.SelectObjectAsSource(small);
  for (int y = 0; y <= whole.y; y += h) {
    for (int x = 0; x <= whole.x; x += w) {
      // Cuts the last tile to fit: tiles of 40 across 100 are 40, 40 and 20 wide. Across 80, the
      // step at x = 80 has no width left and is skipped.
      const int piece_w = std::min(w, whole.x - x);
      const int piece_h = std::min(h, whole.y - y);
      if (piece_w <= 0 || piece_h <= 0) continue;
      if (same_density) {
        to.Blit(x, y, piece_w, piece_h, &from, 0, 0, wxCOPY, true);
      } else {
        // A piece of another density is drawn, which scales it; the big
        // bitmap's edge cuts the last ones.
        to.DrawBitmap(small, x, y, true);
      }
    }
  }
  to.SelectObject(wxNullBitmap);
  if (same_density) from.SelectObject(wxNullBitmap);
  return true;
}

wxSize ImageUtil::LogicalSize(const wxBitmap& bitmap) {
  if (!bitmap.IsOk()) return wxSize(0, 0);
  return wxSize(wxRound(bitmap.GetLogicalWidth()), wxRound(bitmap.GetLogicalHeight()));
}

void ImageUtil::DrawFocusRing(wxDC& dc, const wxSize& size, const wxColour& colour) {
  if (size.x < 4 || size.y < 4) return;
  dc.SetPen(wxPen(colour, 2));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  // Inset by 1 because the 2-wide pen straddles the outline: a 40 by 20 control gets a 38 by 18
  // rectangle, and the stroke stays inside its edge.
  dc.DrawRoundedRectangle(1, 1, size.x - 2, size.y - 2, 3);
}
