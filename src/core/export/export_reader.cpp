#include "core/export/export_reader.h"

#include <unordered_map>

#include "core/export/export_memory.h"
#include "core/util/plist_util.h"

namespace export_reader {
namespace {

using TitleOf = wxString (*)(plist_t item);

wxString ItemTitle(plist_t item) { return plist_util::String(item, "title"); }

wxString PictureItemTitle(plist_t item) { return PictureTitle(plist_util::String(item, "path")); }

void AppendItems(ExportItemList& list, plist_t group, const wxString& catalog, TitleOf title_of) {
  plist_t items = plist_util::Item(group, "item");
  if (items == nullptr || plist_get_node_type(items) != PLIST_ARRAY) return;
  const uint32_t count = plist_array_get_size(items);
  for (uint32_t i = 0; i < count; ++i) {
    plist_t item = plist_array_get_item(items, i);
    list.push_back({plist_util::String(item, "path"), catalog, title_of(item),
                    plist_util::Unsigned(item, "size"), CatalogueDate(item), ReadItemFields(item)});
    list.back().picture = ReadPictureParts(item);
  }
}

// Books and Playlists: an array of groups, each named under `name_key`.
void AppendGroups(ExportItemList& list, plist_t groups, const char* name_key) {
  if (groups == nullptr || plist_get_node_type(groups) != PLIST_ARRAY) return;
  const uint32_t count = plist_array_get_size(groups);
  for (uint32_t i = 0; i < count; ++i) {
    plist_t group = plist_array_get_item(groups, i);
    AppendItems(list, group, plist_util::String(group, name_key), ItemTitle);
  }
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
  AppendItems(list, catalogue, plist_util::String(catalogue, "catalog"), ItemTitle);
}

void GetPlaylistExportList(ExportItemList& list, plist_t catalogue) {
  AppendGroups(list, catalogue, "name");
}

void GetSubPlaylistExportList(ExportItemList& list, plist_t catalogue) {
  AppendItems(list, catalogue, plist_util::String(catalogue, "name"), ItemTitle);
}

void GetPictureExportList(ExportItemList& list, plist_t catalogue) {
  AppendItems(list, catalogue, wxString(), PictureItemTitle);
}

void AddCatalogFields(ExportItemList& list, plist_t catalogue) {
  if (list.empty() || catalogue == nullptr) return;
  std::unordered_map<std::string, plist_t> by_path;
  auto index = [&by_path](plist_t group) {
    plist_t items = plist_util::Item(group, "item");
    if (items == nullptr || plist_get_node_type(items) != PLIST_ARRAY) return;
    for (uint32_t i = 0; i < plist_array_get_size(items); ++i) {
      plist_t item = plist_array_get_item(items, i);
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
  uint8_t value = 0;
  if (cloud != nullptr && plist_get_node_type(cloud) == PLIST_BOOLEAN) {
    plist_get_bool_val(cloud, &value);
  }
  parts.cloud = value != 0;
  return parts;
}

wxString VoiceMemoTitle(plist_t item) {
  wxString name = plist_util::String(item, "name");
  return name.empty() ? ItemTitle(item) : name;
}

wxString PictureTitle(const wxString& path) {
  wxString name = path;
  name.Replace("\\", "/");
  name = name.AfterLast('/');
  const size_t dot = name.rfind('.');
  if (dot != wxString::npos && dot > 0) name.Truncate(dot);
  return name;
}

}  // namespace export_reader
