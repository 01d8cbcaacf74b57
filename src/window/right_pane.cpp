// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/right_pane.h"

#include <wx/sizer.h>

#include "core/category.h"
#include "window/device_content_view.h"
#include "window/device_info_view.h"
#include "window/image_util.h"
#include "window/left_pane.h"
#include "window/no_device_view.h"
#include "window/window_registry.h"

// Stacks the three content views in one vertical sizer and switches between them by hiding them
// all and then showing one. The constructor creates the views hidden and publishes their pointers
// in the window registry, where the tool bar finds the content view. Numbers from
// kRightPanePublicList up stand for a sub-view of the content view, so both showing and asking
// subtract that base before handing the number on.
wxBEGIN_EVENT_TABLE(RightPane, wxPanel)
wxEND_EVENT_TABLE()

namespace {

// The upper bound is excluded, so `view - kRightPanePublicList` runs from 0 to kContentViewCount -
// 1.
bool IsContentSubView(int view) {
  return view >= kRightPanePublicList && view < kRightPanePublicList + kContentViewCount;
}

}  // namespace

RightPane::RightPane(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                     const wxSize& size)
    : background_(background) {
  Create(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE);
  if (background_ != nullptr) SetBackgroundBitmap(*background_);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  SetSizer(sizer);

  // Each view gets proportion 1. A sizer gives hidden windows no room, so the one that is shown
  // fills the pane.
  auto add = [sizer](wxWindow* view) {
    sizer->Add(view, 1, wxEXPAND | wxRIGHT, 2);
    view->Hide();
  };
  const char* kBackground = "image/client/client_bg.png";
  no_device_view_ = new NoDeviceView(ImageUtil::GetBitmapResourceP(kBackground), this, wxID_ANY,
                                     wxDefaultPosition, wxDefaultSize);
  add(no_device_view_);
  device_info_view_ = new DeviceInfoView(ImageUtil::GetBitmapResourceP(kBackground), this, wxID_ANY,
                                         wxDefaultPosition, wxDefaultSize);
  add(device_info_view_);
  device_content_view_ = new DeviceContentView(ImageUtil::GetBitmapResourceP(kBackground), this,
                                               wxID_ANY, wxDefaultPosition, wxDefaultSize);
  add(device_content_view_);

  WindowRegistry& app = GetWindowRegistry();
  app.no_device_view_ = no_device_view_;
  app.device_info_view_ = device_info_view_;
  app.device_content_view_ = device_content_view_;
}

// The pane owns the bitmap given to the constructor, so it must come from `new` and be freed
// nowhere else; null is allowed.
RightPane::~RightPane() { delete background_; }

void RightPane::ZLShowView(int view) {
  device_content_view_->Hide();
  device_info_view_->Hide();
  no_device_view_->Hide();
  if (view == kRightPaneGettingStarted) {
    no_device_view_->Show();
  } else if (view == kRightPaneDeviceSummary) {
    device_info_view_->Show();
  } else if (view == kRightPaneContent) {
    device_content_view_->Show();
  } else if (IsContentSubView(view)) {
    device_content_view_->Show();
    // Unlike kRightPaneContent, which leaves the sub-view as it was, a number in this range also
    // picks one.
    device_content_view_->ZLShowView(view - kRightPanePublicList);
  } else {
    // All three views stay hidden here, and both the layout and the loader update are skipped.
    return;
  }
  Layout();
  // Called after the switch, so that whatever it asks about visible views gets the new state.
  if (LeftPane* left = GetWindowRegistry().left_pane_) left->UpdatePictureLoaderPause();
}

bool RightPane::ZLIsShown(int view) const {
  switch (view) {
    case kRightPaneGettingStarted:
      return no_device_view_->IsShown();
    case kRightPaneDeviceSummary:
      return device_info_view_->IsShown();
    case kRightPaneContent:
      return device_content_view_->IsShown();
    default:
      // A sub-view counts as shown only while the content view around it is shown too.
      return IsContentSubView(view) && device_content_view_->IsShown() &&
             device_content_view_->ZLIsShown(view - kRightPanePublicList);
  }
}
