// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/category.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

// Checks the category table from two sides. The first test looks up single codes and compares the
// category found and its export command, including codes that have neither. The second walks the
// whole table and collects each property in a set, where a value used twice makes the set smaller
// than the number of categories.
TEST(CategoryTest, EveryCodeFindsItsCategoryAndItsExportCommand) {
  const struct {
    int code;
    int category;  // code of the category found, 0 for none
    int export_id;
    const char* export_label;
  } cases[] = {
      {kCategoryDevice, 0, 0, nullptr},
      {kCategoryMusic, kCategoryMusic, 236, "Export All Music"},
      {kCategoryBooks, kCategoryBooks, 241, "Export All Books"},
      {kCategoryOneBookCollection, kCategoryBooks, 242, "Export Selected Book"},
      {kCategoryRingtones, kCategoryRingtones, 243, "Export All Ringtones"},
      {kCategoryOnePlaylist, kCategoryPlaylists, 245, "Export Selected Playlist"},
      {kCategoryPhotos, kCategoryPhotos, 248, "Export All Photos"},
      {14, 0, 0, nullptr},
      {-1, 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const Category* category = FindCategory(c.code);
    EXPECT_EQ(category != nullptr ? static_cast<int>(category->code) : 0, c.category);
    // A group code is one that finds a category with a different code: kCategoryOneBookCollection
    // finds kCategoryBooks, so it is one, while kCategoryBooks finds itself and is not.
    EXPECT_EQ(IsGroupCode(c.code), c.category != 0 && c.category != c.code);
    EXPECT_EQ(ExportCatalogId(c.code), c.export_id);
    const char* label = ExportCatalogLabel(c.code);
    // A null label counts as empty on both sides, since a std::string must not be built from a
    // null pointer.
    EXPECT_EQ(label != nullptr ? std::string(label) : "", c.export_label ? c.export_label : "");
  }
}

// Each category owns its catalogue, folder, key and commands: a copied row
// that was not fully edited would share one with another category.
TEST(CategoryTest, NoTwoCategoriesShareWhatIsTheirOwn) {
  std::set<int> codes, export_ids, folder_ids, change_ids, images;
  std::set<std::string> keys, folders, names;
  // Member pointers have no order; the members they name in one record do.
  DeviceContext record;
  OptionConfig options;
  std::set<const void*> catalogues, fields;
  for (const Category& category : kCategories) {
    codes.insert(category.code);
    // kCategoryDevice as group code means the category has no group; inserting it would add a code
    // that belongs to no category.
    if (category.group_code != kCategoryDevice) codes.insert(category.group_code);
    export_ids.insert(ExportCatalogId(category.code));
    folder_ids.insert(OpenFolderId(category));
    change_ids.insert(ChangeFolderId(category));
    images.insert(TreeImageIndex(category));
    keys.insert(category.option_key);
    folders.insert(category.export_folder);
    names.insert(category.name);
    catalogues.insert(&(record.*category.catalogue));
    fields.insert(&(options.*category.folder));
  }
  // The categories' own codes and their group codes share one set, so a group code equal to some
  // category's code would also lower this number.
  EXPECT_EQ(codes.size(), 13u);
  for (const auto* ids : {&export_ids, &folder_ids, &change_ids, &images}) {
    EXPECT_EQ(ids->size(), static_cast<size_t>(kCategoryCount));
  }
  EXPECT_EQ(*folder_ids.begin(), kOpenFolderFirstId);
  EXPECT_EQ(*folder_ids.rbegin(), kOpenFolderLastId);
  EXPECT_EQ(*change_ids.begin(), kChangeFolderFirstId);
  EXPECT_EQ(*change_ids.rbegin(), kChangeFolderLastId);
  // The categories' images follow the device images in the same list, so the lowest index equals
  // the number of those.
  EXPECT_EQ(*images.begin(), kDeviceTreeImageCount);
  for (size_t size :
       {keys.size(), folders.size(), names.size(), catalogues.size(), fields.size()}) {
    EXPECT_EQ(size, static_cast<size_t>(kCategoryCount));
  }
}

}  // namespace
