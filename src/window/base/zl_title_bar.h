// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_WINDOW_BASE_ZL_TITLE_BAR_H
#define GLIDEPATH_WINDOW_BASE_ZL_TITLE_BAR_H

#include <memory>

#include <wx/bitmap.h>
#include <wx/custombgwin.h>
#include <wx/panel.h>

class wxStaticBitmap;
class wxStaticText;
class ZLButton;
class ZLResizableFrameBase;

/// The skinned caption bar of a ZLResizableFrameBase: icon, title, minimize,
/// maximize/restore and close buttons; dragging the bar or its title moves
/// the frame. It acts on the frame only once the frame is attached.
class ZLTitleBar : public wxCustomBackgroundWindow<wxPanel> {
 public:
  enum Style { kShowIcon = 1 << 0, kCentreVertically = 1 << 1 };
  enum ButtonId { kCloseId = 10001, kMaximizeId = 10002, kRestoreId = 10003, kMinimizeId = 10004 };

  /// Takes ownership of every bitmap; any of them may be null.
  ZLTitleBar(int style, wxBitmap* background, wxBitmap* icon, wxBitmap* minimize_normal,
             wxBitmap* minimize_hover, wxBitmap* minimize_pressed, wxBitmap* maximize_normal,
             wxBitmap* maximize_hover, wxBitmap* maximize_pressed, wxBitmap* restore_normal,
             wxBitmap* restore_hover, wxBitmap* restore_pressed, wxBitmap* close_normal,
             wxBitmap* close_hover, wxBitmap* close_pressed, wxWindow* parent, wxWindowID id,
             const wxString& title, const wxPoint& pos, const wxSize& size,
             const wxPoint& left_margin, const wxPoint& right_margin, int icon_gap, int button_gap);
  ~ZLTitleBar() override;

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

  /// Places icon, title and buttons for the bar's current size.
  void ZLLayoutControl();
  /// Names the caption buttons for screen readers in the interface language.
  void SetupString();

  wxStaticText* title_text() const { return title_text_; }
  ZLButton* minimize_button() const { return minimize_button_; }
  ZLButton* maximize_button() const { return maximize_button_; }
  ZLButton* restore_button() const { return restore_button_; }
  ZLButton* close_button() const { return close_button_; }

  ZLResizableFrameBase* frame() const { return frame_; }
  void set_frame(ZLResizableFrameBase* frame) { frame_ = frame; }
  bool attached() const { return attached_; }
  void set_attached(bool attached) { attached_ = attached; }

 protected:
  wxSize DoGetBestSize() const override;

 private:
  bool Acting() const { return frame_ != nullptr && attached_; }
  wxPoint ScreenPointOf(const wxMouseEvent& event) const;
  void OnSize(wxSizeEvent& event);
  void OnTitleSize(wxSizeEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnCloseBoxClicked(wxCommandEvent& event);
  void OnMaximizeBoxClicked(wxCommandEvent& event);
  void OnMinimizeBoxClicked(wxCommandEvent& event);

  wxString title_;
  wxPoint left_margin_;
  wxPoint right_margin_;
  ZLResizableFrameBase* frame_ = nullptr;
  bool attached_ = false;
  std::unique_ptr<wxBitmap> background_;
  std::unique_ptr<wxBitmap> icon_;
  // Normal, hover and pressed looks of minimize, maximize, restore and close.
  std::unique_ptr<wxBitmap> looks_[4][3];
  int style_;
  int icon_gap_;
  int button_gap_;
  wxStaticBitmap* icon_control_ = nullptr;
  wxStaticText* title_text_ = nullptr;
  ZLButton* minimize_button_ = nullptr;
  ZLButton* maximize_button_ = nullptr;
  ZLButton* restore_button_ = nullptr;
  ZLButton* close_button_ = nullptr;
  wxPoint drag_offset_;
  bool laying_out_ = false;

  wxDECLARE_EVENT_TABLE();
};

#endif
