// SPDX-License-Identifier: GPL-3.0-or-later
// The camera roll over a photo library built from the input: the asset,
// album and join tables of both iOS generations, their columns and rows, or
// tables of other names and shapes; then the window's rule for hidden items
// applied both ways. Properties: every path stays inside the media area,
// albums hold only camera roll items, and the counts agree.
//
// Input: as the catalogue target's (a table count, then tables); whatever
// follows names device files.
#include <set>
#include <string>

#include "catalog.h"
#include "catalog_builder.h"
#include "core/pictures/camera_roll_rules.h"
#include "device_fuzz_support.h"
#include "fuzz_support.h"
#include "plist_values.h"

namespace {

using fuzz::Check;
using namespace glidepath;

const char* const kTables[] = {"ZASSET",     "ZGENERICASSET", "ZGENERICALBUM",
                               "Z_26ASSETS", "Z_28ASSETS",    "ZADDITIONALASSETATTRIBUTES",
                               "Z_27ASSETS"};
const char* const kColumns[] = {"Z_PK",
                                "ZDIRECTORY",
                                "ZFILENAME",
                                "ZDATECREATED",
                                "ZKIND",
                                "ZKINDSUBTYPE",
                                "ZDURATION",
                                "ZFAVORITE",
                                "ZHIDDEN",
                                "ZTRASHEDSTATE",
                                "ZADDITIONALATTRIBUTES",
                                "ZORIGINALFILESIZE",
                                "ZTITLE",
                                "Z_26ALBUMS",
                                "Z_34ASSETS",
                                "Z_FOK_34ASSETS",
                                "Z_28ALBUMS",
                                "Z_3ASSETS",
                                "Z_FOK_3ASSETS",
                                "Z_27CLUSTERS"};

uint32_t Count(plist_t group, const char* key) {
  plist_t array = DictItem(group, key);
  return array != nullptr && plist_get_node_type(array) == PLIST_ARRAY ? plist_array_get_size(array)
                                                                       : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = fuzz::MakeTempFolder(true);
  const std::string database = folder + "/Photos.sqlite";
  fuzz::ByteReader in(data, size);
  fuzz::BuildDatabase(in, database, fuzz::Names(kTables), fuzz::Names(kColumns));
  fuzz::FuzzDeviceFiles files(database);
  fuzz::MemorySource& source = files.memory();
  for (const char* path :
       {"DCIM/100APPLE/IMG_0001.HEIC", "DCIM/100APPLE/IMG_0001.MOV", "DCIM/100APPLE/IMG_0002.JPG",
        "DCIM/100APPLE/IMG_0003.mov",
        "PhotoData/Mutations/DCIM/100APPLE/IMG_0002/Adjustments/FullSizeRender.jpg"}) {
    source.AddFile(path);
  }
  while (!in.empty()) source.AddFile(in.Text(64));

  Catalogs catalogs;
  ReadPictures(files, &catalogs);
  std::set<std::string> paths;
  for (const MediaItem& item : catalogs.camera_roll) {
    for (const std::string* path : {&item.path, &item.motion, &item.edited}) {
      if (!path->empty()) Check(fuzz::IsNormalRelativePath(*path), "camera roll path " + *path);
    }
    paths.insert(item.path);
  }
  for (const ItemGroup& album : catalogs.albums) {
    for (const MediaItem& item : album.items) {
      Check(paths.count(item.path) != 0, "album item outside the camera roll " + item.path);
    }
  }
  PlistHandle roll(CatalogToPlist(catalogs, Category::kCameraRoll, 0, 0));
  if (roll.get() == nullptr) return 0;
  const uint32_t all = Count(roll.get(), "item");
  for (bool show : {false, true, false}) {
    camera_roll::ApplyShowHidden(roll.get(), show);
    Check(Count(roll.get(), "item") + Count(roll.get(), "hidden-item") == all,
          "hidden rule lost or made items");
    Check(DictUint(roll.get(), "number") == Count(roll.get(), "item"), "number and items differ");
    Check(!show || Count(roll.get(), "hidden-item") == 0, "hidden items stayed hidden");
  }
  camera_roll::LeftOutOf(roll.get());
  return 0;
}
