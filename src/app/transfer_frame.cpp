// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/transfer_frame.h"

#include <gdk/gdk.h>

#include <algorithm>

#include <wx/display.h>
#include <wx/gbsizer.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/srchctrl.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "app/client.h"
#include "app/transfer_app.h"
#include "core/domain/domain_face.h"
#include "core/domain/domain_language.h"
#include "core/domain/domain_option.h"
#include "core/events.h"
#include "core/util/app_util.h"
#include "core/util/zl_app_path.h"
#include "window/base/zl_border.h"
#include "window/base/zl_title_bar.h"
#include "window/device_content_view.h"
#include "window/device_info_view.h"
#include "window/image_util.h"
#include "window/left_pane.h"
#include "window/no_device_view.h"
#include "window/status_bar.h"
#include "window/tool_bar.h"

wxBEGIN_EVENT_TABLE(TransferFrame, ZLResizableFrameBase)
  EVT_COMMAND(wxID_ANY, wxEVT_CHECK_FOR_UPDATE, TransferFrame::OnCheckForUpdate)
  EVT_CLOSE(TransferFrame::OnClose)
  EVT_COMMAND(wxID_ANY, wxEVT_SELECT_LANGUAGE, TransferFrame::OnLanguage)
  EVT_CHAR_HOOK(TransferFrame::OnCharHook)
wxEND_EVENT_TABLE()

namespace {

struct BorderCell {
  int row;
  int column;
  int side;
  wxSize size;
  const char* background;
};

// The strips beside the caption bar, tool bar and status bar take their heights.
const BorderCell kBorders[] = {
    {0, 0, 0, wxSize(5, 5), "image/border/top_border_bg.png"},
    {0, 1, 1, wxSize(-1, 5), "image/border/top_border_bg.png"},
    {0, 2, 2, wxSize(5, 5), "image/border/top_border_bg.png"},
    {1, 0, 3, wxSize(5, 20), "image/border/title_border_bg.png"},
    {1, 2, 4, wxSize(5, 20), "image/border/title_border_bg.png"},
    {2, 0, 3, wxSize(5, 42), "image/border/tool_border_bg.png"},
    {2, 2, 4, wxSize(5, 42), "image/border/tool_border_bg.png"},
    {3, 0, 3, wxDefaultSize, "image/border/border_bg.png"},
    {3, 2, 4, wxDefaultSize, "image/border/border_bg.png"},
    {4, 0, 3, wxSize(5, 30), "image/border/border_bg.png"},
    {4, 2, 4, wxSize(5, 30), "image/border/border_bg.png"},
    {5, 0, 5, wxSize(5, 5), "image/border/border_bg.png"},
    {5, 1, 6, wxSize(-1, 5), "image/border/border_bg.png"},
    {5, 2, 7, wxSize(5, 5), "image/border/border_bg.png"},
};

const wxSize kOpeningSize(1100, 720);

void AddCell(wxGridBagSizer* sizer, wxWindow* window, int row, int column) {
  sizer->Add(window, wxGBPosition(row, column), wxGBSpan(1, 1), wxEXPAND, 0);
}

}  // namespace

TransferFrame::TransferFrame(wxWindow* parent, wxWindowID id, const wxString& title,
                             const wxPoint& pos, const wxSize& size)
    : program_end_(this) {
  if (Create(parent, id, title, pos, size, wxBORDER_NONE | wxFRAME_SHAPED, "frame")) {
    ZLSetRoundRectShape(false, 8.0);
  }

  int language = DomainLanguage::kEnglish;
  if (!DomainLanguage::ReadLanguageFile(&language)) {
    language = DomainLanguage::kEnglish;
    StoreLanguage(language);
  }
  SelectLanguage(language);
  SetAppIcon();

  auto* sizer = new wxGridBagSizer(0, 0);
  SetSizer(sizer);
  CreateBorder(sizer);

  TransferApp& app = wxGetApp();
  // The icon and the buttons are drawn for the screen's scale; the strip
  // behind them is a gradient that any scale draws smoothly.
  auto caption = [](const char* name) {
    return ImageUtil::GetScaledBitmapP(wxString("image/title/") + name);
  };
  auto* title_bar = new ZLTitleBar(
      ZLTitleBar::kShowIcon | ZLTitleBar::kCentreVertically,
      ImageUtil::GetBitmapResourceP("image/title/title_bg.png"), caption("icon.png"),
      caption("minimize_normal.png"), caption("minimize_hover.png"),
      caption("minimize_pressed.png"), caption("maximize_normal.png"),
      caption("maximize_hover.png"), caption("maximize_pressed.png"), caption("restore_normal.png"),
      caption("restore_hover.png"), caption("restore_pressed.png"), caption("close_normal.png"),
      caption("close_hover.png"), caption("close_pressed.png"), this, wxID_ANY, title,
      wxDefaultPosition, wxSize(-1, 20), wxPoint(5, 5), wxPoint(5, 5), 5, 0);
  title_bar->title_text()->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold());
  title_bar->title_text()->SetForegroundColour(
      DomainFace::GetColour("/face/title/textcolour", *wxWHITE));
  title_bar->title_text()->SetLabel(title);
  // The caption grows with a large interface font rather than cutting it.
  title_bar->SetMinSize(wxSize(-1, std::max(20, title_bar->title_text()->GetBestSize().y + 4)));
  title_bar->set_frame(this);
  title_bar->set_attached(true);
  app.title_bar_ = title_bar;
  AddCell(sizer, app.title_bar_, 1, 1);

  app.tool_bar_ = new ToolBar(language);
  app.tool_bar_->Create(ImageUtil::GetBitmapResourceP("image/tool/tool_bg.png"), this, wxID_ANY,
                        wxDefaultPosition, wxSize(-1, 42));
  app.tool_bar_->SetMinSize(
      wxSize(-1, std::max(42, app.tool_bar_->search_entry()->GetBestSize().y + 6)));
  AddCell(sizer, app.tool_bar_, 2, 1);

  auto* client = new Client(this, wxID_ANY, wxDefaultPosition, wxDefaultSize);
  AddCell(sizer, client, 3, 1);
  // Tab starts where the work starts: the device and its contents, then the
  // tool bar's Export, view buttons and search.
  client->MoveBeforeInTabOrder(app.tool_bar_);

  app.status_bar_ = new StatusBar(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 30));
  app.status_bar_->SetBackgroundBitmap(ImageUtil::GetBitmapResource("image/status/status_bg.png"));
  AddCell(sizer, app.status_bar_, 4, 1);

  sizer->AddGrowableCol(1);
  sizer->AddGrowableRow(3);
  sizer->Fit(this);
  sizer->SetSizeHints(this);
  // The fitted size is the smallest the window may be; it opens larger, as
  // far as the screen allows, so that the lists show their columns.
  // A larger interface font (GDK_DPI_SCALE) makes every view wider and
  // taller, the summary and the lists included: the opening size grows with it.
  const double resolution = gdk_screen_get_resolution(gdk_screen_get_default());
  const double font_scale = resolution > 96.0 ? resolution / 96.0 : 1.0;
  const wxSize opening(wxRound(kOpeningSize.x * font_scale), wxRound(kOpeningSize.y * font_scale));
  const wxRect screen = wxDisplay(this).GetClientArea();
  const wxSize fitted = GetSize();
  SetSize(std::max(fitted.x, std::min(opening.x, screen.width * 9 / 10)),
          std::max(fitted.y, std::min(opening.y, screen.height * 9 / 10)));
  Centre(wxBOTH);

  Bind(wxEVT_IDLE, &TransferFrame::OnIdle, this);
}

TransferFrame::~TransferFrame() { wxGetApp().ClearWindowRegistry(); }

void TransferFrame::CreateBorder(wxGridBagSizer* sizer) {
  for (const BorderCell& cell : kBorders) {
    auto* border = new ZLBorder(cell.side, this, cell.size);
    border->SetBackgroundBitmap(ImageUtil::GetBitmapResource(cell.background));
    border->set_attached(true);
    AddCell(sizer, border, cell.row, cell.column);
  }
}

void TransferFrame::SetAppIcon() {
  const wxBitmap bitmap = ImageUtil::GetBitmapResource("application/application.png");
  if (!bitmap.IsOk()) return;
  wxIcon icon;
  icon.CopyFromBitmap(bitmap);
  SetIcon(icon);
}

void TransferFrame::Refresh(bool, const wxRect*) {}

void TransferFrame::RefreshAll() {
  ZLResizableFrameBase::Refresh(false, nullptr);
  Update();
}

void TransferFrame::OnIdle(wxIdleEvent& event) {
  event.Skip();
  if (detection_started_ || !IsShown()) return;
  detection_started_ = true;
  Unbind(wxEVT_IDLE, &TransferFrame::OnIdle, this);
  if (LeftPane* left = wxGetApp().left_pane_) left->ZLDetectDevice();
}

void TransferFrame::OnClose(wxCloseEvent& event) {
  // Nothing goes at once: the window is destroyed once the workers ended.
  if (!event.CanVeto()) {
    program_end_.End();
    return;
  }
  event.Veto();
  program_end_.RequestClose();
}

void TransferFrame::OnCharHook(wxKeyEvent& event) {
  ToolBar* tool_bar = wxGetApp().tool_bar_;
  if (tool_bar != nullptr && tool_bar->ZLHandleShortcut(event)) return;
  event.Skip();
}

void TransferFrame::StoreLanguage(int code) { DomainLanguage::SetDefaultLanguage(code); }

void TransferFrame::SelectLanguage(int code) {
  locale_.reset();
  auto locale = std::make_unique<wxLocale>();
  {
    // Without a system locale for the language, Init reports failure yet
    // still installs the catalogues; the complaint is not the user's business.
    wxLogNull quiet;
    locale->Init(DomainLanguage::ToToolkitLanguage(code), wxLOCALE_LOAD_DEFAULT);
    locale->AddCatalogLookupPathPrefix(AppUtil::getInstallDirectory() + "/Language");
    locale->AddCatalog("language");
  }
  locale_ = std::move(locale);
}

void TransferFrame::OnLanguage(wxCommandEvent& event) {
  const int code = event.GetInt();
  StoreLanguage(code);
  SelectLanguage(code);
  TransferApp& app = wxGetApp();
  if (app.tool_bar_ != nullptr) app.tool_bar_->ChangeLanguage();
  if (app.left_pane_ != nullptr) app.left_pane_->ChangeLanguage();
  if (app.no_device_view_ != nullptr) app.no_device_view_->ChangeLanguage();
  if (app.title_bar_ != nullptr) {
    if (wxStaticText* title = app.title_bar_->title_text()) {
      title->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold());
      title->SetLabel(TransferApp::GetTitle());
    }
    app.title_bar_->SetupString();
    app.title_bar_->Refresh();
  }
  if (app.device_info_view_ != nullptr) app.device_info_view_->ChangeLanguage();
  if (app.device_content_view_ != nullptr) app.device_content_view_->ChangeLanguage();
}

void TransferFrame::OnCheckForUpdate(wxCommandEvent& event) {
  const wxString product = ZLAppPath::GetWholeProductAlias();
  const wxString remote = event.GetString();
  // The buttons carry the program's own translations: the toolkit's stock
  // labels follow the system locale, which may not be the chosen language.
  if (remote.empty()) {
    wxMessageDialog box(this, _("Update failed!Please check if the network is available."), product,
                        wxOK | wxICON_WARNING | wxCENTRE);
    box.SetOKLabel(_("OK"));
    box.ShowModal();
    return;
  }
  if (DomainOption::CompareVersion(GLIDEPATH_VERSION, remote) < 0) {
    const wxString question = wxString::Format(
        // TRANSLATORS: %s(%s) is the product name and the new version, as in
        // "Ardentix Glidepath(2.2.6)".
        _("A new version of %s(%s) is available. Click Yes to open download page."), product,
        remote);
    wxMessageDialog box(this, question, product, wxYES_NO | wxICON_QUESTION | wxCENTRE);
    box.SetYesNoLabels(_("Yes"), _("No"));
    if (box.ShowModal() != wxID_YES) return;
    const wxString page =
        DomainOption(ZLAppPath::GetUrlFilePath()).entry(DomainOption::kDownloadPage);
    if (!page.empty()) wxLaunchDefaultBrowser(page);
    return;
  }
  // TRANSLATORS: %s(%s) is the product name and the running version, as in
  // "Ardentix Glidepath(2.2.5)".
  const wxString latest = wxString::Format(_("This version of %s(%s) is the latest version."),
                                           product, GLIDEPATH_VERSION);
  wxMessageDialog box(this, latest, product, wxOK | wxICON_INFORMATION | wxCENTRE);
  box.SetOKLabel(_("OK"));
  box.ShowModal();
}
