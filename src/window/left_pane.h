#ifndef GLIDEPATH_WINDOW_LEFT_PANE_H
#define GLIDEPATH_WINDOW_LEFT_PANE_H

#include <cstdint>

#include <plist/plist.h>
#include <wx/custombgwin.h>
#include <wx/panel.h>
#include <wx/treebase.h>

#include "core/category.h"
#include "core/thread/report_target.h"

class wxButton;
class wxComboBox;
class wxImageList;
class wxMenu;
class wxThreadEvent;
class wxTreeCtrl;
class wxTreeEvent;

/// Client data of every node of the navigation tree; its kind is a
/// CategoryCode. The catalogue is borrowed from the device record.
class NavigationTreeCtrlData : public wxTreeItemData {
 public:
  NavigationTreeCtrlData(uint32_t item_number, int32_t node_kind, plist_t node_catalogue)
      : number(item_number), kind(node_kind), catalogue(node_catalogue) {}

  uint32_t number;
  int32_t kind;
  plist_t catalogue;
};

/// User data of a node-menu command that exports one book collection or
/// playlist; the catalogue is borrowed from the device record.
class MenuItemData : public wxObject {
 public:
  explicit MenuItemData(plist_t item_catalogue) : catalogue(item_catalogue) {}

  plist_t catalogue;
};

/// The navigation pane: device selector, refresh button and category tree.
class LeftPane : public wxCustomBackgroundWindow<wxPanel> {
 public:
  LeftPane(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos,
           const wxSize& size);
  ~LeftPane() override;

  void SetupString();
  void ChangeLanguage();
  /// Labels the category nodes with their translated names and counts.
  void SetupTreeItem();
  /// Forgets the category nodes (after the tree was emptied).
  void ResetTreeItemId();

  /// Starts a detection of the connected devices.
  void ZLDetectDevice();

  void OnRefreshButtonClicked(wxCommandEvent& event);
  void OnDetectDeviceCompleted(wxThreadEvent& event);
  void OnSelectionComboBoxSelected(wxCommandEvent& event);
  void OnNavigationTreeCtrlChanged(wxTreeEvent& event);
  void OnNavigationTreeCtrlRightClick(wxTreeEvent& event);

  /// The one-command export menu of a node of `kind` (a category code other
  /// than the device's), whose command reaches the tool bar; null for any
  /// other kind. The caller deletes it.
  wxMenu* CreateNavigationPopupMenu(int kind, void* catalogue);

 private:
  void EnableCommands(bool enable);
  void AppendCategoryNodes(const wxTreeItemId& root, const Category& category, plist_t catalogue);

  wxComboBox* device_combo_box_ = nullptr;
  wxButton* refresh_button_ = nullptr;
  wxTreeCtrl* navigation_tree_ = nullptr;
  wxImageList* image_list_ = nullptr;
  wxBitmap* background_ = nullptr;
  /// The category nodes in table order; an unset id means the device has no
  /// such category.
  wxTreeItemId tree_items_[kCategoryCount];
  /// Where the detection worker reports; closed before the pane's controls go.
  ReportTarget report_target_{this};

  wxDECLARE_EVENT_TABLE();
};

#endif
