// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/device_content_view.h"

#include <wx/menu.h>
#include <wx/renderer.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "core/browse/media_list.h"
#include "window/base/accessible.h"
#include "window/left_pane.h"
#include "window/media_list_model.h"
#include "window/picture_grid_view.h"
#include "window/tool_bar.h"
#include "window/window_registry.h"

namespace {

// Commands of the shared pop-up menu (export checked, check all, inverse, clear).
constexpr int kFirstListMenuCommand = kExportCheckedId;
// Bind includes both ends of the range, so the ids of the menu's commands must lie between these
// two for BindMenuCommands to forward them.
constexpr int kLastListMenuCommand = kClearCheckedId;
// Gives null when the sender is not a data view list; the handlers either test for that or pass it
// to functions that accept null.
wxDataViewCtrl* ListOf(wxEvent& event) {
  return wxDynamicCast(event.GetEventObject(), wxDataViewCtrl);
}

// The filter lists by window id, genre first, and the field each narrows by.
constexpr int kFilterIds[] = {kGenreFilterListId, kArtistFilterListId, kAlbumFilterListId};
// Runs parallel to kFilterIds and filter_models_: one index names the same filter in all three.
constexpr browse::Field kFilterFields[] = {browse::Field::kGenre, browse::Field::kArtist,
                                           browse::Field::kAlbum};

// Returns -1 for an id that is no filter list; callers must test for it before indexing.
int FilterIndex(int filter_id) {
  for (int i = 0; i < 3; ++i) {
    if (kFilterIds[i] == filter_id) return i;
  }
  return -1;
}

}  // namespace

// Child events travel up to this panel and are told apart by window id, so each list must be
// created with the id used here. Selection changes of the public and filter lists are missing on
// purpose of BindFilterSelectionChangedEvent, which binds them so that they can be unbound again.
wxBEGIN_EVENT_TABLE(DeviceContentView, wxPanel)
  EVT_DATAVIEW_COLUMN_HEADER_CLICK(kPublicListViewId,
                                   DeviceContentView::OnPublicColumnHeaderClicked)
  EVT_DATAVIEW_ITEM_VALUE_CHANGED(kPublicListViewId, DeviceContentView::OnPublicValueChanged)
  EVT_DATAVIEW_ITEM_CONTEXT_MENU(kPublicListViewId, DeviceContentView::OnPublicItemContextMenu)
  EVT_DATAVIEW_COLUMN_HEADER_CLICK(kCameraRollListViewId,
                                   DeviceContentView::OnPictureColumnHeaderClicked)
  EVT_DATAVIEW_COLUMN_HEADER_CLICK(kPhotoListViewId,
                                   DeviceContentView::OnPictureColumnHeaderClicked)
  EVT_DATAVIEW_SELECTION_CHANGED(kCameraRollListViewId,
                                 DeviceContentView::OnPictureSelectionChanged)
  EVT_DATAVIEW_SELECTION_CHANGED(kPhotoListViewId, DeviceContentView::OnPictureSelectionChanged)
  EVT_DATAVIEW_ITEM_VALUE_CHANGED(kCameraRollListViewId, DeviceContentView::OnPictureValueChanged)
  EVT_DATAVIEW_ITEM_VALUE_CHANGED(kPhotoListViewId, DeviceContentView::OnPictureValueChanged)
  EVT_DATAVIEW_ITEM_CONTEXT_MENU(kCameraRollListViewId, DeviceContentView::OnPictureItemContextMenu)
  EVT_DATAVIEW_ITEM_CONTEXT_MENU(kPhotoListViewId, DeviceContentView::OnPictureItemContextMenu)
  EVT_LIST_ITEM_SELECTED(kCameraRollIconViewId, DeviceContentView::OnPictureIconItemSelected)
  EVT_LIST_ITEM_SELECTED(kPhotoIconViewId, DeviceContentView::OnPictureIconItemSelected)
  EVT_LIST_ITEM_DESELECTED(kCameraRollIconViewId, DeviceContentView::OnPictureIconItemDeselected)
  EVT_LIST_ITEM_DESELECTED(kPhotoIconViewId, DeviceContentView::OnPictureIconItemDeselected)
  EVT_LIST_ITEM_RIGHT_CLICK(kCameraRollIconViewId, DeviceContentView::OnPictureIconItemRightClick)
  EVT_LIST_ITEM_RIGHT_CLICK(kPhotoIconViewId, DeviceContentView::OnPictureIconItemRightClick)
wxEND_EVENT_TABLE()

DeviceContentView::DeviceContentView(wxBitmap* background, wxWindow* parent, wxWindowID id,
                                     const wxPoint& pos, const wxSize& size)
    : background_(background) {
  // The window must exist before the background, the sizer and the child views can be attached to
  // it.
  Create(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE);
  if (background_ != nullptr) SetBackgroundBitmap(*background_);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  SetSizer(sizer);

  WindowRegistry& app = GetWindowRegistry();
  public_view_ = CreatePublicView();
  camera_roll_icon_view_ = CreateCameraRollIconView();
  camera_roll_list_view_ = CreateCameraRollListView();
  photo_icon_view_ = CreatePhotoIconView();
  photo_list_view_ = CreatePhotoListView();
  // All five views sit in one sizer with the same proportion. Hidden windows take no room there,
  // so whichever one ZLShowView shows fills the panel; until then none is visible.
  for (int view = 0; view < kContentViewCount; ++view) {
    sizer->Add(View(view), 1, wxEXPAND);
    View(view)->Hide();
  }
  app.public_view_splitter_ = public_view_;
  app.camera_roll_icon_view_ = camera_roll_icon_view_;
  app.camera_roll_list_view_ = camera_roll_list_view_;
  app.photo_icon_view_ = photo_icon_view_;
  app.photo_list_view_ = photo_list_view_;

  // Both this and SetupString use the lists without null tests, so they come after every view has
  // been made.
  BindFilterSelectionChangedEvent();
  SetupString();
}

// The panel owns the bitmap handed to the constructor.
DeviceContentView::~DeviceContentView() { delete background_; }

// Callers loop from 0 to kContentViewCount and use the result untested, so each value in that
// range needs a case here. Other values give null, which ZLShowView and ZLIsShown handle.
wxWindow* DeviceContentView::View(int view) const {
  switch (view) {
    case kContentPublicView:
      return public_view_;
    case kContentCameraRollIcons:
      return camera_roll_icon_view_;
    case kContentCameraRollList:
      return camera_roll_list_view_;
    case kContentPhotoIcons:
      return photo_icon_view_;
    case kContentPhotoList:
      return photo_list_view_;
    default:
      return nullptr;
  }
}

// Returns the splitter, but also fills the members for the filter lists, their models and the
// public list, which the rest of the class relies on.
wxSplitterWindow* DeviceContentView::CreatePublicView() {
  WindowRegistry& app = GetWindowRegistry();
  auto* splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                        wxSP_3DSASH | wxSP_3DBORDER, "splitter");
  auto* filter_panel = new wxPanel(splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxTAB_TRAVERSAL | wxBORDER_NONE);
  // One row of three equal cells without gaps: genre, artist and album from left to right.
  auto* grid = new wxGridSizer(1, 3, 0, 0);
  wxDataViewCtrl* filters[3] = {};
  for (int i = 0; i < 3; ++i) {
    filters[i] = new wxDataViewCtrl(filter_panel, kFilterIds[i], wxDefaultPosition, wxDefaultSize,
                                    wxDV_SINGLE | wxDV_ROW_LINES);
    FilterListModel::AppendColumn(filters[i]);
    // A new model starts with one reference and AssociateModel adds another. Once DecRef drops the
    // first, filter_models_ holds a plain pointer that is good as long as the view keeps the
    // model.
    filter_models_[i] = new FilterListModel;
    filters[i]->AssociateModel(filter_models_[i]);
    filter_models_[i]->DecRef();  // the view holds it
    grid->Add(filters[i], 1, wxEXPAND);
  }
  genre_filter_list_ = filters[0];
  artist_filter_list_ = filters[1];
  album_filter_list_ = filters[2];
  filter_panel->SetSizer(grid);

  // The view asks the model for the rows it draws: 50,000 songs are shown,
  // narrowed and ticked without a row of the toolkit's own per song.
  public_list_view_ = new wxDataViewCtrl(splitter, kPublicListViewId, wxDefaultPosition,
                                         wxDefaultSize, wxDV_MULTIPLE | wxDV_ROW_LINES);
  MediaListModel::AppendColumns(public_list_view_, MediaListLayout::kPublic);
  // The same hand-over as for the filter models: after DecRef the list holds the model and
  // public_list_model_ merely points to it.
  public_list_model_ = new MediaListModel(MediaListLayout::kPublic);
  public_list_view_->AssociateModel(public_list_model_);
  public_list_model_->DecRef();
  BindMenuCommands(public_list_view_);

  if (!splitter->IsSplit()) {
    splitter->SplitHorizontally(filter_panel, public_list_view_);
    // When the splitter changes height, the filters take 40 percent of the change: 100 pixels more
    // gives them 40 and the public list 60.
    splitter->SetSashGravity(0.4);
    // With a minimum of zero, wxSplitterWindow lets a pane be dragged away entirely; one pixel
    // keeps both panes.
    splitter->SetMinimumPaneSize(1);
  }
  // An explicit zero minimum lets the sizer shrink the splitter below the best size of its lists.
  splitter->SetMinSize(wxSize(0, 0));

  app.filter_panel_ = filter_panel;
  app.genre_filter_list_ = genre_filter_list_;
  app.artist_filter_list_ = artist_filter_list_;
  app.album_filter_list_ = album_filter_list_;
  app.public_list_view_ = public_list_view_;
  return splitter;
}

// Makes either thumbnail grid; the id alone tells the two apart in the event table.
PictureGridView* DeviceContentView::CreatePictureIconView(wxWindowID id) {
  auto* view = new PictureGridView(this, id);
  BindMenuCommands(view);
  return view;
}

PictureGridView* DeviceContentView::CreateCameraRollIconView() {
  return CreatePictureIconView(kCameraRollIconViewId);
}

PictureGridView* DeviceContentView::CreatePhotoIconView() {
  return CreatePictureIconView(kPhotoIconViewId);
}

wxDataViewCtrl* DeviceContentView::CreatePictureListView(wxWindowID id) {
  // Rows drawn from the model, as in the public list: 20,000 photos cost
  // no toolkit row each.
  auto* list = new wxDataViewCtrl(this, id, wxDefaultPosition, wxDefaultSize,
                                  wxDV_MULTIPLE | wxDV_ROW_LINES);
  MediaListModel::AppendColumns(list, MediaListLayout::kPicture);
  // No member keeps this model: the list holds it, and later code reaches it through
  // MediaListModel::Of.
  auto* model = new MediaListModel(MediaListLayout::kPicture);
  list->AssociateModel(model);
  model->DecRef();
  BindMenuCommands(list);
  return list;
}

wxDataViewCtrl* DeviceContentView::CreateCameraRollListView() {
  return CreatePictureListView(kCameraRollListViewId);
}

wxDataViewCtrl* DeviceContentView::CreatePhotoListView() {
  return CreatePictureListView(kPhotoListViewId);
}

void DeviceContentView::BindMenuCommands(wxWindow* window) {
  // The pop-up menu's commands arrive at the list it was shown over; the tool
  // bar, a sibling branch of the window tree, is where they are handled.
  window->Bind(
      wxEVT_MENU,
      [](wxCommandEvent& event) {
        // The tool bar is looked up when a command arrives, so the lists can be built before it.
        // While there is none, the command has no effect.
        if (ToolBar* tool_bar = GetWindowRegistry().tool_bar_) {
          tool_bar->GetEventHandler()->ProcessEvent(event);
        }
      },
      kFirstListMenuCommand, kLastListMenuCommand);
}

// The reference belongs to the public list's model, so it must not be kept beyond the life of that
// view.
const browse::MediaList& DeviceContentView::public_list() const {
  return public_list_model_->list();
}

FilterListModel* DeviceContentView::filter_list_model(int filter_id) const {
  const int index = FilterIndex(filter_id);
  return index >= 0 ? filter_models_[index] : nullptr;
}

// Must be paired with UnBindFilterSelectionChangedEvent. Calling it twice in a row would add
// second bindings, and one unbind would then leave the handlers active.
void DeviceContentView::BindFilterSelectionChangedEvent() {
  public_list_view_->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED,
                          &DeviceContentView::OnPublicSelectionChanged, this);
  for (wxDataViewCtrl* filter : {genre_filter_list_, artist_filter_list_, album_filter_list_}) {
    filter->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, &DeviceContentView::OnFilterSelectionChanged,
                 this);
  }
}

// Unbind finds a binding by event type, method and object, so these must stay the same as in
// BindFilterSelectionChangedEvent.
void DeviceContentView::UnBindFilterSelectionChangedEvent() {
  public_list_view_->Unbind(wxEVT_DATAVIEW_SELECTION_CHANGED,
                            &DeviceContentView::OnPublicSelectionChanged, this);
  for (wxDataViewCtrl* filter : {genre_filter_list_, artist_filter_list_, album_filter_list_}) {
    filter->Unbind(wxEVT_DATAVIEW_SELECTION_CHANGED, &DeviceContentView::OnFilterSelectionChanged,
                   this);
  }
}

void DeviceContentView::ZLShowView(int view) {
  // Everything is hidden first, so at most one view is visible whichever was shown before.
  for (int v = 0; v < kContentViewCount; ++v) View(v)->Hide();
  wxWindow* shown = View(view);
  if (shown != nullptr) {
    shown->Show();
    // Layout has to run before the sash is placed below, since it gives the newly shown view its
    // size.
    GetSizer()->Layout();
  }
  // The thumbnail loaders wait while no thumbnail view is shown.
  if (LeftPane* left = GetWindowRegistry().left_pane_) left->UpdatePictureLoaderPause();
  // An unknown id leaves here, after the loaders have been told that no view is shown.
  if (shown == nullptr) return;
  if (view == kContentPublicView) {
    // Resets the sash each time the public view is shown, to 40 percent of the height: 200 in a
    // splitter 500 high.
    public_view_->SetSashPosition(static_cast<int>(0.4 * public_view_->GetSize().GetHeight()));
  }
}

// Reports the view's own shown flag, so it can be true while the panel itself is hidden.
bool DeviceContentView::ZLIsShown(int view) const {
  wxWindow* window = View(view);
  return window != nullptr && GetSizer()->IsShown(window);
}

void DeviceContentView::ZLCheckAll(wxDataViewCtrl* list, int /*column*/, bool value) {
  // The column header handlers pass on what ListOf gave them, which may be null.
  if (list == nullptr) return;
  MediaListModel::CheckAll(list, value);
  UpdateStatusHint(list);
}

void DeviceContentView::ZLInverseChecked(wxDataViewCtrl* list, int /*column*/) {
  if (list == nullptr) return;
  MediaListModel::InverseChecked(list);
  UpdateStatusHint(list);
}

bool DeviceContentView::ZLHitTest(wxDataViewCtrl* list, const wxDataViewItem& row,
                                  wxDataViewColumn* column) {
  // A missing row or column has no cell to measure, so it counts as a miss.
  if (list == nullptr || column == nullptr || !row.IsOk()) return false;
  // Takes the pointer's position at the time of the call, not at the time of the click, and
  // converts it to the list's coordinates to compare it with the cell.
  const wxPoint mouse = list->ScreenToClient(wxGetMousePosition());
  const wxRect cell = list->GetItemRect(row, column);
  // GTK's native toggle renderer has no size of its own: the glyph is the
  // theme's check box.
  const wxSize glyph = wxRendererNative::Get().GetCheckBoxSize(list);
  // Centres the glyph in the cell. For a cell at (0, 50), 40 wide and 24 high, with a glyph of 16
  // by 16, the box starts at (12, 54); a click elsewhere in the cell is a miss.
  const wxRect box(cell.x + (cell.width - glyph.x) / 2, cell.y + (cell.height - glyph.y) / 2,
                   glyph.x, glyph.y);
  return box.Contains(mouse);
}

// Can be run again after a language change, because each title and name is looked up anew. All
// lists must exist by then.
void DeviceContentView::SetupString() {
  genre_filter_list_->GetColumn(0)->SetTitle(_("Genres"));
  artist_filter_list_->GetColumn(0)->SetTitle(_("Artists"));
  album_filter_list_->GetColumn(0)->SetTitle(_("Albums"));
  MediaListModel::SetupString(public_list_view_, MediaListLayout::kPublic);
  for (wxDataViewCtrl* list : {camera_roll_list_view_, photo_list_view_}) {
    MediaListModel::SetupString(list, MediaListLayout::kPicture);
  }
  // What a screen reader calls each list: the heading above it, or what it holds.
  ZLSetAccessibleName(genre_filter_list_, _("Genres"));
  ZLSetAccessibleName(artist_filter_list_, _("Artists"));
  ZLSetAccessibleName(album_filter_list_, _("Albums"));
  ZLSetAccessibleName(public_list_view_, _("Items"));
  ZLSetAccessibleName(camera_roll_list_view_, _("Camera Roll"));
  ZLSetAccessibleName(photo_list_view_, _("Photos"));
  ZLSetAccessible(camera_roll_icon_view_, _("Camera Roll"), AccessibleRole::kList);
  ZLSetAccessible(photo_icon_view_, _("Photos"), AccessibleRole::kList);
}

// The texts are replaced before the repaint, and Update paints at once instead of waiting for the
// event loop.
void DeviceContentView::ChangeLanguage() {
  SetupString();
  Refresh(true);
  Update();
}

// The public list is recognised by its pointer; any other window, picture list or thumbnail grid,
// gets the picture hint. Null is accepted, so handlers can pass on a failed cast.
void DeviceContentView::UpdateStatusHint(wxWindow* list) {
  ToolBar* tool_bar = GetWindowRegistry().tool_bar_;
  if (tool_bar == nullptr || list == nullptr) return;
  if (list == public_list_view_) {
    tool_bar->ZLSetStatusHintWhenPublicCheck(public_list_view_);
  } else {
    tool_bar->ZLSetStatusHintWhenPictureCheck(list);
  }
}

// Serves the public and picture lists alike. A selection ticks its rows unless a navigation key is
// down, the click was on the box itself, or the list has no MediaListModel.
void DeviceContentView::TickOnSelection(wxDataViewCtrl* list) {
  // Walking the rows with the keys moves the selection without ticking:
  // Space ticks the row the walk ends on.
  for (wxKeyCode key : {WXK_UP, WXK_DOWN, WXK_PAGEUP, WXK_PAGEDOWN, WXK_HOME, WXK_END}) {
    if (wxGetKeyState(key)) return;
  }
  wxDataViewItemArray selected;
  // The whole selection is read, not just the row named by the event, so a range picked in one go
  // is handled together.
  list->GetSelections(selected);
  // A click on the box itself toggles it through its own activation.
  if (selected.size() == 1 && ZLHitTest(list, selected[0], list->GetColumn(0))) return;
  if (MediaListModel::Of(list) == nullptr) return;
  // However many rows a shift-click selects, one pass and one recount.
  MediaListModel::CheckItems(list, selected);
  UpdateStatusHint(list);
}

void DeviceContentView::OnPublicSelectionChanged(wxDataViewEvent& event) {
  if (wxDataViewCtrl* list = ListOf(event)) TickOnSelection(list);
}

void DeviceContentView::OnPictureSelectionChanged(wxDataViewEvent& event) {
  if (wxDataViewCtrl* list = ListOf(event)) TickOnSelection(list);
}

// Clearing the selection in a filter list changes nothing: the public list keeps the rows it
// shows.
void DeviceContentView::OnFilterSelectionChanged(wxDataViewEvent& event) {
  wxDataViewCtrl* filter = ListOf(event);
  FilterListModel* model = filter != nullptr ? filter_list_model(filter->GetId()) : nullptr;
  if (model == nullptr || !filter->HasSelection()) return;
  const unsigned row = model->GetRow(filter->GetSelection());
  // Guards the index into values() below against a row the model does not have.
  if (row >= model->values().size()) return;
  FillPublicListViewAfterFilter(public_list_view_, model->values()[row], filter->GetId());
}

// Turns the filter's id into the field to compare: kArtistFilterListId has index 1 and so gives
// browse::Field::kArtist. One field and one value are passed on, not the choices still standing in
// the other filter lists.
void DeviceContentView::FillPublicListViewAfterFilter(wxDataViewCtrl* list, const wxString& value,
                                                      int filter_id) {
  MediaListModel* model = MediaListModel::Of(list);
  const int index = FilterIndex(filter_id);
  if (model == nullptr || index < 0) return;
  model->ShowFiltered(kFilterFields[index], value);
  // The rebuilt rows start unticked.
  UpdateStatusHint(list);
}

// A click on the tick column's header sets every row at once, while other headers are ignored. The
// flag is the value to set, so the first click passes true and the next false.
void DeviceContentView::OnPublicColumnHeaderClicked(wxDataViewEvent& event) {
  static bool clear = false;
  if (event.GetColumn() != 0) return;
  clear = !clear;
  ZLCheckAll(ListOf(event), 0, clear);
}

// Has its own flag, so clicks on the public list's header do not affect what the next click here
// does.
void DeviceContentView::OnPictureColumnHeaderClicked(wxDataViewEvent& event) {
  static bool clear = false;
  if (event.GetColumn() != 0) return;
  clear = !clear;
  ZLCheckAll(ListOf(event), 0, clear);
}

// Column 0 holds the ticks; a change in another column cannot alter the hint.
void DeviceContentView::OnPublicValueChanged(wxDataViewEvent& event) {
  if (event.GetColumn() == 0) UpdateStatusHint(ListOf(event));
}

void DeviceContentView::OnPictureValueChanged(wxDataViewEvent& event) {
  if (event.GetColumn() == 0) UpdateStatusHint(ListOf(event));
}

// The shared menu is shown over the list that sent the event, so its commands come back to that
// list and BindMenuCommands forwards them. Without a menu or a list nothing pops up.
void DeviceContentView::OnPublicItemContextMenu(wxDataViewEvent& event) {
  wxMenu* menu = GetWindowRegistry().edit_menu_;
  wxDataViewCtrl* list = ListOf(event);
  if (menu != nullptr && list != nullptr) list->PopupMenu(menu, event.GetPosition());
}

void DeviceContentView::OnPictureItemContextMenu(wxDataViewEvent& event) {
  OnPublicItemContextMenu(event);
}

// In the thumbnail grids a change of selection refreshes the hint directly; TickOnSelection is for
// the data view lists.
void DeviceContentView::OnPictureIconItemSelected(wxListEvent& event) {
  UpdateStatusHint(wxDynamicCast(event.GetEventObject(), wxWindow));
}

void DeviceContentView::OnPictureIconItemDeselected(wxListEvent& event) {
  UpdateStatusHint(wxDynamicCast(event.GetEventObject(), wxWindow));
}

// Shows the same menu as the lists do, but a grid sends a wxListEvent, which carries its position
// in GetPoint.
void DeviceContentView::OnPictureIconItemRightClick(wxListEvent& event) {
  wxMenu* menu = GetWindowRegistry().edit_menu_;
  auto* view = wxDynamicCast(event.GetEventObject(), wxWindow);
  if (menu != nullptr && view != nullptr) view->PopupMenu(menu, event.GetPoint());
}
