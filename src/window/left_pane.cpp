#include "window/left_pane.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

#include "app/transfer_app.h"

enum { kDeviceComboBoxId = 201, kRefreshButtonId = 202, kNavigationTreeId = 203 };

wxBEGIN_EVENT_TABLE(LeftPane, wxPanel)
wxEND_EVENT_TABLE()

LeftPane::LeftPane(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                   const wxSize& size)
    : background_(background) {
  Create(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE);
  if (background_ != nullptr) SetBackgroundBitmap(*background_);

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(row, 0, wxEXPAND | wxTOP | wxBOTTOM, 10);
  device_combo_box_ =
      new wxComboBox(this, kDeviceComboBoxId, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                     nullptr, wxCB_SORT | wxCB_READONLY, wxDefaultValidator, "comboBox");
  row->Add(device_combo_box_, 1, wxEXPAND | wxLEFT, 2);
  refresh_button_ = new wxButton(this, kRefreshButtonId, wxEmptyString, wxDefaultPosition,
                                 wxDefaultSize, 0, wxDefaultValidator, "button");
  row->Add(refresh_button_, 0, wxEXPAND | wxLEFT, 5);
  navigation_tree_ =
      new wxTreeCtrl(this, kNavigationTreeId, wxDefaultPosition, wxDefaultSize,
                     wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT, wxDefaultValidator, "treeCtrl");
  sizer->Add(navigation_tree_, 1, wxEXPAND | wxLEFT, 2);
  sizer->AddSpacer(5);
  SetSizer(sizer);

  TransferApp& app = wxGetApp();
  app.device_combo_box_ = device_combo_box_;
  app.refresh_button_ = refresh_button_;
  app.navigation_tree_ = navigation_tree_;
  SetupString();
}

LeftPane::~LeftPane() { delete background_; }

void LeftPane::SetupString() { refresh_button_->SetLabel(_("Refresh")); }

void LeftPane::ChangeLanguage() {
  SetupString();
  Refresh(false);
}

void LeftPane::ZLDetectDevice() {}
