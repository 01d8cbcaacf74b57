// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo_photos.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace demo {
namespace {

// Fills a folder with the pictures and clips of a camera roll and records them as the assets and
// albums a library writer takes. WriteCameraRollShowcase drives the work: WriteHeic and WriteClip
// hand theirs to outside tools, and when one fails the item becomes a line in `skipped`. A failure
// to write a plain JPEG or make a folder ends the run with false, leaving the entries gathered so
// far but no albums. Files come before their asset entries, because an entry reads its size from
// disk. Albums come last, because they hold indexes into the finished asset list.
std::string Name(int number, const char* extension) {
  char name[32];
  snprintf(name, sizeof name, "IMG_%04d.%s", number, extension);
  return name;
}

uint64_t SizeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

}  // namespace

bool WriteHeic(const std::string& path, int width, int height, const PictureStyle& style) {
  const std::string source = path + ".source.jpg";
  if (!WriteJpeg(source, width, height, style)) return false;
  const bool made = RunTool({"heif-enc", "-q", "50", "-o", path, source});
  // The JPEG is only input for the encoder, so it goes whether or not the encoding worked.
  unlink(source.c_str());
  return made;
}

// Builds one ffmpeg command step by step. The order matters, since ffmpeg applies options to the
// file named after them: the lavfi input comes first, then the output options, and the output path
// last.
bool WriteClip(const std::string& path, bool hevc, bool faststart, double seconds, int width,
               int height, int rotate) {
  char source[96];
  snprintf(source, sizeof source, "testsrc2=size=%dx%d:rate=30", width, height);
  std::vector<std::string> args = {"ffmpeg",
                                   "-nostdin",
                                   "-loglevel",
                                   "error",
                                   "-y",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   source,
                                   "-t",
                                   std::to_string(seconds),
                                   "-pix_fmt",
                                   "yuv420p"};
  if (hevc) {
    // The tag players expect of HEVC in a QuickTime file, as the phone writes it.
    args.insert(args.end(),
                {"-c:v", "libx265", "-tag:v", "hvc1", "-x265-params", "log-level=none"});
  } else {
    args.insert(args.end(), {"-c:v", "libx264"});
  }
  // At 30 frames a second, a group of at most 30 frames puts a keyframe in at least each second.
  args.insert(args.end(), {"-preset", "ultrafast", "-g", "30"});
  if (faststart) args.insert(args.end(), {"-movflags", "+faststart"});
  if (rotate == 0) {
    args.push_back(path);
    return RunTool(args);
  }
  // The turn is written when the clip is copied, as a phone writes it: a
  // display matrix over unturned pictures.
  const std::string plain = path + ".plain.mov";
  // The name ends in .mov because ffmpeg picks the container from the extension.
  args.push_back(plain);
  // The copy runs only if the encoding succeeded, and it leaves the coded pictures as they are.
  const bool made = RunTool(args) &&
                    RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", plain, "-c",
                             "copy", "-metadata:s:v:0", "rotate=" + std::to_string(rotate), path});
  unlink(plain.c_str());
  return made;
}

bool WriteCameraRollShowcase(const std::string& root, const std::string& folder, int first_number,
                             int64_t taken, CameraRollShowcase* showcase) {
  const std::string here = root + "/" + folder;
  if (!MakeFolders(here)) return false;
  std::vector<LibraryAsset>& assets = showcase->assets;
  const size_t first = assets.size();
  // Call this after the file is written, or the size is recorded as 0. The returned reference
  // points into the vector and holds only until the next add, so callers set their one extra field
  // in the same statement. Assets lie ten minutes apart: offset 2 is taken 1200 seconds after
  // `taken`.
  auto add = [&](int offset, const char* extension, int kind, int subtype) -> LibraryAsset& {
    LibraryAsset asset;
    asset.folder = folder;
    asset.file = Name(first_number + offset, extension);
    asset.taken = taken + offset * 600;
    asset.kind = kind;
    asset.subtype = subtype;
    asset.size = SizeOf(here + "/" + asset.file);
    assets.push_back(asset);
    return assets.back();
  };
  auto say = [&](const std::string& what) { showcase->skipped.push_back(what); };
  PictureStyle style;
  // A Live Photo: the still and its clip.
  style.seed = 801;
  const bool live_still = WriteHeic(here + "/" + Name(first_number, "HEIC"), 640, 480, style);
  const bool live_clip =
      WriteClip(here + "/" + Name(first_number, "MOV"), true, false, 1.5, 480, 360);
  // Both halves share one number, and only the still gets an asset entry; the clip is found beside
  // it by name.
  if (live_still && live_clip) {
    add(0, "HEIC", 0, 2).favorite = true;
  } else {
    say("the Live Photo (needs heif-enc and ffmpeg with libx265)");
  }
  // A HEIC still.
  style.seed = 802;
  if (WriteHeic(here + "/" + Name(first_number + 1, "HEIC"), 800, 600, style)) {
    add(1, "HEIC", 0, 0).favorite = true;
  } else {
    say("the HEIC still (needs heif-enc)");
  }
  // Clips: HEVC with its index at the end, H.264 with it at the start.
  if (WriteClip(here + "/" + Name(first_number + 2, "MOV"), true, false, 3, 640, 360)) {
    add(2, "MOV", 1, 0).duration = 3;
  } else {
    say("the HEVC clip (needs ffmpeg with libx265)");
  }
  if (WriteClip(here + "/" + Name(first_number + 3, "MP4"), false, true, 67, 320, 180)) {
    add(3, "MP4", 1, 0).duration = 67;
  } else {
    say("the H.264 clip (needs ffmpeg with libx264)");
  }
  // An edited photo and the phone's render of the edit.
  style.seed = 805;
  // The render's folder is named after the photo without its extension: with first_number 801,
  // "IMG_0805.JPG" is cut to its first eight characters, "IMG_0805". That cut fits numbers of up
  // to four digits.
  const std::string render_folder = root + "/PhotoData/Mutations/" + folder + "/" +
                                    Name(first_number + 4, "JPG").substr(0, 8) + "/Adjustments";
  if (!WriteJpeg(here + "/" + Name(first_number + 4, "JPG"), 640, 480, style) ||
      !MakeFolders(render_folder)) {
    return false;
  }
  style.seed = 9805;
  if (!WriteJpeg(render_folder + "/FullSizeRender.jpg", 480, 480, style)) return false;
  add(4, "JPG", 0, 0);
  // Hidden, recently deleted, and only in iCloud (no file on the device).
  style.seed = 806;
  if (!WriteJpeg(here + "/" + Name(first_number + 5, "JPG"), 640, 480, style)) return false;
  add(5, "JPG", 0, 0).hidden = true;
  style.seed = 807;
  if (!WriteJpeg(here + "/" + Name(first_number + 6, "JPG"), 640, 480, style)) return false;
  add(6, "JPG", 0, 0).trashed = true;
  // There is no file to measure here, so the size that add read as 0 is replaced by a made-up one.
  add(7, "HEIC", 0, 0).size = 2345678;

  // Finds an asset by number whatever its extension. The empty extension leaves the dot in place,
  // so offset 2 from 801 looks for the prefix "IMG_0803.". The search starts at `first` to pass
  // over assets that were in the list before this call, and -1 means the item was skipped.
  auto index_of = [&](int offset) -> long {
    const std::string name = Name(first_number + offset, "");
    for (size_t i = first; i < assets.size(); ++i) {
      if (assets[i].file.compare(0, name.size(), name) == 0) return static_cast<long>(i);
    }
    return -1;
  };
  LibraryAlbum holiday{"Holiday", {}};
  LibraryAlbum family{"Family", {}};
  for (int offset : {0, 1, 2, 4, 7}) {
    if (index_of(offset) >= 0) holiday.assets.push_back(static_cast<size_t>(index_of(offset)));
  }
  // The order of the offsets is the order in the album, and skipped items simply drop out.
  for (int offset : {3, 5, 1, 6}) {
    if (index_of(offset) >= 0) family.assets.push_back(static_cast<size_t>(index_of(offset)));
  }
  showcase->albums.push_back(holiday);
  showcase->albums.push_back(family);
  return true;
}

}  // namespace demo
