// SPDX-License-Identifier: GPL-3.0-or-later
// The camera roll and the synced photos from their folders. The photo
// library's database, where it can be read, adds dates, kinds, lengths, the
// hidden, favourite and recently-deleted marks, the user's albums and which
// originals are only in iCloud; without it the folders alone stand.
#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "catalog_builder.h"
#include "path_rules.h"
#include "photo_library.h"

namespace glidepath {
namespace {

constexpr int kPictureDepth = 3;
constexpr const char* kRenderName = "FullSizeRender";

bool IsPictureName(const std::string& name) {
  static const std::set<std::string> kExtensions = {"jpg", "jpeg", "png", "heic", "heif", "gif",
                                                    "tif", "tiff", "bmp", "webp", "dng",  "mov",
                                                    "mp4", "m4v",  "3gp", "avi"};
  return kExtensions.count(LowerExtension(name)) != 0;
}

bool IsStillName(const std::string& name) {
  static const std::set<std::string> kExtensions = {"heic", "heif", "jpg", "jpeg", "png", "dng"};
  return kExtensions.count(LowerExtension(name)) != 0;
}

bool IsMotionName(const std::string& name) { return LowerExtension(name) == "mov"; }

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A Live Photo's two files share their folder and stem.
std::string PairKey(const std::string& path) {
  return JoinPath(FolderOf(path), StemOf(BaseName(path)));
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

struct Walked {
  std::vector<MediaItem> items;
  /// Folders whose listing was read: a library asset missing from one of
  /// them is not on the device.
  std::set<std::string> folders;
};

void AddPicture(const PhotoLibrary& library, const std::string& path, uint64_t size, int64_t mtime,
                Walked* walked) {
  MediaItem picture;
  picture.path = path;
  picture.size = size;
  int64_t when = mtime;
  auto known = library.assets.find(path);
  if (known != library.assets.end()) {
    const PhotoAsset& asset = known->second;
    if (asset.created != 0) when = asset.created;
    picture.taken = asset.created;
    picture.time_ms = asset.kind == kAssetKindVideo ? asset.duration_ms : 0;
    picture.favorite = asset.favorite;
    picture.hidden = asset.hidden;
  }
  picture.date = FormatLocalTime(static_cast<std::time_t>(when));
  walked->items.push_back(std::move(picture));
}

struct Folder {
  std::string path;
  int depth;
};

// A stat'ed entry: a folder to list next, or a picture.
void Place(const PhotoLibrary& library, const std::string& path, const SourceEntry& entry,
           int depth, std::vector<Folder>* next, Walked* walked) {
  if (entry.kind == SourceEntry::kFolder) {
    next->push_back({path, depth + 1});
  } else if (entry.kind == SourceEntry::kFile && IsPictureName(BaseName(path))) {
    AddPicture(library, path, entry.size, entry.mtime, walked);
  }
}

// Lists `top` and the folders below it, a level at a time. Over USB every
// request is a round trip: a picture whose date and size the library gives
// costs none, and a level's listings and the stats of the entries the
// library does not know go as one batch each, which the source may keep in
// flight together.
void WalkPictures(MediaSource& source, const PhotoLibrary& library,
                  const std::unordered_set<std::string>& library_folders, const std::string& top,
                  Walked* walked) {
  std::vector<Folder> folders = {{top, 1}};
  while (!folders.empty()) {
    folders.erase(std::remove_if(folders.begin(), folders.end(),
                                 [](const Folder& folder) { return folder.depth > kPictureDepth; }),
                  folders.end());
    std::vector<std::string> paths;
    for (const Folder& folder : folders) paths.push_back(folder.path);
    std::vector<std::vector<SourceEntry>> lists;
    std::vector<char> listed;
    source.ListAll(paths, &lists, &listed);
    std::vector<Folder> next;
    std::vector<std::string> unstated;
    std::vector<int> depths;
    for (size_t f = 0; f < folders.size(); ++f) {
      const Folder& folder = folders[f];
      if (!listed[f]) continue;
      walked->folders.insert(folder.path);
      for (const SourceEntry& entry : lists[f]) {
        if (entry.name[0] == '.') continue;
        std::string path = JoinPath(folder.path, entry.name);
        if (entry.has_stat) {
          Place(library, path, entry, folder.depth, &next, walked);
          continue;
        }
        // A folder the library keeps pictures in is listed without a stat; if
        // it is not one after all, its listing fails as the stat would have.
        if (library_folders.count(path) != 0 && !IsPictureName(entry.name)) {
          next.push_back({path, folder.depth + 1});
          continue;
        }
        auto known = library.assets.find(path);
        if (known != library.assets.end() && known->second.created != 0 &&
            known->second.size != 0 && IsPictureName(entry.name)) {
          AddPicture(library, path, known->second.size, 0, walked);
          continue;
        }
        unstated.push_back(std::move(path));
        depths.push_back(folder.depth);
      }
    }
    std::vector<SourceEntry> stats;
    std::vector<char> found;
    source.StatAll(unstated, &stats, &found);
    for (size_t i = 0; i < unstated.size(); ++i) {
      if (found[i]) Place(library, unstated[i], stats[i], depths[i], &next, walked);
    }
    folders = std::move(next);
  }
}

// A still and the motion clip beside it are one item. The library's word
// decides where it has one for the still; else the stem alone does, unless
// the library lists the clip as a video of its own.
void PairLivePhotos(const PhotoLibrary& library, std::vector<MediaItem>* items) {
  std::unordered_map<std::string, size_t> motions;
  for (size_t i = 0; i < items->size(); ++i) {
    if (IsMotionName(BaseName((*items)[i].path))) motions.emplace(PairKey((*items)[i].path), i);
  }
  if (motions.empty()) return;
  std::vector<bool> taken(items->size(), false);
  for (MediaItem& still : *items) {
    if (!IsStillName(BaseName(still.path))) continue;
    auto motion = motions.find(PairKey(still.path));
    if (motion == motions.end() || taken[motion->second]) continue;
    const MediaItem& clip = (*items)[motion->second];
    auto asset = library.assets.find(still.path);
    const bool live = asset != library.assets.end()
                          ? asset->second.subtype == kAssetSubtypeLive
                          : library.assets.find(clip.path) == library.assets.end();
    if (!live) continue;
    still.motion = clip.path;
    still.motion_size = clip.size;
    still.size += clip.size;
    taken[motion->second] = true;
  }
  size_t kept = 0;
  for (size_t i = 0; i < items->size(); ++i) {
    if (taken[i]) continue;
    if (kept != i) (*items)[kept] = std::move((*items)[i]);
    ++kept;
  }
  items->resize(kept);
}

// Items in "Recently Deleted" are left out and counted.
uint32_t LeaveOutTrashed(const PhotoLibrary& library, std::vector<MediaItem>* items) {
  const size_t before = items->size();
  items->erase(std::remove_if(items->begin(), items->end(),
                              [&library](const MediaItem& item) {
                                auto asset = library.assets.find(item.path);
                                return asset != library.assets.end() && asset->second.trashed;
                              }),
               items->end());
  return static_cast<uint32_t>(before - items->size());
}

// Assets the library holds in a camera-roll folder that was listed without
// them: with "Optimize iPhone Storage" their originals are only in iCloud.
void AddCloudOnly(const PhotoLibrary& library, const Walked& walked,
                  std::vector<MediaItem>* items) {
  std::set<std::string> present;
  for (const MediaItem& item : *items) {
    present.insert(item.path);
    if (!item.motion.empty()) present.insert(item.motion);
  }
  for (const auto& entry : library.assets) {
    const std::string& path = entry.first;
    const PhotoAsset& asset = entry.second;
    if (asset.trashed || present.count(path) != 0 || walked.folders.count(FolderOf(path)) == 0 ||
        !IsPictureName(BaseName(path))) {
      continue;
    }
    MediaItem picture;
    picture.path = path;
    picture.size = asset.size;
    picture.taken = asset.created;
    picture.date = FormatLocalTime(static_cast<std::time_t>(asset.created));
    picture.time_ms = asset.kind == kAssetKindVideo ? asset.duration_ms : 0;
    picture.favorite = asset.favorite;
    picture.hidden = asset.hidden;
    picture.cloud = true;
    items->push_back(std::move(picture));
  }
}

// The device keeps the render of an edited picture under
// PhotoData/Mutations/<its folder>/<its stem>/Adjustments/FullSizeRender.*.
// One listing of the edited camera folders, one per such folder and one per
// edited picture, each kind as a batch; the renders' stats as a fourth.
void FindEdits(MediaSource& source, std::vector<MediaItem>* items) {
  const std::string camera = std::string(media_paths::kCameraFolder) + "/";
  // Only the camera folders that have edits at all are listed further.
  std::vector<SourceEntry> with_edits;
  std::set<std::string> edited_folders;
  if (source.List(JoinPath(media_paths::kEditFolder, media_paths::kCameraFolder), &with_edits)) {
    for (const SourceEntry& entry : with_edits) edited_folders.insert(entry.name);
  }
  std::vector<std::string> folders;
  std::unordered_map<std::string, size_t> folder_index;
  for (const MediaItem& item : *items) {
    if (item.cloud || !StartsWith(item.path, camera)) continue;
    const std::string folder = FolderOf(item.path);
    if (folder.size() > camera.size()) {
      const std::string below = folder.substr(camera.size());
      if (edited_folders.count(below.substr(0, below.find('/'))) == 0) continue;
    }
    if (folder_index.emplace(folder, folders.size()).second) folders.push_back(folder);
  }
  std::vector<std::string> mutations;
  for (const std::string& folder : folders) {
    mutations.push_back(JoinPath(media_paths::kEditFolder, folder));
  }
  std::vector<std::vector<SourceEntry>> lists;
  std::vector<char> listed;
  source.ListAll(mutations, &lists, &listed);
  std::vector<std::set<std::string>> edited_stems(folders.size());
  for (size_t f = 0; f < folders.size(); ++f) {
    for (const SourceEntry& entry : lists[f]) edited_stems[f].insert(entry.name);
  }

  std::vector<MediaItem*> edited;
  std::vector<std::string> adjustments;
  for (MediaItem& item : *items) {
    if (item.cloud || !StartsWith(item.path, camera)) continue;
    auto found_folder = folder_index.find(FolderOf(item.path));
    if (found_folder == folder_index.end()) continue;
    const size_t f = found_folder->second;
    const std::string stem = StemOf(BaseName(item.path));
    if (edited_stems[f].count(stem) == 0) continue;
    edited.push_back(&item);
    adjustments.push_back(JoinPath(JoinPath(mutations[f], stem), "Adjustments"));
  }
  source.ListAll(adjustments, &lists, &listed);

  // The renders each listing offers, in its order; the first that is a file wins.
  struct Render {
    size_t edit;
    std::string path;
    SourceEntry entry;
  };
  std::vector<Render> renders;
  std::vector<std::string> unstated;
  std::vector<size_t> unstated_render;
  for (size_t e = 0; e < edited.size(); ++e) {
    if (!listed[e]) continue;
    for (const SourceEntry& entry : lists[e]) {
      if (StemOf(entry.name) != kRenderName || !IsPictureName(entry.name)) continue;
      renders.push_back({e, JoinPath(adjustments[e], entry.name), entry});
      if (!entry.has_stat) {
        unstated.push_back(renders.back().path);
        unstated_render.push_back(renders.size() - 1);
      }
    }
  }
  std::vector<SourceEntry> stats;
  std::vector<char> found;
  source.StatAll(unstated, &stats, &found);
  std::vector<char> usable(renders.size(), 1);
  for (size_t i = 0; i < unstated.size(); ++i) {
    Render& render = renders[unstated_render[i]];
    usable[unstated_render[i]] = found[i];
    if (found[i]) render.entry = stats[i];
  }
  for (size_t r = 0; r < renders.size(); ++r) {
    MediaItem& item = *edited[renders[r].edit];
    if (!usable[r] || renders[r].entry.kind != SourceEntry::kFile || !item.edited.empty()) continue;
    item.edited = renders[r].path;
    item.edited_size = renders[r].entry.size;
  }
}

void SortByPath(std::vector<MediaItem>* items) {
  std::stable_sort(items->begin(), items->end(),
                   [](const MediaItem& a, const MediaItem& b) { return a.path < b.path; });
}

std::vector<ItemGroup> Albums(const PhotoLibrary& library, const std::vector<MediaItem>& roll) {
  std::unordered_map<std::string, size_t> by_path;
  for (size_t i = 0; i < roll.size(); ++i) by_path.emplace(roll[i].path, i);
  std::vector<ItemGroup> albums;
  for (const PhotoAlbum& album : library.albums) {
    ItemGroup group;
    group.name = album.name;
    std::set<size_t> seen;
    for (const std::string& path : album.paths) {
      auto item = by_path.find(path);
      if (item != by_path.end() && seen.insert(item->second).second) {
        group.items.push_back(roll[item->second]);
      }
    }
    albums.push_back(std::move(group));
  }
  return albums;
}

// The folders the library's assets are in, and those above them.
std::unordered_set<std::string> LibraryFolders(const PhotoLibrary& library) {
  std::unordered_set<std::string> folders;
  for (const auto& asset : library.assets) {
    for (std::string folder = FolderOf(asset.first); !folder.empty(); folder = FolderOf(folder)) {
      if (!folders.insert(folder).second) break;
    }
  }
  return folders;
}

PhotoLibrary OpenPhotoLibrary(DeviceFiles& files) {
  SqliteDb db;
  if (!files.OpenDatabase(media_paths::kPhotosDatabase, &db)) return PhotoLibrary();
  return ReadPhotoLibrary(db);
}

}  // namespace

void ReadPictures(DeviceFiles& files, Catalogs* catalogs) {
  const PhotoLibrary library = OpenPhotoLibrary(files);
  const std::unordered_set<std::string> library_folders = LibraryFolders(library);
  Walked roll;
  WalkPictures(files.source(), library, library_folders, media_paths::kCameraFolder, &roll);
  WalkPictures(files.source(), library, library_folders, media_paths::kCloudPhotoFolder, &roll);
  SortByPath(&roll.items);
  PairLivePhotos(library, &roll.items);
  catalogs->trashed = LeaveOutTrashed(library, &roll.items);
  AddCloudOnly(library, roll, &roll.items);
  SortByPath(&roll.items);
  FindEdits(files.source(), &roll.items);
  catalogs->albums = Albums(library, roll.items);
  catalogs->camera_roll = std::move(roll.items);

  Walked synced;
  WalkPictures(files.source(), library, library_folders, media_paths::kSyncedPhotoFolder, &synced);
  SortByPath(&synced.items);
  catalogs->photos = std::move(synced.items);
}

}  // namespace glidepath
