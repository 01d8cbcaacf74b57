// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/export_commands.h"

#include <glidepath/ipod_reader.h>
#include <wx/button.h>
#include <wx/control.h>
#include <wx/dataview.h>
#include <wx/dcclient.h>
#include <wx/dirdlg.h>
#include <wx/filefn.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>

#include <utility>

#include "core/app_data.h"
#include "core/category.h"
#include "core/domain/option_data.h"
#include "core/events.h"
#include "core/export/export_memory.h"
#include "core/export/export_reader.h"
#include "core/export/list_selection.h"
#include "core/pictures/camera_roll_rules.h"
#include "window/device_content_view.h"
#include "window/export_report_dialog.h"
#include "window/file_exist_dialog.h"
#include "window/left_pane.h"
#include "window/media_list_model.h"
#include "window/picture_grid_view.h"
#include "window/right_pane.h"
#include "window/tool_bar.h"
#include "window/window_registry.h"

namespace {

constexpr int kProgressMaximum = 10000;
constexpr int kProgressWidth = 500;
// Widest the progress line may be: a long title is shortened in its middle
// rather than widening the dialog.
constexpr int kProgressLineWidth = 440;

const DeviceContext* CurrentDevice() {
  const DeviceContextList& devices = AppData::current_device_list_;
  if (devices.current_index < 0 || devices.current_index >= devices.count) return nullptr;
  const DeviceContext& device = devices.items[devices.current_index];
  return device.connected ? &device : nullptr;
}

void ReadCatalogue(ExportItemList& items, int32_t type, plist_t catalogue) {
  if (catalogue == nullptr) return;
  switch (type) {
    case kCategoryBooks:
      export_reader::GetBookExportList(items, catalogue);
      break;
    case kCategoryOneBookCollection:
      export_reader::GetSubBookExportList(items, catalogue);
      break;
    case kCategoryPlaylists:
      export_reader::GetPlaylistExportList(items, catalogue);
      break;
    case kCategoryOnePlaylist:
      export_reader::GetSubPlaylistExportList(items, catalogue);
      break;
    case kCategoryVoiceMemos:
      // Named as the list shows them, so both roads give a memo one name.
      export_reader::GetVoiceMemoExportList(items, catalogue);
      break;
    case kCategoryCameraRoll:
    case kCategoryPhotos:
      export_reader::GetPictureExportList(items, catalogue);
      break;
    default:
      export_reader::GetExportList(items, catalogue);
      break;
  }
}

/// Reads a request's items from `catalogue`; collections and playlists
/// also bring the names of all of them, for same-named ones' folders.
void ReadRequest(ExportCatalogInfo& request, plist_t catalogue) {
  ReadCatalogue(request.items, request.type, catalogue);
  if (IsGroupedExport(request.type)) request.groups = export_reader::GroupNames(catalogue);
}

/// The hidden and recently deleted pictures a whole catalogue leaves out.
void LeaveOut(ExportCatalogInfo* request, plist_t catalogue) {
  const camera_roll::LeftOut left_out = camera_roll::LeftOutOf(catalogue);
  request->left_out_hidden = left_out.hidden;
  request->left_out_trashed = left_out.trashed;
}

/// A whole category of the current device.
ExportCatalogInfo WholeCategory(int32_t type) {
  ExportCatalogInfo request;
  request.type = type;
  const Category* category = FindCategory(type);
  const DeviceContext* device = CurrentDevice();
  if (category != nullptr && device != nullptr) {
    ReadRequest(request, device->*category->catalogue);
    if (type == kCategoryCameraRoll) LeaveOut(&request, device->*category->catalogue);
  }
  return request;
}

/// One album of the camera roll, into a folder named after it.
ExportCatalogInfo Album(plist_t album) {
  ExportCatalogInfo request;
  request.type = kCategoryCameraRoll;
  ReadCatalogue(request.items, kCategoryCameraRoll, album);
  const wxString name = LeftPane::AlbumName(album);
  for (ExportItemInfo& item : request.items) item.catalog = name;
  LeaveOut(&request, album);
  return request;
}

/// Rows carry what the list shows; patterns and dates need the catalogue.
ExportCatalogInfo WithCatalogFields(ExportCatalogInfo request) {
  const Category* category = FindCategory(request.type);
  const DeviceContext* device = CurrentDevice();
  if (category != nullptr && device != nullptr) {
    plist_t catalogue = device->*category->catalogue;
    export_reader::AddCatalogFields(request.items, catalogue);
    if (IsGroupedExport(request.type)) request.groups = export_reader::GroupNames(catalogue);
  }
  return request;
}

/// A picture list or its thumbnails, whichever is shown.
ExportCatalogInfo Pictures(int32_t type, wxDataViewCtrl* list, PictureGridView* icons,
                           bool icons_shown, ExportScope scope) {
  const auto rows = scope == ExportScope::kTicked ? export_selection::Rows::kTicked
                                                  : export_selection::Rows::kTickedElseShown;
  ExportCatalogInfo request;
  request.type = type;
  if (icons_shown) {
    ExportCommands::AppendIcons(request.items, icons, scope);
  } else if (const browse::MediaList* shown = ExportCommands::ShownList(list)) {
    export_selection::AppendRows(request.items, *shown, rows);
  }
  // The pictures of an album go into the album's folder.
  const LeftPane* pane = GetWindowRegistry().left_pane_;
  if (type == kCategoryCameraRoll && pane != nullptr && pane->shown_album() != nullptr) {
    const wxString name = LeftPane::AlbumName(pane->shown_album());
    for (ExportItemInfo& item : request.items) item.catalog = name;
  }
  return WithCatalogFields(std::move(request));
}

bool AskYesNo(const wxString& text) {
  wxMessageDialog box(GetWindowRegistry().main_window(), text, wxEmptyString,
                      wxYES_NO | wxICON_QUESTION | wxCENTRE);
  box.SetYesNoLabels(_("Yes"), _("No"));
  return box.ShowModal() == wxID_YES;
}

std::string DeviceKey(const DeviceContext& device) {
  return ExportDeviceKey(device.type.utf8_string(), device.id.utf8_string(), device.info);
}

void Tell(const wxString& text) {
  wxMessageDialog box(GetWindowRegistry().main_window(), text, wxEmptyString,
                      wxOK | wxICON_WARNING | wxCENTRE);
  box.SetOKLabel(_("OK"));
  box.ShowModal();
}

}  // namespace

ExportCommands::ExportCommands(wxEvtHandler* window)
    : window_(window), report_target_(window), attachment_(std::make_shared<Handshake>(), window) {}

ExportCommands::~ExportCommands() {
  // A worker of this window must not go on copying for nobody: it stops as
  // on Cancel (and workers_, going first, waits for its end).
  if (running_) attachment_.handshake()->NewGeneration();
}

const browse::MediaList* ExportCommands::ShownList(wxDataViewCtrl* view) {
  const MediaListModel* model = MediaListModel::Of(view);
  return model != nullptr ? &model->list() : nullptr;
}

void ExportCommands::AppendIcons(ExportItemList& items, PictureGridView* view, ExportScope scope) {
  if (view == nullptr) return;
  const pictures::PictureItems& icons = view->items();
  const bool every = scope == ExportScope::kTickedElseShown && icons.selected_count() == 0;
  for (size_t i = 0; i < icons.size(); ++i) {
    if (!every && !icons.selected(i)) continue;
    const PictureIconViewData data = icons.Data(i);
    ExportItemInfo item;
    item.path = data.path;
    item.title = data.name;
    items.push_back(std::move(item));
  }
}

ExportCatalogInfo ExportCommands::FromShownView(ExportScope scope) {
  WindowRegistry& app = GetWindowRegistry();
  if (app.right_pane_ == nullptr || !app.right_pane_->ZLIsShown(kRightPaneContent)) {
    // The summary or the welcome page is shown: the button takes all Music.
    if (scope == ExportScope::kTicked) return {};
    return WholeCategory(kCategoryMusic);
  }
  DeviceContentView* content = app.device_content_view_;
  if (content == nullptr) return {};
  if (content->ZLIsShown(kContentPublicView)) {
    const browse::MediaList* shown = ShownList(app.public_list_view_);
    if (shown == nullptr) return {};
    return WithCatalogFields(export_selection::FromList(
        *shown, scope == ExportScope::kTicked ? export_selection::Rows::kTicked
                                              : export_selection::Rows::kTickedElseShown));
  }
  const bool camera_roll_icons = content->ZLIsShown(kContentCameraRollIcons);
  if (camera_roll_icons || content->ZLIsShown(kContentCameraRollList)) {
    return Pictures(kCategoryCameraRoll, app.camera_roll_list_view_, app.camera_roll_icon_view_,
                    camera_roll_icons, scope);
  }
  const bool photo_icons = content->ZLIsShown(kContentPhotoIcons);
  if (photo_icons || content->ZLIsShown(kContentPhotoList)) {
    return Pictures(kCategoryPhotos, app.photo_list_view_, app.photo_icon_view_, photo_icons,
                    scope);
  }
  return {};
}

ExportCatalogInfo ExportCommands::FromCatalogCommand(int id, plist_t popup) {
  const int32_t type = id - kExportCatalogFirstId + kCategoryMusic;
  if (ExportCatalogId(type) != id) return {};
  if (type == kCategoryCameraRoll && popup != nullptr) return Album(popup);
  if (!IsGroupCode(type)) return WholeCategory(type);
  ExportCatalogInfo request;
  request.type = type;
  if (popup != nullptr) ReadRequest(request, popup);
  return request;
}

void ExportCommands::Start(ExportCatalogInfo request) {
  if (request.items.empty() || running_) return;
  WindowRegistry& app = GetWindowRegistry();
  wxWindow* frame = app.main_window();
  const Category* category = FindCategory(request.type);
  wxString folder = category != nullptr ? OptionData::data_.*category->folder : wxString();
  if (OptionData::data_.select_folder) {
    wxDirDialog chooser(frame, _("Select export folder"), folder, 0);
    chooser.Centre(wxBOTH);
    if (chooser.ShowModal() != wxID_OK) return;
    // For this export only; the stored folder stays.
    folder = chooser.GetPath();
  }
  // No folder would mean the program's working folder: export nowhere instead.
  if (folder.empty()) return;
  request.folder = folder;

  const DeviceContext* device = CurrentDevice();
  ExportSettings settings;
  settings.copy_rule = OptionData::data_.copy_rule;
  settings.patterns = {OptionData::data_.music_folder_pattern, OptionData::data_.music_name_pattern,
                       OptionData::data_.picture_folder_pattern};
  if (device != nullptr) {
    settings.memory = {ExportMemoryFile(), DeviceKey(*device), OptionData::data_.only_new};
    // Only a player's database knows its songs better than their files do.
    settings.write_tags = OptionData::data_.write_tags && device->type == kPodEntryTypeIpod;
  }
  settings.pictures = {OptionData::data_.live_still, OptionData::data_.edited_versions,
                       OptionData::data_.convert_heic};

  // Two lines: the file being exported and the amount of the whole export.
  file_line_.clear();
  amount_line_.clear();
  auto* progress = new wxProgressDialog(_("Export"), wxString(' ', 80) + "\n ", kProgressMaximum,
                                        frame, wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_SMOOTH);
  // Ahead of the dialog's own handlers, so a Cancel stops the worker at
  // once rather than at the next progress step.
  progress->Bind(wxEVT_BUTTON, &ExportCommands::OnProgressCancel, this, wxID_CANCEL);
  progress->Bind(wxEVT_CLOSE_WINDOW, &ExportCommands::OnProgressClose, this);
  progress->SetSize(kProgressWidth, -1);
  progress->Centre(wxBOTH);
  progress->Show();
  app.progress_dialog_ = progress;

  HandshakeToken token = attachment_.handshake()->Token();
  generation_ = token.generation();
  running_ = true;
  awaiting_report_ = true;
  PodDevice* table =
      device != nullptr && device->device != nullptr ? device->device->table() : nullptr;
  // The thumbnail loaders of this device leave the link to the export.
  SetLoadersYield(table, true);
  auto worker = std::make_shared<DoExportDeviceFile>(std::move(request), table, settings,
                                                     std::move(token), report_target_.link());
  if (workers_.Start([worker](const StopToken& stop) { worker->Entry(stop); })) return;
  SetLoadersYield(nullptr, false);
  running_ = false;
  awaiting_report_ = false;
  CloseProgressDialog();
  Tell(_("The export could not be started."));
}

void ExportCommands::SetLoadersYield(PodDevice* device, bool running) {
  if (LeftPane* left = GetWindowRegistry().left_pane_) left->SetExportRunning(device, running);
}

void ExportCommands::Cancel() {
  if (!running_) return;
  running_ = false;
  // The worker's waits end and its next check stops it; the counts of what
  // it did still come with its completion event.
  attachment_.handshake()->NewGeneration();
  CloseProgressDialog();
}

void ExportCommands::CancelForTheEnd() {
  Cancel();
  awaiting_report_ = false;
}

void ExportCommands::ForgetCurrentDevice() {
  const DeviceContext* device = CurrentDevice();
  if (running_ || device == nullptr || DeviceKey(*device).empty()) return;
  // TRANSLATORS: %s is the device's name.
  if (!AskYesNo(wxString::Format(_("Forget what was exported from %s? Its items will count as "
                                   "new in the next export."),
                                 device->name))) {
    return;
  }
  if (ExportMemory(ExportMemoryFile()).Forget(DeviceKey(*device)) < 0) {
    Tell(_("What was exported could not be forgotten."));
  }
}

void ExportCommands::CloseProgressDialog() {
  WindowRegistry& app = GetWindowRegistry();
  if (app.progress_dialog_ == nullptr) return;
  wxProgressDialog* progress = app.progress_dialog_;
  app.progress_dialog_ = nullptr;
  progress->Unbind(wxEVT_BUTTON, &ExportCommands::OnProgressCancel, this, wxID_CANCEL);
  progress->Unbind(wxEVT_CLOSE_WINDOW, &ExportCommands::OnProgressClose, this);
  progress->Hide();
  progress->Destroy();
}

void ExportCommands::OnProgressCancel(wxCommandEvent&) { Cancel(); }

void ExportCommands::OnProgressClose(wxCloseEvent&) { Cancel(); }

void ExportCommands::UpdateProgress(int value) {
  wxProgressDialog* progress = GetWindowRegistry().progress_dialog_;
  if (!running_ || progress == nullptr) return;
  const wxString file = wxControl::Ellipsize(file_line_, wxClientDC(progress), wxELLIPSIZE_MIDDLE,
                                             kProgressLineWidth);
  // The second line keeps its place while no size is known.
  const wxString shown = file + "\n" + (amount_line_.empty() ? wxString(" ") : amount_line_);
  if (!progress->Update(value < 0 ? progress->GetValue() : value, shown)) Cancel();
}

void ExportCommands::OnUpdateCurrentExportFile(wxThreadEvent& event) {
  HandshakeReply reply(event);
  if (!reply) return;
  file_line_ = event.GetString();
  UpdateProgress(-1);
}

void ExportCommands::OnUpdateProgressStep(wxThreadEvent& event) {
  HandshakeReply reply(event);
  if (!reply) return;
  const auto step = static_cast<uint32_t>(event.GetInt());
  amount_line_ = event.GetString();
  // The whole export; the bar fills only when the export has ended.
  const int value = step < kProgressMaximum    ? static_cast<int>(step)
                    : step == kProgressMaximum ? kProgressMaximum - 1
                                               : 0;
  UpdateProgress(value);
}

void ExportCommands::OnShowFileExistDialog(wxThreadEvent& event) {
  HandshakeReply reply(event);
  auto* question = reply.record<FileExistData>();
  // Unanswered, the record keeps its skip.
  if (!reply || question == nullptr || !running_) return;
  FileExistDialog dialog(GetWindowRegistry().main_window(), kFileExistDialogId, _("File exist"));
  dialog.ZLSetMessage(question->path);
  dialog.Centre(wxBOTH);
  const int answer = dialog.ShowModal();
  const bool chosen =
      answer == kCopyRuleRename || answer == kCopyRuleReplace || answer == kCopyRuleSkip;
  question->action = chosen ? answer : kCopyRuleSkip;
  // The close box skips this one file and remembers nothing.
  question->apply_to_all = chosen && dialog.apply_to_all();
}

void ExportCommands::OnExportComplete(wxThreadEvent& event) {
  const ExportFinished finished = event.GetPayload<ExportFinished>();
  // The latest export's worker ended, cancelled or not: the link is free.
  if (finished.generation == generation_) SetLoadersYield(nullptr, false);
  // Only the latest export speaks; an older one was cancelled before it.
  if (!awaiting_report_ || finished.generation != generation_) return;
  awaiting_report_ = false;
  running_ = false;
  CloseProgressDialog();
  Report(finished.summary);
}

void ExportCommands::Report(const ExportSummary& summary) {
  const wxString folder = wxString::FromUTF8(summary.folder);
  const bool can_open = !folder.empty() && wxDirExists(folder);
  // Failures and an early end are said whatever the "show finished" option
  // says; skips take the place of the completion question.
  const bool skipped = summary.skipped > 0 && OptionData::data_.show_finished;
  // Dates the disk did not keep are said once, whatever the option says.
  if (summary.NeedsReport() || skipped || summary.report.dates_not_kept > 0 ||
      summary.report.LeftOutAny()) {
    ExportReportDialog report(GetWindowRegistry().main_window(), summary, can_open);
    report.Centre(wxBOTH);
    if (report.ShowModal() == wxID_OPEN) ToolBar::ZLOpenFolder(folder);
    return;
  }
  if (!OptionData::data_.show_finished) return;
  if (AskYesNo(_("Export finished! Would you like to open the export folder now?"))) {
    ToolBar::ZLOpenFolder(folder);
  }
}
