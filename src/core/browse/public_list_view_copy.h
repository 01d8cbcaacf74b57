#ifndef GLIDEPATH_CORE_BROWSE_PUBLIC_LIST_VIEW_COPY_H
#define GLIDEPATH_CORE_BROWSE_PUBLIC_LIST_VIEW_COPY_H

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/string.h>

/// One saved row of the public list, kept so that filters and the search can
/// rebuild the list without asking the device again.
struct PublicListViewCopyItem {
  virtual ~PublicListViewCopyItem() = default;

  bool checked = false;
  wxBitmap icon;
  wxString title;
  wxString time;
  wxString size_text;
  wxString genre;
  wxString artist;
  wxString album;
  int32_t type = 0;
  uint64_t size = 0;
  wxString path;
  wxString catalog;
};

/// The saved rows in list order; clearing deletes them.
using PublicListViewCopy = std::vector<std::unique_ptr<PublicListViewCopyItem>>;

#endif
