// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/client.h"

#include <algorithm>

#include "app/transfer_app.h"
#include "window/image_util.h"
#include "window/left_pane.h"
#include "window/right_pane.h"

wxBEGIN_EVENT_TABLE(Client, wxSplitterWindow)
wxEND_EVENT_TABLE()

Client::Client(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxSplitterWindow(parent, id, pos, size, wxSP_3D, "splitter") {
  auto* left = new LeftPane(ImageUtil::GetBitmapResourceP("image/client/client_bg.png"), this,
                            wxID_ANY, wxDefaultPosition, wxDefaultSize);
  auto* right = new RightPane(ImageUtil::GetBitmapResourceP("image/client/client_bg.png"), this,
                              wxID_ANY, wxDefaultPosition, wxDefaultSize);
  // 200 pixels, or what the device selector and the refresh button need
  // side by side where the button's label is longer.
  SplitVertically(left, right, std::max(200, left->GetBestSize().x));
  SetSashGravity(0.2);
  SetMinimumPaneSize(1);
  SetMinSize(wxSize(800, 450));
  wxGetApp().left_pane_ = left;
  wxGetApp().right_pane_ = right;
}
