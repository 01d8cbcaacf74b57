// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_WINDOW_TOOL_BAR_H
#define GLIDEPATH_WINDOW_TOOL_BAR_H

#include <memory>
#include <vector>

#include <wx/custombgwin.h>
#include <wx/panel.h>

#include "core/category.h"
#include "core/thread/report_target.h"
#include "core/thread/worker_group.h"

class DhWordButton;
class ExportCommands;
class PictureGridView;
class ZLButton;
class ZLMenuBar;
class wxDataViewCtrl;
class wxMenu;
class wxSearchCtrl;
class wxKeyEvent;
class wxThreadEvent;

/// The strip under the caption bar: the skinned menu bar (File, Edit,
/// Advanced, Help), the Export button, the List View and Filter View buttons
/// and the search entry. Every menu command and tool bar button arrives here.
class ToolBar : public wxCustomBackgroundWindow<wxPanel> {
 public:
  explicit ToolBar(int language);
  ~ToolBar() override;

  /// Takes ownership of `background` (may be null).
  bool Create(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos,
              const wxSize& size);
  void CreateMenuBar();
  void CreateZlMenu();
  void SetupString();
  /// Rebuilds the menus and texts in the current interface language.
  void ChangeLanguage();

  void ZLEnableAllButton();
  void ZLDisableAllButton();
  /// Enables or disables the commands that must not run during a detection.
  void ZLEnableAllMenuItem(bool enable);
  void ZLEnableSearchEntry();
  void ZLDisableSearchEntry();

  /// Recount the ticked rows (or selected thumbnails) into the status line.
  void ZLSetStatusHintWhenPublicCheck(wxDataViewCtrl* list);
  void ZLSetStatusHintWhenPictureCheck(wxWindow* view);

  /// Shows `folder` in the file manager without waiting for it.
  static void ZLOpenFolder(const wxString& folder);

  /// One keyboard shortcut: the key with its modifiers (wxMOD_*) and the
  /// command it runs, a menu command or a control's id.
  struct Shortcut {
    int modifiers;
    int key;
    int command;
  };
  /// Every shortcut of the main window.
  static const std::vector<Shortcut>& Shortcuts();
  /// The menu label with its shortcut shown beside it, where it has one.
  static wxString WithShortcut(const wxString& label, int command);
  /// Runs the command of a key pressed anywhere in the main window; false
  /// when the key is no shortcut there, or its command is disabled now.
  bool ZLHandleShortcut(const wxKeyEvent& event);
  /// The controls Tab visits, in order: the device selector, Refresh, the
  /// tree, the filter lists, the media list or thumbnails, then Export, the
  /// view buttons and the search entry. Hidden ones are passed by.
  std::vector<wxWindow*> ZLTabOrder() const;
  /// Moves the focus to the next (or previous) control of that order.
  bool ZLMoveFocus(bool forward);
  /// Opens the menu of the skinned menu bar whose mnemonic is `letter`.
  bool ZLOpenMenuByMnemonic(int letter);

  int language() const { return language_; }
  ZLMenuBar* menu_bar() const { return menu_bar_; }
  wxMenu* file_menu() const { return file_menu_; }
  wxMenu* edit_menu() const { return edit_menu_; }
  wxMenu* advanced_menu() const { return advanced_menu_; }
  wxMenu* language_menu() const { return language_menu_; }
  wxMenu* help_menu() const { return help_menu_; }
  DhWordButton* export_button() const { return export_button_; }
  ZLButton* list_view_button() const { return list_view_button_; }
  ZLButton* filter_view_button() const { return filter_view_button_; }
  wxSearchCtrl* search_entry() const { return search_entry_; }
  ExportCommands* export_commands() const { return export_commands_.get(); }

  void OnExportButtonClicked(wxCommandEvent& event);
  void OnListViewButtonClicked(wxCommandEvent& event);
  void OnFilterViewButtonClicked(wxCommandEvent& event);
  /// Shows the rows of the public list's copy whose title, genre, artist or
  /// album holds `text`; an empty text shows them all.
  void FillPublicListViewAfterSearch(wxDataViewCtrl* list, const wxString& text);
  void OnSearchEntrySearch(wxCommandEvent& event);
  void OnSearchEntryCancel(wxCommandEvent& event);
  void OnMenuExportCatalog(wxCommandEvent& event);
  void OnMenuOpenDefaultFolder(wxCommandEvent& event);
  void OnMenuQuit(wxCommandEvent& event);
  void OnMenuExportChecked(wxCommandEvent& event);
  void OnMenuCheckAll(wxCommandEvent& event);
  void OnMenuInverseChecked(wxCommandEvent& event);
  void OnMenuClearChecked(wxCommandEvent& event);
  void OnMenuOption(wxCommandEvent& event);
  void OnMenuForgetExported(wxCommandEvent& event);
  void OnMenuPairAgain(wxCommandEvent& event);
  void OnLanguage(wxCommandEvent& event);
  void OnMenuGotoOnLine(wxCommandEvent& event);
  void OnCheckForUpdate(wxCommandEvent& event);
  void OnMenuAbout(wxCommandEvent& event);
  void OnUpdateCurrentExportFile(wxThreadEvent& event);
  void OnShowFileExistDialog(wxThreadEvent& event);
  void OnUpdateProgressStep(wxThreadEvent& event);
  void OnExportComplete(wxThreadEvent& event);

 private:
  enum TickCommand { kTickAll, kTickInverse, kTickClear };

  /// Check All, Inverse Checked or Clear Checked on the list or thumbnails shown.
  void RunTickCommand(TickCommand command);
  /// The content view's own view that a tick or view command acts on; -1
  /// when the content view is not shown.
  int ShownContentView() const;
  /// Switches between a picture list and its thumbnails and recounts the hint.
  void ShowPictureView(ContentView view, wxWindow* shown);
  /// Selects, toggles or deselects every thumbnail of an icon view.
  static void SelectIcons(PictureGridView* view, TickCommand command);
  /// Space in a media list flips the tick of its focused row.
  bool ToggleFocusedRow();
  /// Whether a menu command may run now: disabled while a detection runs.
  bool MenuCommandEnabled(int id) const;

  ZLMenuBar* menu_bar_ = nullptr;
  wxMenu* file_menu_ = nullptr;
  wxMenu* edit_menu_ = nullptr;
  wxMenu* advanced_menu_ = nullptr;
  wxMenu* language_menu_ = nullptr;
  wxMenu* help_menu_ = nullptr;
  DhWordButton* export_button_ = nullptr;
  ZLButton* list_view_button_ = nullptr;
  ZLButton* filter_view_button_ = nullptr;
  wxSearchCtrl* search_entry_ = nullptr;
  wxBitmap* background_ = nullptr;
  int language_;
  // Looks of the two picture buttons: normal, hover, pressed of each.
  std::unique_ptr<wxBitmap> view_looks_[2][3];
  /// Where the update check reports; its answer travels up to the main window.
  ReportTarget report_target_{this};
  /// The running export and its dialogs.
  std::unique_ptr<ExportCommands> export_commands_;
  /// The update check's worker; last, so that it has ended first.
  WorkerGroup update_check_{"update check"};

  wxDECLARE_EVENT_TABLE();
};

#endif
