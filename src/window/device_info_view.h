// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_WINDOW_DEVICE_INFO_VIEW_H
#define GLIDEPATH_WINDOW_DEVICE_INFO_VIEW_H

#include <wx/custombgwin.h>
#include <wx/panel.h>

class wxGridBagSizer;
class wxStaticBitmap;
class wxStaticText;
class ZLHistogramCtrl;

/// The device summary: picture, name, type, capacity, version, serial number
/// and a capacity bar split into audio, video, photo, others and free space.
class DeviceInfoView : public wxCustomBackgroundWindow<wxPanel> {
 public:
  DeviceInfoView(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                 const wxSize& size);
  ~DeviceInfoView() override;

  void SetupString();
  void ChangeLanguage();
  void LayoutDeviceParameterPart(wxGridBagSizer* sizer);
  void LayoutHistogramCapacityPart(wxGridBagSizer* sizer);

  /// 0 iPad, 1 iPhone, 2 iPod, 3 anything else, from the "Type" text.
  static int GetDeviceType(void* info);
  /// Fills the summary from a device-information dictionary; null changes nothing.
  void UpdateDeviceInfo(void* info);

 private:
  /// Names the capacity bar for screen readers by its legend.
  void NameHistogram();
  static constexpr int kUsageCount = 5;  // audio, video, photo, others, available

  wxBitmap* background_ = nullptr;
  wxStaticBitmap* device_picture_ = nullptr;
  wxStaticText* name_text_ = nullptr;
  wxStaticText* type_text_ = nullptr;
  wxStaticText* type_caption_ = nullptr;
  wxStaticText* capacity_text_ = nullptr;
  wxStaticText* capacity_caption_ = nullptr;
  wxStaticText* version_text_ = nullptr;
  wxStaticText* version_caption_ = nullptr;
  wxStaticText* serial_text_ = nullptr;
  wxStaticText* serial_caption_ = nullptr;
  wxStaticText* usage_text_[kUsageCount] = {};
  wxStaticText* usage_caption_[kUsageCount] = {};
  wxStaticBitmap* usage_swatch_[kUsageCount] = {};
  wxStaticText* total_capacity_text_ = nullptr;
  ZLHistogramCtrl* histogram_ = nullptr;
};

#endif
