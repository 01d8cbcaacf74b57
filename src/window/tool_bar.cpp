// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/tool_bar.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dataview.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/srchctrl.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include "core/browse/status_hint.h"
#include "core/domain/domain_face.h"
#include "core/domain/domain_language.h"
#include "core/domain/domain_option.h"
#include "core/domain/option_data.h"
#include "core/events.h"
#include "core/util/zl_app_path.h"
#include "window/about_dialog.h"
#include "window/base/accessible.h"
#include "window/base/dh_word_button.h"
#include "window/base/zl_button.h"
#include "window/base/zl_menu_bar.h"
#include "window/device_content_view.h"
#include "window/export_commands.h"
#include "window/image_util.h"
#include "window/left_pane.h"
#include "window/media_list_model.h"
#include "window/option_dialog.h"
#include "window/picture_grid_view.h"
#include "window/right_pane.h"
#include "window/status_bar.h"
#include "window/window_registry.h"

namespace {
// Builds the strip of menus, buttons and search entry, and turns clicks, menu commands and keys
// into work on the content view that is shown. Tables hold the menu entries and shortcuts; a
// command id ties an entry to its shortcut text, its enabled state and its handler in the event
// table at the end. Handlers reach other windows through the window registry and ask
// ShownContentView which list or grid is meant. Exports and their thread events go to one
// ExportCommands object. A language change rebuilds the menus, while the other controls stay and
// only get new texts.
struct MenuEntry {
  int id;  // 0: separator
  const char* label;
};

// wxTRANSLATE marks the labels for extraction; they are translated when the
// menus are built, so a rebuild picks up a new language.
const MenuEntry kEditEntries[] = {
    {kExportCheckedId, wxTRANSLATE("Export Checked")},
    {0, nullptr},
    {kCheckAllId, wxTRANSLATE("Check All")},
    {kInverseCheckedId, wxTRANSLATE("Inverse Checked")},
    {kClearCheckedId, wxTRANSLATE("Clear Checked")},
};

const MenuEntry kHelpEntries[] = {
    {kHelpId, wxTRANSLATE("Help")},
    {0, nullptr},
    {kSupportCenterId, wxTRANSLATE("Support Center")},
    {0, nullptr},
    {kCheckForUpdateId, wxTRANSLATE("Check for Update")},
    {0, nullptr},
    {kAboutId, wxTRANSLATE("About")},
};

// Each language is named in itself and never translated.
const MenuEntry kLanguageEntries[] = {
    {DomainLanguage::kChineseSimplified, "\xe4\xb8\xad\xe6\x96\x87\xe7\xae\x80\xe4\xbd\x93"},
    {DomainLanguage::kChineseTraditional, "\xe4\xb8\xad\xe6\x96\x87\xe7\xb9\x81\xe4\xbd\x93"},
    {DomainLanguage::kGerman, "Deutsch"},
    {DomainLanguage::kEnglish, "English"},
    {DomainLanguage::kFrench,
     "Fran\xc3\xa7"
     "ais"},
    {DomainLanguage::kItalian, "Italiano"},
    {DomainLanguage::kJapanese, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"},
};

// Commands besides the whole-category exports that must wait while a
// detection runs.
const int kDetectionLockedIds[] = {
    kQuitId,    kExportCheckedId, kCheckAllId,       kInverseCheckedId, kClearCheckedId,
    kOptionsId, kAboutId,         kCheckForUpdateId, kForgetExportedId, kPairAgainId};

// The array is taken by reference so that its length comes with it. An entry with id 0 becomes a
// separator, and its null label is never read.
template <size_t N>
void AppendEntries(wxMenu* menu, const MenuEntry (&entries)[N]) {
  for (const MenuEntry& entry : entries) {
    if (entry.id == 0) {
      menu->AppendSeparator();
    } else {
      menu->Append(entry.id, ToolBar::WithShortcut(wxGetTranslation(entry.label), entry.id));
    }
  }
}

// A shortcut's key as the menus show it: "Ctrl+Shift+E", "F5".
wxString ShortcutText(const ToolBar::Shortcut& shortcut) {
  // Modifiers come first in a fixed order, then the key. Function keys are numbered by their
  // distance from WXK_F1: WXK_F5 lies 4 above it and gives "F5". Other keys are written as their
  // own character, so Ctrl with ',' gives "Ctrl+,". Alt is not written, so a shortcut using it
  // would need a line here.
  wxString text;
  if ((shortcut.modifiers & wxMOD_CONTROL) != 0) text += "Ctrl+";
  if ((shortcut.modifiers & wxMOD_SHIFT) != 0) text += "Shift+";
  if (shortcut.key >= WXK_F1 && shortcut.key <= WXK_F12) {
    text += wxString::Format("F%d", shortcut.key - WXK_F1 + 1);
  } else {
    text += wxUniChar(shortcut.key);
  }
  return text;
}

// The text entry inside the search control, where Ctrl+A selects the text.
bool IsInSearchEntry(const wxWindow* focus, const wxWindow* search) {
  // The focus may sit on a child window of the search control, so each parent is compared as well.
  // With no focus at all the answer is false.
  for (const wxWindow* window = focus; window != nullptr; window = window->GetParent()) {
    if (window == search) return true;
  }
  return false;
}

/// The folder of a category's export, by its "Open Export Folder" item.
const wxString* CategoryFolder(int id) {
  // `folder` is a pointer to a member of the option data. The result therefore points at the live
  // setting, not at a copy, and shows the value held at the moment of the call. It is null for an
  // id that belongs to no category.
  for (const Category& category : kCategories) {
    if (OpenFolderId(category) == id) return &(OptionData::data_.*category.folder);
  }
  return nullptr;
}

// GTK's own width for the entry leaves no room to type.
constexpr int kSearchEntryWidth = 180;

wxFont StripFont() {
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  font.SetPointSize(9);
  return font;
}

}  // namespace

// Construction has two steps: no window exists until Create has run. The language code is only
// stored here, for the check mark that CreateZlMenu sets.
ToolBar::ToolBar(int language)
    : language_(language), export_commands_(std::make_unique<ExportCommands>(this)) {}

ToolBar::~ToolBar() {
  // The picture buttons draw with looks owned here; they go first.
  DestroyChildren();
  // The two view buttons were handed this bitmap too, so it also has to outlive them.
  delete background_;
}

bool ToolBar::Create(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                     const wxSize& size) {
  if (!wxCustomBackgroundWindow<wxPanel>::Create(parent, id, pos, size,
                                                 wxTAB_TRAVERSAL | wxBORDER_NONE, "panel")) {
    // The bitmap belongs to the tool bar from the call on, even when Create fails. background_ is
    // not set yet at this point, so the destructor would not free it.
    delete background;
    return false;
  }
  background_ = background;
  if (background_ != nullptr) SetBackgroundBitmap(*background_);

  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  SetSizer(sizer);
  CreateMenuBar();

  const int centre = wxALIGN_CENTER_VERTICAL;
  sizer->AddSpacer(20);
  sizer->Add(menu_bar_, 0, centre);
  sizer->AddSpacer(70);

  // Three numbers of this rectangle are used: x and width go with the bitmaps, y places the text.
  // Its height is not read.
  const wxRect crop = DomainFace::GetRect("/face/base-button/export-button-crop");
  export_button_ = new DhWordButton;
  export_button_->Create(this, kExportButtonId, wxDefaultPosition);
  export_button_->SetStatusBitmap(ImageUtil::GetScaledBitmap("image/tool/export-normal.png"),
                                  crop.x, crop.width,
                                  ImageUtil::GetScaledBitmap("image/tool/export-current.png"),
                                  ImageUtil::GetScaledBitmap("image/tool/export-pressed.png"));
  export_button_->SetBackgroundMode(ImageUtil::GetBitmapResource("image/tool/tool_bg.png"),
                                    BgModeStrip);
  export_button_->set_text_y(crop.y);
  export_button_->SetForegroundColour(DomainFace::GetColour("/face/base-button/textcolour"));
  const wxColour focus = DomainFace::GetColour("/face/base-button/focus-colour", *wxWHITE);
  export_button_->set_focus_colour(focus);
  sizer->Add(export_button_, 0, centre);
  sizer->AddStretchSpacer(1);

  const char* const kViewLooks[2][3] = {
      {"image/tool/list_view_normal.png", "image/tool/list_view_hover.png",
       "image/tool/list_view_pressed.png"},
      {"image/tool/filter_view_normal.png", "image/tool/filter_view_hover.png",
       "image/tool/filter_view_pressed.png"},
  };
  // First index: 0 for the list button, 1 for the filter button. Second index: normal, hover,
  // pressed. make_view_button passes the looks on in that order, as bare pointers, while
  // view_looks_ keeps the ownership.
  for (int button = 0; button < 2; ++button) {
    for (int look = 0; look < 3; ++look) {
      view_looks_[button][look].reset(ImageUtil::GetScaledBitmapP(kViewLooks[button][look]));
    }
  }
  auto make_view_button = [this](int button, wxWindowID button_id) {
    return new ZLButton(background_, view_looks_[button][0].get(), view_looks_[button][1].get(),
                        view_looks_[button][2].get(), this, button_id, wxDefaultPosition);
  };
  list_view_button_ = make_view_button(0, kListViewButtonId);
  filter_view_button_ = make_view_button(1, kFilterViewButtonId);
  list_view_button_->set_focus_colour(focus);
  filter_view_button_->set_focus_colour(focus);
  sizer->Add(list_view_button_, 0, centre);
  sizer->Add(filter_view_button_, 0, centre);
  sizer->AddSpacer(30);

  // Without wxTE_PROCESS_ENTER the Enter key would raise no wxEVT_TEXT_ENTER, and the event
  // table's entry for it would never run.
  search_entry_ = new wxSearchCtrl(this, kSearchEntryId, wxEmptyString, wxDefaultPosition,
                                   wxSize(kSearchEntryWidth, -1), wxTE_PROCESS_ENTER,
                                   wxDefaultValidator, "searchCtrl");
  search_entry_->ShowSearchButton(true);
  search_entry_->ShowCancelButton(true);
  sizer->Add(search_entry_, 0, centre);
  sizer->AddSpacer(10);

  // This comes last because it writes into the buttons and the search entry, which must all exist
  // by then.
  SetupString();
  return true;
}

void ToolBar::CreateMenuBar() {
  menu_bar_ = new ZLMenuBar(ImageUtil::GetBitmapResourceP("image/tool/menu_bar_bg.png"), this,
                            wxID_ANY, wxPoint(0, 0));
  CreateZlMenu();
}

// Runs once from CreateMenuBar and again for each language change. Every run replaces the menu
// pointers, including the edit menu in the window registry, so a menu pointer must not be kept
// across a language change.
void ToolBar::CreateZlMenu() {
  const wxColour normal = DomainFace::GetColour("/face/menu/text-normal-colour");
  const wxColour current = DomainFace::GetColour("/face/menu/text-current-colour");

  file_menu_ = new wxMenu;
  auto* folders = new wxMenu;
  // One pass fills two menus: each category adds its export item to the File menu and its folder
  // item to the submenu, so both follow the order of kCategories.
  for (const Category& category : kCategories) {
    file_menu_->Append(ExportCatalogId(category.code), wxGetTranslation(category.export_all_label));
    folders->Append(OpenFolderId(category), wxGetTranslation(category.folder_label));
  }
  file_menu_->AppendSeparator();
  file_menu_->AppendSubMenu(folders, _("Open Export Folder"));
  file_menu_->AppendSeparator();
  file_menu_->Append(kQuitId, WithShortcut(_("Quit"), kQuitId));

  edit_menu_ = new wxMenu;
  AppendEntries(edit_menu_, kEditEntries);
  GetWindowRegistry().edit_menu_ = edit_menu_;

  advanced_menu_ = new wxMenu;
  advanced_menu_->Append(kOptionsId, WithShortcut(_("Options"), kOptionsId));
  advanced_menu_->Append(kForgetExportedId, _("Forget what was exported from this device"));
  advanced_menu_->Append(kPairAgainId, _("Pair this device again"));
  language_menu_ = new wxMenu;
  for (const MenuEntry& entry : kLanguageEntries) {
    language_menu_->AppendCheckItem(entry.id, wxString::FromUTF8(entry.label));
  }
  // An entry's id is the language code itself, so `language_` finds its item directly. A code that
  // has no entry leaves all the languages unmarked.
  if (language_menu_->FindItem(language_) != nullptr) language_menu_->Check(language_, true);
  advanced_menu_->AppendSubMenu(language_menu_, _("Language"));

  help_menu_ = new wxMenu;
  AppendEntries(help_menu_, kHelpEntries);

  // The "&" marks the letter that opens the menu with Alt.
  menu_bar_->AppendMenuButton(kFileMenuId, file_menu_, _("&File"), normal, current);
  menu_bar_->AppendMenuButton(kEditMenuId, edit_menu_, _("&Edit"), normal, current);
  menu_bar_->AppendMenuButton(kAdvancedMenuId, advanced_menu_, _("&Advanced"), normal, current);
  menu_bar_->AppendMenuButton(kHelpMenuId, help_menu_, _("&Help"), normal, current);
}

// Sets the texts of controls that live through a language change. A new control with a translated
// text needs a line here as well, or it keeps the language it was created in.
void ToolBar::SetupString() {
  export_button_->SetText(_("Export"), StripFont());
  // The keys in these tooltips are written out and do not come from Shortcuts(), so a key changed
  // there has to be changed here too.
  export_button_->SetToolTip(_("Export Checked") + " (Ctrl+E)");
  filter_view_button_->SetToolTip(_("Filter View"));
  list_view_button_->SetToolTip(_("List View"));
  // The word is a hint shown while the entry is empty, not its text: as text
  // it would filter the list by "Search" and have to be erased before typing.
  search_entry_->SetDescriptiveText(_("Search"));
  search_entry_->SetToolTip(_("Search") + " (Ctrl+F)");
  ZLSetAccessibleName(search_entry_, _("Search"));
  Layout();
}

// The locale must be switched before this call, because labels are translated while the menus are
// built. The old menus are cleared first, since CreateZlMenu appends its four menus to whatever
// the bar holds.
void ToolBar::ChangeLanguage() {
  menu_bar_->ClearAllMenu();
  CreateZlMenu();
  SetupString();
  Refresh(false);
  Update();
}

void ToolBar::ZLEnableAllButton() {
  export_button_->Enable(true);
  list_view_button_->Enable(true);
  filter_view_button_->Enable(true);
}

// Covers the three buttons only. Menu items and the search entry have calls of their own, so
// locking the whole strip takes all of them. A disabled export button also stops Ctrl+E, which
// checks the button's state.
void ToolBar::ZLDisableAllButton() {
  export_button_->Disable();
  list_view_button_->Disable();
  filter_view_button_->Disable();
}

// Each id is looked up in all four menus, since the caller does not say which one holds it;
// FindItem searches submenus too. Items outside the lists below, such as Help and the export
// folders, keep their state. Shortcuts that stand for a menu item follow along, because
// ZLHandleShortcut asks MenuCommandEnabled before it sends the command.
void ToolBar::ZLEnableAllMenuItem(bool enable) {
  auto set_enabled = [&](int id) {
    for (wxMenu* menu : {file_menu_, edit_menu_, advanced_menu_, help_menu_}) {
      if (menu != nullptr && menu->FindItem(id) != nullptr) menu->Enable(id, enable);
    }
  };
  for (const Category& category : kCategories) set_enabled(ExportCatalogId(category.code));
  for (int id : kDetectionLockedIds) set_enabled(id);
  for (const MenuEntry& entry : kLanguageEntries) {
    if (language_menu_ != nullptr) language_menu_->Enable(entry.id, enable);
  }
}

void ToolBar::ZLEnableSearchEntry() { search_entry_->Enable(true); }

void ToolBar::ZLDisableSearchEntry() { search_entry_->Enable(false); }

void ToolBar::ZLSetStatusHintWhenPublicCheck(wxDataViewCtrl* list) {
  const MediaListModel* model = MediaListModel::Of(list);
  StatusBar* status_bar = GetWindowRegistry().status_bar_;
  if (model != nullptr && status_bar != nullptr) status_bar->SetStatusText(model->StatusHint());
}

void ToolBar::ZLSetStatusHintWhenPictureCheck(wxWindow* view) {
  StatusBar* status_bar = GetWindowRegistry().status_bar_;
  if (status_bar == nullptr || view == nullptr) return;
  // A picture category is shown either as a grid, where the selection is counted, or as a list,
  // where the model supplies the hint. Any other kind of window leaves the hint as it was.
  if (auto* icons = dynamic_cast<PictureGridView*>(view)) {
    // The view keeps its count and size up to date: no pass over the items.
    const pictures::PictureItems& items = icons->items();
    status_bar->SetStatusText(
        browse::StatusHint(static_cast<int>(items.selected_count()), items.selected_size()));
  } else if (const MediaListModel* model =
                 MediaListModel::Of(dynamic_cast<wxDataViewCtrl*>(view))) {
    status_bar->SetStatusText(model->StatusHint());
  }
}

// One table feeds both the menu texts and the key handling. Letters are stored as capitals,
// because ZLHandleShortcut raises a letter to upper case before it compares. The export button,
// refresh button and search entry have cases of their own there. Every other command must be an
// item of one of the four menus, or its key is taken and nothing happens.
const std::vector<ToolBar::Shortcut>& ToolBar::Shortcuts() {
  static const std::vector<Shortcut> shortcuts = {
      {wxMOD_CONTROL, 'E', kExportButtonId},  {wxMOD_CONTROL | wxMOD_SHIFT, 'E', kExportCheckedId},
      {wxMOD_NONE, WXK_F5, kRefreshButtonId}, {wxMOD_CONTROL, 'F', kSearchEntryId},
      {wxMOD_CONTROL, 'A', kCheckAllId},      {wxMOD_CONTROL, 'I', kInverseCheckedId},
      {wxMOD_CONTROL, ',', kOptionsId},       {wxMOD_CONTROL, 'Q', kQuitId},
      {wxMOD_NONE, WXK_F1, kHelpId},
  };
  return shortcuts;
}

// wxWidgets splits a menu label at the tab into the text and its accelerator: "Check All" with
// kCheckAllId becomes "Check All\tCtrl+A". A command without a shortcut gets its label back
// unchanged.
wxString ToolBar::WithShortcut(const wxString& label, int command) {
  for (const Shortcut& shortcut : Shortcuts()) {
    if (shortcut.command == command) return label + "\t" + ShortcutText(shortcut);
  }
  return label;
}

// The first menu that has the item decides. An id found in none of them counts as disabled.
bool ToolBar::MenuCommandEnabled(int id) const {
  for (wxMenu* menu : {file_menu_, edit_menu_, advanced_menu_, help_menu_}) {
    const wxMenuItem* item = menu != nullptr ? menu->FindItem(id) : nullptr;
    if (item != nullptr) return item->IsEnabled();
  }
  return false;
}

// True means that the key has been dealt with, even if its command is disabled and nothing
// happened; false leaves the key to the focused window. Alt with a letter, Space and Tab are
// settled before the shortcut table is searched.
bool ToolBar::ZLHandleShortcut(const wxKeyEvent& event) {
  int key = event.GetKeyCode();
  // Both cases of a letter end up as the capital: 'e' is 101, minus 32 gives 69, 'E'. Whether
  // Shift was held is seen from the modifiers alone.
  if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
  // Modifiers other than these three are dropped and do not prevent a match. Those kept must be
  // equal to the table's, so Ctrl+Shift+E finds kExportCheckedId and not the plain Ctrl+E entry.
  const int modifiers = event.GetModifiers() & (wxMOD_CONTROL | wxMOD_SHIFT | wxMOD_ALT);
  if (modifiers == wxMOD_ALT && key >= 'A' && key <= 'Z') return ZLOpenMenuByMnemonic(key);
  if (modifiers == wxMOD_NONE && key == WXK_SPACE) return ToggleFocusedRow();
  // The window's panes are split, and the toolkit's own walk does not go
  // from one side of a split into the other: the order is kept here.
  if (key == WXK_TAB && (modifiers == wxMOD_NONE || modifiers == wxMOD_SHIFT)) {
    return ZLMoveFocus(modifiers == wxMOD_NONE);
  }
  const Shortcut* found = nullptr;
  for (const Shortcut& shortcut : Shortcuts()) {
    if (shortcut.key == key && shortcut.modifiers == modifiers) found = &shortcut;
  }
  if (found == nullptr) return false;
  WindowRegistry& app = GetWindowRegistry();
  switch (found->command) {
    case kExportButtonId: {
      if (!export_button_->IsEnabled()) return true;
      // Command events travel up to parent windows, so this made-up click reaches the tool bar's
      // event table just as a real one does.
      wxCommandEvent press(wxEVT_BUTTON, kExportButtonId);
      press.SetEventObject(export_button_);
      export_button_->GetEventHandler()->ProcessEvent(press);
      return true;
    }
    case kRefreshButtonId: {
      wxWindow* refresh = app.refresh_button_;
      if (refresh == nullptr || !refresh->IsEnabled()) return true;
      wxCommandEvent press(wxEVT_BUTTON, kRefreshButtonId);
      press.SetEventObject(refresh);
      refresh->GetEventHandler()->ProcessEvent(press);
      return true;
    }
    case kSearchEntryId:
      if (search_entry_->IsEnabled()) {
        search_entry_->SetFocus();
        search_entry_->SelectAll();
      }
      return true;
    case kCheckAllId:
      // In the search entry Ctrl+A is the entry's own: select its text.
      if (IsInSearchEntry(wxWindow::FindFocus(), search_entry_)) return false;
      break;
    default:
      break;
  }
  // A disabled command still uses up its key; otherwise the focused window might act on it in its
  // own way.
  if (!MenuCommandEnabled(found->command)) return true;
  wxCommandEvent command(wxEVT_MENU, found->command);
  command.SetEventObject(this);
  GetEventHandler()->ProcessEvent(command);
  return true;
}

// Space ticks or unticks the current row, but only in the three media lists. Elsewhere the result
// is false, so Space keeps its usual meaning, such as pressing a button or typing a blank. In a
// media list the key counts as handled even when there is no current row.
bool ToolBar::ToggleFocusedRow() {
  auto* list = dynamic_cast<wxDataViewCtrl*>(wxWindow::FindFocus());
  const WindowRegistry& app = GetWindowRegistry();
  if (list == nullptr || (list != app.public_list_view_ && list != app.camera_roll_list_view_ &&
                          list != app.photo_list_view_)) {
    return false;
  }
  MediaListModel* model = MediaListModel::Of(list);
  const wxDataViewItem item = list->GetCurrentItem();
  if (model == nullptr || !item.IsOk()) return true;
  const unsigned row = model->GetRow(item);
  // The bound is checked first, so a row number past the end of the list never reaches IsTicked.
  if (row < model->list().size()) model->SetChecked(row, !model->list().IsTicked(row));
  return true;
}

// The order of this list is the order in which Tab walks the window. Views that exclude each
// other, such as a grid and its list, can all be named here, because ZLMoveFocus passes over
// entries that are null, hidden or disabled.
std::vector<wxWindow*> ToolBar::ZLTabOrder() const {
  const WindowRegistry& app = GetWindowRegistry();
  return {app.device_combo_box_,  app.refresh_button_,        app.navigation_tree_,
          app.genre_filter_list_, app.artist_filter_list_,    app.album_filter_list_,
          app.public_list_view_,  app.camera_roll_icon_view_, app.camera_roll_list_view_,
          app.photo_icon_view_,   app.photo_list_view_,       export_button_,
          list_view_button_,      filter_view_button_,        search_entry_};
}

bool ToolBar::ZLMoveFocus(bool forward) {
  const std::vector<wxWindow*> order = ZLTabOrder();
  const int count = static_cast<int>(order.size());
  int at = forward ? -1 : count;
  for (const wxWindow* window = wxWindow::FindFocus(); window != nullptr && at < 0;
       window = window->GetParent()) {
    for (int i = 0; i < count; ++i) {
      if (order[i] == window) at = i;
    }
  }
  if (at >= count) at = count;
  for (int step = 1; step <= count; ++step) {
    // The remainder makes the walk wrap around: with 15 entries, a step forward from entry 14
    // gives 15 % 15 = 0, the first one. A forward walk that starts at -1, with the focus outside
    // the list, also lands on entry 0 first. The number of steps is limited to the number of
    // entries, so the search ends even when nothing can take the focus.
    wxWindow* next = order[((at + (forward ? step : -step)) % count + count) % count];
    if (next != nullptr && next->IsShownOnScreen() && next->IsEnabled()) {
      next->SetFocus();
      return true;
    }
  }
  return false;
}

// ZLHandleShortcut passes the letter as a capital, 'A' to 'Z'. Before Create there is no menu bar,
// and the answer is false.
bool ToolBar::ZLOpenMenuByMnemonic(int letter) {
  return menu_bar_ != nullptr && menu_bar_->OpenByMnemonic(letter);
}

void ToolBar::ZLOpenFolder(const wxString& folder) {
  // An unset folder opens nothing.
  if (folder.empty()) return;
  // An argument vector, not a command line: the path is handed over as it is.
  const wxScopedCharBuffer path = folder.utf8_str();
  // `argv` points into the buffer of `path`, which therefore has to live until wxExecute returns.
  // The vector must end with a null pointer. The call does not wait for the program it starts.
  const char* argv[] = {"xdg-open", path.data(), nullptr};
  wxExecute(argv, wxEXEC_ASYNC);
}

// The result is a ContentView, or -1 when the content view is missing or hidden or none of the
// five views is shown. The callers have no case for -1, so a command given over the device summary
// or the getting-started view does nothing.
int ToolBar::ShownContentView() const {
  const WindowRegistry& app = GetWindowRegistry();
  if (app.right_pane_ == nullptr || app.device_content_view_ == nullptr ||
      !app.right_pane_->ZLIsShown(kRightPaneContent)) {
    return -1;
  }
  // The lists before the thumbnails.
  for (ContentView view : {kContentPublicView, kContentCameraRollList, kContentCameraRollIcons,
                           kContentPhotoList, kContentPhotoIcons}) {
    if (app.device_content_view_->ZLIsShown(view)) return view;
  }
  return -1;
}

void ToolBar::RunTickCommand(TickCommand command) {
  WindowRegistry& app = GetWindowRegistry();
  // This may be null here. It is used only after the switch, and ShownContentView has given -1,
  // which returns, when there is no content view.
  DeviceContentView* content = app.device_content_view_;
  wxDataViewCtrl* list = nullptr;
  PictureGridView* icons = nullptr;
  switch (ShownContentView()) {
    case kContentPublicView:
      list = app.public_list_view_;
      break;
    case kContentCameraRollList:
      list = app.camera_roll_list_view_;
      break;
    case kContentPhotoList:
      list = app.photo_list_view_;
      break;
    case kContentCameraRollIcons:
      icons = app.camera_roll_icon_view_;
      break;
    case kContentPhotoIcons:
      icons = app.photo_icon_view_;
      break;
    default:
      return;
  }
  // The same command means ticks in a list and selection in a grid. All and clear share one call
  // for lists: kTickAll passes true, kTickClear false. At most one of the two pointers is set.
  if (list != nullptr) {
    if (command == kTickInverse) {
      content->ZLInverseChecked(list, 0);
    } else {
      content->ZLCheckAll(list, 0, command == kTickAll);
    }
  } else if (icons != nullptr) {
    SelectIcons(icons, command);
  }
}

void ToolBar::SelectIcons(PictureGridView* view, TickCommand command) {
  if (view == nullptr) return;
  // One selection event for the whole batch, so one recount of the hint.
  switch (command) {
    case kTickAll:
      view->SelectAllItems();
      break;
    case kTickInverse:
      view->InvertSelection();
      break;
    case kTickClear:
      view->ClearSelection();
      break;
  }
}

void ToolBar::OnMenuCheckAll(wxCommandEvent&) { RunTickCommand(kTickAll); }

void ToolBar::OnMenuInverseChecked(wxCommandEvent&) { RunTickCommand(kTickInverse); }

void ToolBar::OnMenuClearChecked(wxCommandEvent&) { RunTickCommand(kTickClear); }

// Callers must have had a view from ShownContentView, which proves that the content view exists.
// The hint is written after the switch, since the grid and the list each supply a count of their
// own.
void ToolBar::ShowPictureView(ContentView view, wxWindow* shown) {
  GetWindowRegistry().device_content_view_->ZLShowView(view);
  ZLSetStatusHintWhenPictureCheck(shown);
}

// The button has two meanings: in the public view it opens the filter panel above the list, in a
// picture list it changes to the thumbnails. When the filter or the thumbnails are already there,
// nothing happens.
void ToolBar::OnFilterViewButtonClicked(wxCommandEvent&) {
  WindowRegistry& app = GetWindowRegistry();
  switch (ShownContentView()) {
    case kContentPublicView: {
      wxSplitterWindow* splitter = app.public_view_splitter_;
      if (splitter == nullptr || splitter->IsSplit() || app.filter_panel_ == nullptr ||
          app.public_list_view_ == nullptr) {
        return;
      }
      // The filter panel starts with 40% of the height: in a splitter 500 pixels high the sash
      // sits at 200. The gravity of 0.4 gives the panel the same share of later height changes. A
      // minimum pane size above zero keeps a sash dragged to the edge from closing a pane, so the
      // split ends through the List View button.
      splitter->SplitHorizontally(app.filter_panel_, app.public_list_view_,
                                  static_cast<int>(0.4 * splitter->GetSize().GetHeight()));
      splitter->SetSashGravity(0.4);
      splitter->SetMinimumPaneSize(1);
      break;
    }
    case kContentCameraRollList:
      ShowPictureView(kContentCameraRollIcons, app.camera_roll_icon_view_);
      break;
    case kContentPhotoList:
      ShowPictureView(kContentPhotoIcons, app.photo_icon_view_);
      break;
    default:
      break;
  }
}

void ToolBar::OnListViewButtonClicked(wxCommandEvent&) {
  WindowRegistry& app = GetWindowRegistry();
  switch (ShownContentView()) {
    case kContentPublicView:
      if (app.public_view_splitter_ != nullptr && app.public_view_splitter_->IsSplit() &&
          app.filter_panel_ != nullptr) {
        // Unsplit hides the panel without destroying it, so the filter button can split the view
        // again with the same window.
        app.public_view_splitter_->Unsplit(app.filter_panel_);
      }
      break;
    case kContentCameraRollIcons:
      ShowPictureView(kContentCameraRollList, app.camera_roll_list_view_);
      break;
    case kContentPhotoIcons:
      ShowPictureView(kContentPhotoList, app.photo_list_view_);
      break;
    default:
      break;
  }
}

void ToolBar::FillPublicListViewAfterSearch(wxDataViewCtrl* list, const wxString& text) {
  MediaListModel* model = MediaListModel::Of(list);
  if (model == nullptr) return;
  model->ShowSearched(text);
  // The rebuilt rows start unticked.
  ZLSetStatusHintWhenPublicCheck(list);
}

// The event table sends three events here: each change of the text, Enter, and the search button.
// The list is therefore filtered while the user types. While another view than the public one is
// shown, the text has no effect.
void ToolBar::OnSearchEntrySearch(wxCommandEvent&) {
  if (ShownContentView() != kContentPublicView) return;
  FillPublicListViewAfterSearch(GetWindowRegistry().public_list_view_, search_entry_->GetValue());
}

// Clear raises a text event of its own, which runs OnSearchEntrySearch with the empty text; no
// separate refresh of the list is needed.
void ToolBar::OnSearchEntryCancel(wxCommandEvent&) { search_entry_->Clear(); }

void ToolBar::OnExportButtonClicked(wxCommandEvent&) {
  export_commands_->Start(ExportCommands::FromShownView(ExportScope::kTickedElseShown));
}

void ToolBar::OnMenuExportCatalog(wxCommandEvent& event) {
  // The node menu of one book collection or playlist brings its catalogue.
  const auto* node = dynamic_cast<const MenuItemData*>(event.GetEventUserData());
  // Items of the File menu carry no user data, so the catalogue is null for them and the command
  // id alone says what to export.
  export_commands_->Start(ExportCommands::FromCatalogCommand(
      event.GetId(), node != nullptr ? node->catalogue : nullptr));
}

void ToolBar::OnMenuExportChecked(wxCommandEvent&) {
  export_commands_->Start(ExportCommands::FromShownView(ExportScope::kTicked));
}

// The event table can only name members of ToolBar, so this and the next three handlers pass an
// export's thread events on to the object that runs it. Such events are delivered on the main
// thread, where windows may be touched.
void ToolBar::OnUpdateCurrentExportFile(wxThreadEvent& event) {
  export_commands_->OnUpdateCurrentExportFile(event);
}

void ToolBar::OnShowFileExistDialog(wxThreadEvent& event) {
  export_commands_->OnShowFileExistDialog(event);
}

void ToolBar::OnUpdateProgressStep(wxThreadEvent& event) {
  export_commands_->OnUpdateProgressStep(event);
}

void ToolBar::OnExportComplete(wxThreadEvent& event) { export_commands_->OnExportComplete(event); }

void ToolBar::OnMenuOpenDefaultFolder(wxCommandEvent& event) {
  // Opened whether or not the folder exists; nothing is created.
  if (const wxString* folder = CategoryFolder(event.GetId())) ZLOpenFolder(*folder);
}

void ToolBar::OnMenuQuit(wxCommandEvent&) {
  // False means that the close is not forced: the frame's close handler may still veto it.
  if (wxWindow* frame = GetWindowRegistry().main_window()) frame->Close(false);
}

void ToolBar::OnMenuOption(wxCommandEvent&) {
  OptionDialog dialog(GetWindowRegistry().main_window(), wxID_ANY, _("Option"), wxDefaultPosition,
                      wxDefaultSize);
  dialog.Centre(wxBOTH);
  dialog.ShowModal();
}

void ToolBar::OnMenuForgetExported(wxCommandEvent&) { export_commands_->ForgetCurrentDevice(); }

void ToolBar::OnMenuPairAgain(wxCommandEvent&) {
  if (LeftPane* left_pane = GetWindowRegistry().left_pane_) left_pane->ZLPairDeviceAgain();
}

void ToolBar::OnLanguage(wxCommandEvent& event) {
  int code = 0;
  for (const MenuEntry& entry : kLanguageEntries) {
    if (entry.id == event.GetId()) code = entry.id;
  }
  // Only the old mark is removed here. The new code is stored before the event is queued, so that
  // CreateZlMenu marks the right item when the menus are built again.
  if (language_menu_ != nullptr && language_menu_->FindItem(language_) != nullptr) {
    language_menu_->Check(language_, false);
  }
  language_ = code;
  wxWindow* top = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
  if (top == nullptr) return;
  // Queued, so the language changes after the menu that chose it has closed.
  auto* select = new wxCommandEvent(wxEVT_SELECT_LANGUAGE, top->GetId());
  select->SetInt(code);
  // QueueEvent takes ownership of the event, which is why it comes from `new` and is not deleted
  // here.
  top->GetEventHandler()->QueueEvent(select);
}

void ToolBar::OnMenuGotoOnLine(wxCommandEvent& event) {
  DomainOption option(ZLAppPath::GetUrlFilePath());
  const wxString& address =
      option.entry(event.GetId() == kHelpId ? DomainOption::kHelpPage : DomainOption::kSupportPage);
  // Help and Support Center share this handler and differ only in the entry they read. An empty
  // address opens nothing.
  if (!address.empty()) wxLaunchDefaultBrowser(address);
}

void ToolBar::OnCheckForUpdate(wxCommandEvent&) {
  DomainOption option(ZLAppPath::GetUrlFilePath());
  // `option` ends with this handler, while update_check_ and report_target_ are members and last
  // as long as the tool bar.
  option.StartCheckVersionNoForUpdate(update_check_, report_target_.link());
}

void ToolBar::OnMenuAbout(wxCommandEvent&) {
  auto* about = new AboutDialog(ImageUtil::GetBitmapResourceP("image/dialog/info_bg.png"),
                                ImageUtil::GetScaledBitmapP("image/title/close_normal.png"),
                                ImageUtil::GetScaledBitmapP("image/title/close_hover.png"),
                                ImageUtil::GetScaledBitmapP("image/title/close_pressed.png"),
                                GetWindowRegistry().main_window(), wxID_ANY, _("About"));
  about->Centre(wxBOTH);
  // Thread events that arrive meanwhile are handled once the box is closed.
  wxTheApp->SuspendProcessingOfPendingEvents();
  about->ShowModal();
  // Has to follow every suspend: a return added between the two would leave queued events, a
  // chosen language among them, undelivered.
  wxTheApp->ResumeProcessingOfPendingEvents();
  // The dialog was made with `new`, and closing a modal dialog only hides it, so it must be
  // destroyed explicitly.
  about->Destroy();
}

// clang-format off
wxBEGIN_EVENT_TABLE(ToolBar, wxPanel)
  EVT_BUTTON(kExportButtonId, ToolBar::OnExportButtonClicked)
  EVT_BUTTON(kListViewButtonId, ToolBar::OnListViewButtonClicked)
  EVT_BUTTON(kFilterViewButtonId, ToolBar::OnFilterViewButtonClicked)
  EVT_SEARCH(kSearchEntryId, ToolBar::OnSearchEntrySearch)
  EVT_TEXT_ENTER(kSearchEntryId, ToolBar::OnSearchEntrySearch)
  EVT_TEXT(kSearchEntryId, ToolBar::OnSearchEntrySearch)
  EVT_SEARCH_CANCEL(kSearchEntryId, ToolBar::OnSearchEntryCancel)
  // The File menu has no items for one book collection or one playlist: the
  // node menu binds those two itself.
  EVT_MENU_RANGE(kExportCatalogFirstId, kExportCatalogLastId, ToolBar::OnMenuExportCatalog)
  EVT_MENU_RANGE(kOpenFolderFirstId, kOpenFolderLastId, ToolBar::OnMenuOpenDefaultFolder)
  EVT_MENU(kQuitId, ToolBar::OnMenuQuit)
  EVT_MENU(kExportCheckedId, ToolBar::OnMenuExportChecked)
  EVT_MENU(kCheckAllId, ToolBar::OnMenuCheckAll)
  EVT_MENU(kInverseCheckedId, ToolBar::OnMenuInverseChecked)
  EVT_MENU(kClearCheckedId, ToolBar::OnMenuClearChecked)
  EVT_MENU(kOptionsId, ToolBar::OnMenuOption)
  EVT_MENU(kForgetExportedId, ToolBar::OnMenuForgetExported)
  EVT_MENU(kPairAgainId, ToolBar::OnMenuPairAgain)
  EVT_MENU(DomainLanguage::kChineseSimplified, ToolBar::OnLanguage)
  EVT_MENU(DomainLanguage::kChineseTraditional, ToolBar::OnLanguage)
  EVT_MENU(DomainLanguage::kEnglish, ToolBar::OnLanguage)
  EVT_MENU(DomainLanguage::kFrench, ToolBar::OnLanguage)
  EVT_MENU(DomainLanguage::kGerman, ToolBar::OnLanguage)
  EVT_MENU(DomainLanguage::kItalian, ToolBar::OnLanguage)
  EVT_MENU(DomainLanguage::kJapanese, ToolBar::OnLanguage)
  EVT_MENU(kHelpId, ToolBar::OnMenuGotoOnLine)
  EVT_MENU(kSupportCenterId, ToolBar::OnMenuGotoOnLine)
  EVT_MENU(kCheckForUpdateId, ToolBar::OnCheckForUpdate)
  EVT_MENU(kAboutId, ToolBar::OnMenuAbout)
  EVT_THREAD(kThreadEventUpdateCurrentExportFile, ToolBar::OnUpdateCurrentExportFile)
  EVT_THREAD(kThreadEventShowFileExistDialog, ToolBar::OnShowFileExistDialog)
  EVT_THREAD(kThreadEventUpdateProgressStep, ToolBar::OnUpdateProgressStep)
  EVT_THREAD(kThreadEventExportComplete, ToolBar::OnExportComplete)
wxEND_EVENT_TABLE()
