#include "window/device_info_view.h"

DeviceInfoView::DeviceInfoView(wxBitmap* background, wxWindow* parent, wxWindowID id,
                               const wxPoint& pos, const wxSize& size)
    : background_(background) {
  Create(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE);
  if (background_ != nullptr) SetBackgroundBitmap(*background_);
}

DeviceInfoView::~DeviceInfoView() { delete background_; }
