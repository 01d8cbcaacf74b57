#include "window/right_pane.h"

#include <wx/sizer.h>

#include "window/device_content_view.h"
#include "window/device_info_view.h"
#include "window/image_util.h"
#include "window/no_device_view.h"
#include "window/window_registry.h"

wxBEGIN_EVENT_TABLE(RightPane, wxPanel)
wxEND_EVENT_TABLE()

RightPane::RightPane(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                     const wxSize& size)
    : background_(background) {
  Create(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE);
  if (background_ != nullptr) SetBackgroundBitmap(*background_);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  SetSizer(sizer);

  auto add = [sizer](wxWindow* view) {
    sizer->Add(view, 1, wxEXPAND | wxRIGHT, 2);
    view->Hide();
  };
  const char* kBackground = "image/client/client_bg.png";
  no_device_view_ = new NoDeviceView(ImageUtil::GetBitmapResourceP(kBackground), this, wxID_ANY,
                                     wxDefaultPosition, wxDefaultSize);
  add(no_device_view_);
  device_info_view_ = new DeviceInfoView(ImageUtil::GetBitmapResourceP(kBackground), this,
                                         wxID_ANY, wxDefaultPosition, wxDefaultSize);
  add(device_info_view_);
  device_content_view_ = new DeviceContentView(ImageUtil::GetBitmapResourceP(kBackground), this,
                                               wxID_ANY, wxDefaultPosition, wxDefaultSize);
  add(device_content_view_);

  WindowRegistry& app = GetWindowRegistry();
  app.no_device_view_ = no_device_view_;
  app.device_info_view_ = device_info_view_;
  app.device_content_view_ = device_content_view_;
}

RightPane::~RightPane() { delete background_; }

void RightPane::ZLShowView(int view) {
  device_content_view_->Hide();
  device_info_view_->Hide();
  no_device_view_->Hide();
  if (view == 0) {
    no_device_view_->Show();
  } else if (view == 1) {
    device_info_view_->Show();
  } else if (view == 2) {
    device_content_view_->Show();
  } else if (view >= 3 && view <= 7) {
    device_content_view_->Show();
    device_content_view_->ZLShowView(view - 3);
  } else {
    return;
  }
  Layout();
}

bool RightPane::ZLIsShown(int view) const {
  switch (view) {
    case 0:
      return no_device_view_->IsShown();
    case 1:
      return device_info_view_->IsShown();
    case 2:
      return device_content_view_->IsShown();
    default:
      return view >= 3 && view <= 7 && device_content_view_->IsShown() &&
             device_content_view_->ZLIsShown(view - 3);
  }
}
