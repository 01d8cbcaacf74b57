// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/export/export_reader.h"

#include <algorithm>
#include <unordered_map>

#include "core/export/export_memory.h"
#include "core/util/plist_util.h"

namespace export_reader {
namespace {

using TitleOf = wxString (*)(plist_t item);

wxString ItemTitle(plist_t item) { return plist_util::String(item, "title"); }

wxString PictureItemTitle(plist_t item) { return PictureTitle(plist_util::String(item, "path")); }

// Shared by all the list readers, which differ in the title function and the group they pass. A
// group without an "item" array adds nothing.
void AppendItems(ExportItemList& list, plist_t group, const wxString& catalog, TitleOf title_of,
                 int32_t group_index = -1) {
  plist_t items = plist_util::Item(group, "item");
  if (items == nullptr || plist_get_node_type(items) != PLIST_ARRAY) return;
  const uint32_t count = plist_array_get_size(items);
  // Geometric, so that reserving group by group stays linear.
  if (list.size() + count > list.capacity()) {
    // With 100 items in a full list of capacity 100, a group of 10 reserves 200 places rather than
    // 110.
    list.reserve(std::max<size_t>(list.size() + count, 2 * list.capacity()));
  }
  for (uint32_t i = 0; i < count; ++i) {
    plist_t item = plist_array_get_item(items, i);
    // The values are given by position, so their order has to follow that of ExportItemInfo.
    list.push_back({plist_util::String(item, "path"), catalog, title_of(item),
                    plist_util::Unsigned(item, "size"), CatalogueDate(item), ReadItemFields(item)});
    // ExportNaming::Folder uses this as an index into the folders made from the group names, so it
    // must count groups as GroupNames does; -1 makes it go by the catalog text instead.
    list.back().group = group_index;
    list.back().picture = ReadPictureParts(item);
  }
}

// Books and Playlists: an array of groups, each named under `name_key`.
void AppendGroups(ExportItemList& list, plist_t groups, const char* name_key) {
  if (groups == nullptr || plist_get_node_type(groups) != PLIST_ARRAY) return;
  const uint32_t count = plist_array_get_size(groups);
  for (uint32_t i = 0; i < count; ++i) {
    plist_t group = plist_array_get_item(groups, i);
    // The index counts array entries, including groups that turn out to have no items, which keeps
    // it in step with GroupNames.
    AppendItems(list, group, plist_util::String(group, name_key), ItemTitle,
                static_cast<int32_t>(i));
  }
}

// One group of its Books or Playlists array, which gives its place.
void AppendGroup(ExportItemList& list, plist_t group, const char* name_key) {
  // Taking the index from the parent array gives a group exported alone the same number as
  // AppendGroups would give it.
  AppendItems(list, group, plist_util::String(group, name_key), ItemTitle,
              plist_util::IndexInArray(group));
}

}  // namespace

void GetExportList(ExportItemList& list, plist_t catalogue) {
  AppendItems(list, catalogue, wxString(), ItemTitle);
}

void GetVoiceMemoExportList(ExportItemList& list, plist_t catalogue) {
  AppendItems(list, catalogue, wxString(), VoiceMemoTitle);
}

void GetBookExportList(ExportItemList& list, plist_t catalogue) {
  AppendGroups(list, catalogue, "catalog");
}

void GetSubBookExportList(ExportItemList& list, plist_t catalogue) {
  AppendGroup(list, catalogue, "catalog");
}

void GetPlaylistExportList(ExportItemList& list, plist_t catalogue) {
  AppendGroups(list, catalogue, "name");
}

void GetSubPlaylistExportList(ExportItemList& list, plist_t catalogue) {
  AppendGroup(list, catalogue, "name");
}

void GetPictureExportList(ExportItemList& list, plist_t catalogue) {
  AppendItems(list, catalogue, wxString(), PictureItemTitle);
}

// Accepts either the whole array or one group in it. A dictionary that is not an array's element,
// such as a plain category, yields no names.
std::vector<wxString> GroupNames(plist_t catalogue) {
  std::vector<wxString> names;
  plist_t groups = catalogue;
  if (groups != nullptr && plist_get_node_type(groups) != PLIST_ARRAY) {
    groups = plist_util::IndexInArray(groups) >= 0 ? plist_get_parent(groups) : nullptr;
  }
  if (groups == nullptr) return names;
  const uint32_t count = plist_array_get_size(groups);
  for (uint32_t i = 0; i < count; ++i) {
    plist_t group = plist_array_get_item(groups, i);
    // A book collection is named under "catalog", a playlist under "name".
    wxString name;
    if (!plist_util::ReadString(group, "catalog", &name)) name = plist_util::String(group, "name");
    // A group without a name is still added, as an empty text: leaving it out would shift the
    // index of every group after it.
    names.push_back(name);
  }
  return names;
}

// Indexes the catalogue by device path first, then looks each row up once. Only the fields and
// picture parts are replaced; title, size, date and group stay as the row gave them.
void AddCatalogFields(ExportItemList& list, plist_t catalogue) {
  if (list.empty() || catalogue == nullptr) return;
  std::unordered_map<std::string, plist_t> by_path;
  auto index = [&by_path](plist_t group) {
    plist_t items = plist_util::Item(group, "item");
    if (items == nullptr || plist_get_node_type(items) != PLIST_ARRAY) return;
    for (uint32_t i = 0; i < plist_array_get_size(items); ++i) {
      plist_t item = plist_array_get_item(items, i);
      // emplace keeps the first item of a path, so a track held by several playlists takes its
      // fields from the earliest one. The map borrows the nodes, so the catalogue must stay
      // unchanged until the loop below is done.
      by_path.emplace(plist_util::String(item, "path").utf8_string(), item);
    }
  };
  if (plist_get_node_type(catalogue) == PLIST_ARRAY) {
    for (uint32_t i = 0; i < plist_array_get_size(catalogue); ++i) {
      index(plist_array_get_item(catalogue, i));
    }
  } else {
    index(catalogue);
  }
  for (ExportItemInfo& item : list) {
    auto found = by_path.find(item.path.utf8_string());
    // A row whose path the catalogue does not have keeps what it came with.
    if (found == by_path.end()) continue;
    item.fields = ReadItemFields(found->second);
    item.picture = ReadPictureParts(found->second);
  }
}

PictureParts ReadPictureParts(plist_t item) {
  PictureParts parts;
  parts.motion = plist_util::String(item, "live");
  parts.motion_size = plist_util::Unsigned(item, "live-size");
  parts.edited = plist_util::String(item, "edited");
  parts.edited_size = plist_util::Unsigned(item, "edited-size");
  plist_t cloud = plist_util::Item(item, "cloud");
  // Stays 0 when "cloud" is missing or is not a boolean, so such an item reads as not in the
  // cloud.
  uint8_t value = 0;
  if (cloud != nullptr && plist_get_node_type(cloud) == PLIST_BOOLEAN) {
    plist_get_bool_val(cloud, &value);
  }
  parts.cloud = value != 0;
  return parts;
}

wxString VoiceMemoTitle(plist_t item) {
  wxString name = plist_util::String(item, "name");
  // An empty "name" falls back to the title just as a missing one does.
  return name.empty() ? ItemTitle(item) : name;
}

wxString PictureTitle(const wxString& path) {
  wxString name = path;
  name.Replace("\\", "/");
  name = name.AfterLast('/');
  const size_t dot = name.rfind('.');
  // Only the last extension goes: "IMG.1.jpg" becomes "IMG.1". The test for dot > 0 keeps ".jpg"
  // whole, which would otherwise leave an empty title.
  if (dot != wxString::npos && dot > 0) name.Truncate(dot);
  return name;
}

}  // namespace export_reader
