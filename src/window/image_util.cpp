#include "window/image_util.h"

#include <algorithm>
#include <memory>

#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/image.h>

#include "core/util/app_util.h"

namespace {

wxString& ArchiveOverride() {
  static wxString path;
  return path;
}

}  // namespace

void ImageUtil::SetArchivePathOverride(const wxString& path) { ArchiveOverride() = path; }

wxString ImageUtil::GetArchivePath() {
  if (!ArchiveOverride().empty()) return ArchiveOverride();
  return AppUtil::getInstallDirectory() + "/Themes/default.zip";
}

wxBitmap ImageUtil::GetBitmapResource(const wxString& name, wxBitmapType type) {
  wxFileSystem fs;
  const wxString location =
      wxFileSystem::FileNameToURL(wxFileName(GetArchivePath())) + "#zip:" + name;
  std::unique_ptr<wxFSFile> file(fs.OpenFile(location, wxFS_READ | wxFS_SEEKABLE));
  if (!file || file->GetStream() == nullptr) return wxBitmap();
  wxImage image;
  if (!image.LoadFile(*file->GetStream(), type)) return wxBitmap();
  return wxBitmap(image);
}

wxBitmap* ImageUtil::GetBitmapResourceP(const wxString& name, wxBitmapType type) {
  wxBitmap bitmap = GetBitmapResource(name, type);
  return bitmap.IsOk() ? new wxBitmap(bitmap) : nullptr;
}

wxBitmap ImageUtil::GetBackgroundImageFromPosition(const wxBitmap& source, int x, int y, int width,
                                                   int height) {
  wxBitmap piece(width, height);
  wxMemoryDC to(piece);
  wxMemoryDC from;
  from.SelectObjectAsSource(source);
  to.Blit(0, 0, width, height, &from, x, y, wxCOPY, true);
  to.SelectObject(wxNullBitmap);
  from.SelectObject(wxNullBitmap);
  return piece;
}

bool ImageUtil::FillBigBitmapWithSmallBitmap(wxBitmap& big, const wxBitmap& small) {
  if (!big.IsOk() || !small.IsOk()) return true;
  const int w = small.GetWidth();
  const int h = small.GetHeight();
  if (w <= 0 || h <= 0) return true;
  const int big_w = big.GetWidth();
  const int big_h = big.GetHeight();
  wxMemoryDC to(big);
  wxMemoryDC from;
  from.SelectObjectAsSource(small);
  for (int y = 0; y <= big_h; y += h) {
    for (int x = 0; x <= big_w; x += w) {
      const int piece_w = std::min(w, big_w - x);
      const int piece_h = std::min(h, big_h - y);
      if (piece_w > 0 && piece_h > 0) to.Blit(x, y, piece_w, piece_h, &from, 0, 0, wxCOPY, true);
    }
  }
  to.SelectObject(wxNullBitmap);
  from.SelectObject(wxNullBitmap);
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
  dc.DrawRoundedRectangle(1, 1, size.x - 2, size.y - 2, 3);
}
