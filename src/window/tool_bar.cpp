#include "window/tool_bar.h"

ToolBar::~ToolBar() { delete background_; }

bool ToolBar::Create(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                     const wxSize& size) {
  if (!wxCustomBackgroundWindow<wxPanel>::Create(parent, id, pos, size,
                                                 wxTAB_TRAVERSAL | wxBORDER_NONE, "panel")) {
    return false;
  }
  background_ = background;
  if (background_ != nullptr) SetBackgroundBitmap(*background_);
  return true;
}
