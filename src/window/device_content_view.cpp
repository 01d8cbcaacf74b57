#include "window/device_content_view.h"

DeviceContentView::DeviceContentView(wxBitmap* background, wxWindow* parent, wxWindowID id,
                                     const wxPoint& pos, const wxSize& size)
    : background_(background) {
  Create(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE);
  if (background_ != nullptr) SetBackgroundBitmap(*background_);
}

DeviceContentView::~DeviceContentView() { delete background_; }
