// SPDX-License-Identifier: GPL-3.0-or-later
// The player-database reader's read path: the input becomes the database
// of a folder laid out as a player (its first byte chooses the compressed
// iTunesCDB or the plain iTunesDB), which is read as the reader program
// reads it. libgpod itself is not instrumented, so this finds crashes and
// hangs in it, not silent memory faults; whatever it reads, the answer must
// have the shape the device library takes.
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fuzz_support.h"
#include "ipod_read.h"

namespace {

struct Player {
  std::string folder, itunes_db, itunes_cdb;
};

const Player& TheFolder() {
  static const Player player = [] {
    Player made;
    made.folder = fuzz::MakeTempFolder(true);
    const std::string control = made.folder + "/iPod_Control";
    mkdir(control.c_str(), 0700);
    mkdir((control + "/iTunes").c_str(), 0700);
    mkdir((control + "/Device").c_str(), 0700);
    made.itunes_db = control + "/iTunes/iTunesDB";
    made.itunes_cdb = control + "/iTunes/iTunesCDB";
    const std::string sysinfo = "ModelNumStr: xB029\nFirewireGuid: 0x000A27001A2B3C4D\n";
    fuzz::WriteBytes(control + "/Device/SysInfo", reinterpret_cast<const uint8_t*>(sysinfo.data()),
                     sysinfo.size());
    return made;
  }();
  return player;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Player& player = TheFolder();
  const bool compressed = size > 0 && (data[0] & 1) != 0;
  unlink(player.itunes_db.c_str());
  unlink(player.itunes_cdb.c_str());
  fuzz::WriteBytes(compressed ? player.itunes_cdb : player.itunes_db, data, size);
  std::string error;
  const std::string answer = ipod_reader::ReadPlayer(player.folder, &error);
  if (answer.empty()) return 0;
  // The answer is a binary property list that libplist, too, takes whole.
  plist_t parsed = nullptr;
  plist_from_bin(answer.data(), static_cast<uint32_t>(answer.size()), &parsed);
  fuzz::Check(parsed != nullptr && plist_get_node_type(parsed) == PLIST_DICT,
              "the answer is not a dictionary");
  plist_t tracks = plist_dict_get_item(parsed, "tracks");
  plist_t playlists = plist_dict_get_item(parsed, "playlists");
  fuzz::Check(tracks != nullptr && plist_get_node_type(tracks) == PLIST_ARRAY, "no track array");
  fuzz::Check(playlists != nullptr && plist_get_node_type(playlists) == PLIST_ARRAY,
              "no playlist array");
  plist_free(parsed);
  return 0;
}
