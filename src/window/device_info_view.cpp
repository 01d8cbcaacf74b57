// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/device_info_view.h"

#include <plist/plist.h>
#include <wx/gbsizer.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "core/domain/domain_face.h"
#include "core/util/plist_util.h"
#include "core/util/zl_string_helper.h"
#include "window/base/accessible.h"
#include "window/base/zl_histogram_ctrl.h"
#include "window/image_util.h"

namespace {

// Builds and fills the device summary panel: a picture and text fields above a capacity bar with
// its legend. The constructor creates the controls with empty values, then SetupString puts in the
// translated captions. UpdateDeviceInfo later reads a plist dictionary and writes pictures, labels
// and bar ratios. The usages share one index k across the key table, the bar parts and the legend
// arrays, so their orders must agree. The picture table below is indexed by the result of
// GetDeviceType, with 3 as the fallback.
const char* const kDevicePictures[] = {
    "image/client/device-info/ipad.png", "image/client/device-info/iphone.png",
    "image/client/device-info/ipod.png", "image/client/device-info/unknow.png"};

// Key, bar segment and legend swatch of each kind of usage, in bar order.
struct Usage {
  const char* key;
  const char* segment;
  const char* swatch;
};
// The position is the contract: row k supplies bar part k and legend entry k, and SetupString
// lists its captions in the same order. A new row also needs a larger kUsageCount and a caption
// there.
const Usage kUsages[] = {
    {"Audio", "percentage_audio.png", "sample_audio.png"},
    {"Video", "percentage_video.png", "sample_video.png"},
    {"Photos", "percentage_photo.png", "sample_photo.png"},
    {"Others", "percentage_others.png", "sample_others.png"},
    {"Available", "percentage_available.png", "sample_available.png"},
};

// The prefix is made a wxString first because two plain C strings cannot be joined with +.
wxString DeviceInfoImage(const char* name) { return wxString("image/client/device-info/") + name; }

// Players in disk mode say their family ("iPod classic", "iPod nano" ...);
// a family of their own shape gets its own picture, every other iPod the
// common one.
wxString DevicePicture(void* info) {
  const int type = DeviceInfoView::GetDeviceType(info);
  // Only type 2 reads the dictionary here, and a null info yields type 3, so the lookup never sees
  // null.
  if (type == 2) {
    const wxString family = plist_util::String(static_cast<plist_t>(info), "Type");
    if (family.StartsWith("iPod nano")) return DeviceInfoImage("ipod_nano.png");
    for (const char* classic : {"iPod classic", "iPod video", "iPod photo", "iPod mini"}) {
      if (family.StartsWith(classic)) return DeviceInfoImage("ipod_classic.png");
    }
    // An exact match, unlike the prefixes above: a bare "iPod" gets the classic picture, while
    // "iPod touch" falls through to the common one.
    if (family == "iPod") return DeviceInfoImage("ipod_classic.png");
  }
  return kDevicePictures[type];
}

wxFont RomanFont(int points, wxFontStyle style, wxFontWeight weight) {
  return wxFont(points, wxFONTFAMILY_ROMAN, style, weight);
}

}  // namespace

// Takes ownership of background, which may be null; the destructor deletes it, so the caller must
// pass a heap bitmap and not free it.
DeviceInfoView::DeviceInfoView(wxBitmap* background, wxWindow* parent, wxWindowID id,
                               const wxPoint& pos, const wxSize& size)
    : background_(background) {
  Create(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE);
  if (background_ != nullptr) SetBackgroundBitmap(*background_);

  auto* sizer = new wxGridBagSizer(0, 0);
  auto* top = new wxGridSizer(1, 2, 0, 0);
  device_picture_ =
      new wxStaticBitmap(this, wxID_ANY, ImageUtil::GetBitmapBundle(kDevicePictures[3]));
  top->Add(device_picture_, 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT | wxRIGHT, 40);
  auto* parameters = new wxGridBagSizer(0, 0);
  LayoutDeviceParameterPart(parameters);
  top->Add(parameters, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 20);
  // The upper block spans rows 0 to 2 and the capacity block takes row 3. With all four rows
  // growable, the upper block receives three of the four shares of extra height.
  sizer->Add(top, wxGBPosition(0, 0), wxGBSpan(3, 2), wxEXPAND);

  auto* capacity = new wxGridBagSizer(0, 0);
  LayoutHistogramCapacityPart(capacity);
  sizer->Add(capacity, wxGBPosition(3, 0), wxGBSpan(1, 2), wxEXPAND);
  for (int column = 0; column < 2; ++column) sizer->AddGrowableCol(column);
  for (int row = 0; row < 4; ++row) sizer->AddGrowableRow(row);
  SetSizer(sizer);
  // Must follow both layout calls, because it writes to the captions, swatches and histogram they
  // create without checking for null.
  SetupString();
}

DeviceInfoView::~DeviceInfoView() { delete background_; }

void DeviceInfoView::LayoutDeviceParameterPart(wxGridBagSizer* sizer) {
  wxFont plain = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  plain.SetPointSize(12);
  const wxFont bold = plain.Bold();
  auto text = [this](const wxFont& font) {
    auto* label = new wxStaticText(this, wxID_ANY, wxEmptyString);
    label->SetFont(font);
    return label;
  };
  name_text_ = text(plain);
  sizer->Add(name_text_, wxGBPosition(0, 1), wxGBSpan(1, 1), wxEXPAND | wxALIGN_RIGHT);
  // The two arrays run in parallel: entry n of each lands on grid row n + 1, below the device
  // name, so a caption and its value must hold the same position.
  wxStaticText** captions[] = {&type_caption_, &capacity_caption_, &version_caption_,
                               &serial_caption_};
  wxStaticText** values[] = {&type_text_, &capacity_text_, &version_text_, &serial_text_};
  for (int row = 0; row < 4; ++row) {
    *captions[row] = text(bold);
    sizer->Add(*captions[row], wxGBPosition(row + 1, 0), wxGBSpan(1, 1), wxEXPAND | wxALIGN_RIGHT);
    *values[row] = text(plain);
    sizer->Add(*values[row], wxGBPosition(row + 1, 1), wxGBSpan(1, 1), wxEXPAND);
  }
}

void DeviceInfoView::LayoutHistogramCapacityPart(wxGridBagSizer* sizer) {
  // Spacers at columns 0 and 14, each two columns wide, form the side margins around columns 2 to
  // 13.
  sizer->Add(2, 2, wxGBPosition(0, 0), wxGBSpan(2, 2));
  sizer->Add(2, 2, wxGBPosition(0, 14), wxGBSpan(2, 2));

  histogram_ =
      new ZLHistogramCtrl(nullptr, this, wxID_ANY, wxDefaultPosition, wxSize(-1, 28), 3.25);
  // Adds one part per usage at ratio 0, so the bar starts empty and UpdateDeviceInfo can address
  // the parts by index.
  for (const Usage& usage : kUsages) {
    histogram_->ZLAppendHistogramPart(ImageUtil::GetBitmapResourceP(DeviceInfoImage(usage.segment)),
                                      0.0);
  }
  sizer->Add(histogram_, wxGBPosition(0, 2), wxGBSpan(1, 10), wxEXPAND);
  // The bar and its legend take the width; the margins keep theirs.
  for (int column = 2; column < 12; ++column) sizer->AddGrowableCol(column);

  total_capacity_text_ = new wxStaticText(this, wxID_ANY, wxEmptyString);
  total_capacity_text_->SetFont(RomanFont(16, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_BOLD));
  // Red, dark enough to read on the light page.
  total_capacity_text_->SetForegroundColour(
      DomainFace::GetColour("/face/device-info/capacity-colour", wxColour(176, 36, 36)));
  sizer->Add(total_capacity_text_, wxGBPosition(0, 12), wxGBSpan(1, 2), wxALIGN_CENTER);

  for (int k = 0; k < kUsageCount; ++k) {
    auto* entry = new wxBoxSizer(wxHORIZONTAL);
    usage_swatch_[k] = new wxStaticBitmap(
        this, wxID_ANY, ImageUtil::GetBitmapBundle(DeviceInfoImage(kUsages[k].swatch)));
    entry->Add(usage_swatch_[k], 0, wxRIGHT, 5);
    auto* texts = new wxBoxSizer(wxVERTICAL);
    usage_caption_[k] = new wxStaticText(this, wxID_ANY, wxEmptyString);
    usage_caption_[k]->SetFont(RomanFont(12, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    texts->Add(usage_caption_[k]);
    usage_text_[k] = new wxStaticText(this, wxID_ANY, wxEmptyString);
    usage_text_[k]->SetFont(RomanFont(11, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_NORMAL));
    texts->Add(usage_text_[k]);
    entry->Add(texts);
    // Each entry spans two columns from 2 + 2k: k = 0 takes columns 2 and 3, k = 4 takes 10 and
    // 11. Together the five match the ten columns of the bar above.
    sizer->Add(entry, wxGBPosition(1, 2 + 2 * k), wxGBSpan(1, 2), wxALIGN_CENTER);
  }
}

void DeviceInfoView::SetupString() {
  type_caption_->SetLabel(_("Type: "));
  capacity_caption_->SetLabel(_("Capacity: "));
  version_caption_->SetLabel(_("Version: "));
  serial_caption_->SetLabel(_("Serial number: "));
  const wxString usage[kUsageCount] = {_("Audio"), _("Video"), _("Photo"), _("Others"),
                                       _("Available")};
  for (int k = 0; k < kUsageCount; ++k) {
    usage_caption_[k]->SetLabel(usage[k]);
    ZLSetAccessible(usage_swatch_[k], usage[k], AccessibleRole::kImage);
  }
  // The accessible name is composed from the captions, so it is rebuilt after they change. The
  // sizes come from the existing labels, so a language change needs no device dictionary.
  NameHistogram();
  Layout();
}

void DeviceInfoView::ChangeLanguage() {
  SetupString();
  Refresh(true);
}

int DeviceInfoView::GetDeviceType(void* info) {
  // A null info gives an empty text, which matches no family and ends as 3. The tests are
  // case-sensitive and match anywhere in the text.
  const wxString type =
      info != nullptr ? plist_util::String(static_cast<plist_t>(info), "Type") : wxString();
  if (type.Contains("iPad")) return 0;
  if (type.Contains("iPhone")) return 1;
  if (type.Contains("iPod")) return 2;
  return 3;
}

void DeviceInfoView::UpdateDeviceInfo(void* info) {
  // Returning early leaves the previous device's values on display.
  if (info == nullptr) return;
  auto* dict = static_cast<plist_t>(info);
  device_picture_->SetBitmap(ImageUtil::GetBitmapBundle(DevicePicture(info)));
  ZLSetAccessible(device_picture_, plist_util::String(dict, "Type"), AccessibleRole::kImage);
  name_text_->SetLabel(plist_util::String(dict, "DeviceName"));
  type_text_->SetLabel(plist_util::String(dict, "Type"));
  const uint64_t capacity = plist_util::Unsigned(dict, "Catacity");
  capacity_text_->SetLabel(ZLStringHelper::GetCapacityFromBytes(capacity));
  total_capacity_text_->SetLabel(ZLStringHelper::GetCapacityFromBytes(capacity));
  version_text_->SetLabel(plist_util::String(dict, "Version"));
  serial_text_->SetLabel(plist_util::String(dict, "SerialNumber"));
  for (int k = 0; k < kUsageCount; ++k) {
    const uint64_t bytes = plist_util::Unsigned(dict, kUsages[k].key);
    usage_text_[k]->SetLabel(ZLStringHelper::GetCapacityFromBytes(bytes));
    // A device that reports no capacity draws an empty bar rather than dividing by zero.
    histogram_->parts()[k].ratio =
        capacity > 0 ? static_cast<double>(bytes) / static_cast<double>(capacity) : 0.0;
  }
  histogram_->Refresh(true);
  // Refresh only marks the bar for repainting; Update paints it at once instead of waiting for the
  // event loop.
  histogram_->Update();
  // Has to come after the loop, since it reads the size labels just written there.
  NameHistogram();
  Layout();
}

void DeviceInfoView::NameHistogram() {
  // The bar read out as its legend: each use of the space with its size.
  wxString name;
  for (int k = 0; k < kUsageCount; ++k) {
    // The separator goes before every entry but the first, so labels "Audio", "1 GB", "Video", "2
    // GB" begin the name as "Audio 1 GB, Video 2 GB".
    if (!name.empty()) name += ", ";
    name += usage_caption_[k]->GetLabel() + " " + usage_text_[k]->GetLabel();
  }
  ZLSetAccessible(histogram_, name, AccessibleRole::kImage);
}
