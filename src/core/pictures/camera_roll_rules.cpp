// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/pictures/camera_roll_rules.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/util/plist_util.h"

namespace camera_roll {
namespace {

// Sorts the catalogue's items into shown and hidden ones in place and derives the favourites from
// the shown ones. ApplyShowHidden runs Split on the catalogue and then on each album; Split
// gathers copies of both lists through AllItems, deals them out again and replaces the old arrays.
// MakeFavorites must come last because it reads the catalogue's new "item" array. The "at" number
// stored in each item lets a later call with the other choice restore the order.
bool IsArray(plist_t node) { return node != nullptr && plist_get_node_type(node) == PLIST_ARRAY; }
bool IsDict(plist_t node) { return node != nullptr && plist_get_node_type(node) == PLIST_DICT; }

// A missing key or a value that isn't a boolean counts as false.
bool Flag(plist_t item, const char* key) {
  plist_t node = plist_util::Item(item, key);
  if (node == nullptr || plist_get_node_type(node) != PLIST_BOOLEAN) return false;
  uint8_t value = 0;
  plist_get_bool_val(node, &value);
  return value != 0;
}

// Every item of a group, shown or hidden, copied, in the group's own order:
// the first application numbers them under "at".
std::vector<std::pair<uint64_t, plist_t>> AllItems(plist_t group) {
  std::vector<std::pair<uint64_t, plist_t>> all;
  for (const char* key : {"item", "hidden-item"}) {
    plist_t array = plist_util::Item(group, key);
    if (!IsArray(array)) continue;
    for (uint32_t i = 0; i < plist_array_get_size(array); ++i) {
      plist_t item = plist_array_get_item(array, i);
      if (!IsDict(item)) continue;
      // Copied because the original belongs to an array that Split replaces, which frees it.
      plist_t copy = plist_copy(item);
      if (plist_util::Item(copy, "at") == nullptr) {
        // Numbered by the place in the combined list, not by i, so hidden items continue after the
        // shown ones: two shown and one hidden get 0, 1 and 2.
        plist_dict_set_item(copy, "at", plist_new_uint(all.size()));
      }
      all.emplace_back(plist_util::Unsigned(copy, "at"), copy);
    }
  }
  // Stable, so items with equal "at" values stay in the order they were gathered.
  std::stable_sort(all.begin(), all.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return all;
}

void Split(plist_t group, bool show_hidden) {
  if (!IsDict(group)) return;
  plist_t shown = plist_new_array();
  plist_t hidden = plist_new_array();
  for (auto& entry : AllItems(group)) {
    // The array takes ownership of the copy. With show_hidden everything goes to the shown list
    // and the hidden one ends up empty.
    plist_array_append_item(!show_hidden && Flag(entry.second, "hidden") ? hidden : shown,
                            entry.second);
  }
  plist_dict_set_item(group, "number", plist_new_uint(plist_array_get_size(shown)));
  plist_dict_set_item(group, "item", shown);
  plist_dict_set_item(group, "hidden-item", hidden);
}

// The favourites, in camera-roll order, from the items shown.
void MakeFavorites(plist_t catalogue) {
  plist_t items = plist_util::Item(catalogue, "item");
  plist_t favorites = plist_new_array();
  if (IsArray(items)) {
    for (uint32_t i = 0; i < plist_array_get_size(items); ++i) {
      plist_t item = plist_array_get_item(items, i);
      // Copied because a node can have only one parent, and this one stays in "item".
      if (Flag(item, "favorite")) plist_array_append_item(favorites, plist_copy(item));
    }
  }
  // Removed before counting, so an album from an earlier call doesn't outlive its last favourite.
  if (plist_util::Item(catalogue, "favorites") != nullptr) {
    plist_dict_remove_item(catalogue, "favorites");
  }
  const uint32_t count = plist_array_get_size(favorites);
  if (count == 0) {
    // Not attached to any parent yet, so it has to be freed here.
    plist_free(favorites);
    return;
  }
  plist_t album = plist_new_dict();
  plist_dict_set_item(album, "number", plist_new_uint(count));
  plist_dict_set_item(album, "item", favorites);
  plist_dict_set_item(catalogue, "favorites", album);
}

}  // namespace

void ApplyShowHidden(plist_t catalogue, bool show_hidden) {
  if (!IsDict(catalogue)) return;
  Split(catalogue, show_hidden);
  plist_t albums = Albums(catalogue);
  if (albums != nullptr) {
    for (uint32_t i = 0; i < plist_array_get_size(albums); ++i) {
      Split(plist_array_get_item(albums, i), show_hidden);
    }
  }
  MakeFavorites(catalogue);
}

LeftOut LeftOutOf(plist_t catalogue) {
  LeftOut left_out;
  plist_t hidden = plist_util::Item(catalogue, "hidden-item");
  if (IsArray(hidden)) left_out.hidden = static_cast<int>(plist_array_get_size(hidden));
  // The cap of 1073741824 keeps a huge count from the catalogue within the range of int.
  left_out.trashed =
      static_cast<int>(std::min<uint64_t>(plist_util::Unsigned(catalogue, "trashed"), 1u << 30));
  return left_out;
}

// The node returned here, as in Favorites, still belongs to the catalogue and must not be freed by
// the caller.
plist_t Albums(plist_t catalogue) {
  plist_t albums = plist_util::Item(catalogue, "albums");
  return IsArray(albums) ? albums : nullptr;
}

plist_t Favorites(plist_t catalogue) {
  plist_t favorites = plist_util::Item(catalogue, "favorites");
  return IsDict(favorites) ? favorites : nullptr;
}

}  // namespace camera_roll
