// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/shown_place.h"

#include <vector>

#include <wx/combobox.h>
#include <wx/treectrl.h>

#include "core/category.h"
#include "core/util/plist_util.h"
#include "window/left_pane.h"
#include "window/selection_combo_box_data.h"

namespace {

// Records the selected device and tree node as a ShownPlace and finds them again later from the
// client data of the selector and the tree. Both directions name a node through GroupName, which
// gives an empty string for a kind that is no group code, so ordinary nodes are told apart by kind
// alone. Restoring has a fixed order: the device is selected first, and only then is the tree
// searched.
wxString GroupName(const NavigationTreeCtrlData& data) {
  if (!IsGroupCode(data.kind)) return wxString();
  const Category* category = FindCategory(data.kind);
  return category != nullptr ? plist_util::String(data.catalogue, category->group_label_key)
                             : wxString();
}

}  // namespace

// Without a selected device the result is empty() and ShowPlace refuses it; with a device but no
// selected node, `kind` stays -1.
ShownPlace CurrentPlace(wxComboBox* devices, wxTreeCtrl* tree) {
  ShownPlace place;
  const int selection = devices->GetSelection();
  if (selection == wxNOT_FOUND) return place;
  const auto* device = dynamic_cast<SelectionComboBoxData*>(devices->GetClientObject(selection));
  if (device == nullptr) return place;
  place.device_type = device->context.type;
  place.device_id = device->context.id;
  const wxTreeItemId item = tree->GetSelection();
  const auto* node =
      item.IsOk() ? static_cast<NavigationTreeCtrlData*>(tree->GetItemData(item)) : nullptr;
  if (node != nullptr) {
    place.kind = node->kind;
    place.group = GroupName(*node);
  }
  return place;
}

bool ShowPlace(const ShownPlace& place, wxComboBox* devices, wxTreeCtrl* tree, wxEvtHandler* pane) {
  if (place.empty()) return false;
  for (unsigned i = 0; i < devices->GetCount(); ++i) {
    const auto* device = dynamic_cast<SelectionComboBoxData*>(devices->GetClientObject(i));
    if (device == nullptr || device->context.id != place.device_id ||
        device->context.type != place.device_type) {
      continue;
    }
    // SetSelection raises no event itself, so one is sent by hand. ProcessEvent runs the handlers
    // before it returns, which the tree search below relies on. A device already selected is left
    // alone and its handlers do not run again.
    if (devices->GetSelection() != static_cast<int>(i)) {
      devices->SetSelection(i);
      wxCommandEvent select(wxEVT_COMBOBOX, kDeviceComboBoxId);
      select.SetEventObject(devices);
      select.SetInt(static_cast<int>(i));
      pane->ProcessEvent(select);
    }
    // The device's root is selected now; its node, when it is still there.
    std::vector<wxTreeItemId> pending;
    if (tree->GetRootItem().IsOk()) pending.push_back(tree->GetRootItem());
    while (!pending.empty()) {
      const wxTreeItemId item = pending.back();
      pending.pop_back();
      // The cast is unchecked: item data in this tree must be NavigationTreeCtrlData or null. An
      // item without data cannot match, but its children are still searched.
      const auto* node = static_cast<NavigationTreeCtrlData*>(tree->GetItemData(item));
      if (node != nullptr && node->kind == place.kind && GroupName(*node) == place.group) {
        if (tree->GetSelection() != item) tree->SelectItem(item);
        break;
      }
      wxTreeItemIdValue cookie;
      for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
           child = tree->GetNextChild(item, cookie)) {
        pending.push_back(child);
      }
    }
    // Also true when no node matched; the tree then keeps the selection it had before the search.
    return true;
  }
  return false;
}
