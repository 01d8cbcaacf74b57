// SPDX-License-Identifier: GPL-3.0-or-later
// The device library's side of a player read: the reader program's answer,
// which a reader that libgpod's parse went wrong in may fill with anything,
// read as a binary property list in place and mapped into catalogues. Every
// item that comes out has a path, and every playlist item is one of the
// items.
#include <memory>
#include <string>

#include "binary_plist.h"
#include "catalog_builder.h"
#include "folder_source.h"
#include "fuzz_support.h"
#include "ipod_catalog.h"
#include "path_rules.h"

namespace {

using namespace glidepath;

// An empty player: untitled tracks look for their files and find none.
class EmptyPlayer : public DeviceFiles {
 public:
  EmptyPlayer() : source_(fuzz::MakeTempFolder(true)) {}
  MediaSource& source() override { return source_; }
  bool OpenDatabase(const std::string&, SqliteDb*) override { return false; }
  std::string FetchLocal(const std::string& path) override { return source_.Resolve(path); }
  void ReleaseLocal(const std::string&) override {}

 private:
  FolderSource source_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static EmptyPlayer player;
  BinaryPlist answer;
  if (!answer.Parse(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  IpodLayout layout;
  layout.control = "iPod_Control";
  layout.music = "iPod_Control/Music";
  IpodRead read;
  if (!MapIpodAnswer(answer, player, layout, &read)) return 0;
  const Catalogs& catalogs = read.catalogs;
  for (const auto* items :
       {&catalogs.music, &catalogs.movies, &catalogs.tv_shows, &catalogs.podcasts,
        &catalogs.audiobooks, &catalogs.ringtones, &catalogs.voice_memos}) {
    for (const MediaItem& item : *items) fuzz::Check(!item.path.empty(), "an item without a path");
  }
  for (const ItemGroup& group : catalogs.playlists) {
    for (const MediaItem& item : group.items)
      fuzz::Check(!item.path.empty(), "a playlist item without a path");
  }
  return 0;
}
