// SPDX-License-Identifier: GPL-3.0-or-later
#include "ipod_read.h"

#include "binary_plist_writer.h"

#include <gpod/itdb.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace ipod_reader {
namespace {

// Turns a parsed player database into a binary property list, built bottom-up: strings and numbers
// go into the writer first, then the dictionaries and arrays that hold their references, and the
// root dictionary last. ReadPlayer drives it, and the helpers share one BinaryPlistWriter while
// each fills its own Entries list. A compressed database is test-inflated before libgpod parses
// it. The parsed database is owned by a unique_ptr with this deleter, so every return after
// parsing frees it.
struct ItdbFree {
  void operator()(Itdb_iTunesDB* itdb) const { itdb_free(itdb); }
};

using Entries = std::vector<std::pair<uint64_t, uint64_t>>;

// A null or empty value adds neither key nor value, so a key absent from the answer means the
// database had nothing to tell.
void SetText(BinaryPlistWriter& out, Entries& entries, const char* key, const gchar* value) {
  if (value != nullptr && *value != '\0') entries.emplace_back(out.String(key), out.String(value));
}

// Zero and negative values are dropped, so the cast to unsigned cannot wrap a negative into a huge
// number.
void SetNumber(BinaryPlistWriter& out, Entries& entries, const char* key, int64_t value) {
  if (value > 0) entries.emplace_back(out.String(key), out.Integer(static_cast<uint64_t>(value)));
}

// The database keeps ":iPod_Control:Music:F00:ABCD.mp3"; a "/" inside a name
// cannot be meant, so it is left for the library's path rules to refuse.
std::string DevicePath(const gchar* ipod_path) {
  std::string path;
  if (ipod_path == nullptr) return path;
  for (const gchar* c = ipod_path; *c != '\0'; ++c) path.push_back(*c == ':' ? '/' : *c);
  // Leading separators go, which makes the path relative: ":iPod_Control:Music:F00:ABCD.mp3"
  // becomes "iPod_Control/Music/F00/ABCD.mp3". A path of nothing but separators becomes empty, and
  // TrackDict then leaves "path" out.
  size_t start = path.find_first_not_of('/');
  return start == std::string::npos ? std::string() : path.substr(start);
}

uint64_t TrackDict(BinaryPlistWriter& out, const Itdb_Track* track) {
  Entries entries;
  // 18 is the most a track can add: 16 texts and numbers, then "movie" and "path". Raise it along
  // with any new key.
  entries.reserve(18);
  SetNumber(out, entries, "id", track->id);
  SetText(out, entries, "title", track->title);
  SetText(out, entries, "artist", track->artist);
  SetText(out, entries, "albumartist", track->albumartist);
  SetText(out, entries, "album", track->album);
  SetText(out, entries, "genre", track->genre);
  SetText(out, entries, "composer", track->composer);
  SetNumber(out, entries, "track", track->track_nr);
  SetNumber(out, entries, "disc", track->cd_nr);
  SetNumber(out, entries, "year", track->year);
  SetNumber(out, entries, "time", track->tracklen);
  SetNumber(out, entries, "size", track->size);
  SetNumber(out, entries, "added", static_cast<int64_t>(track->time_added));
  SetNumber(out, entries, "rating", track->rating);
  SetNumber(out, entries, "playcount", track->playcount);
  SetNumber(out, entries, "mediatype", track->mediatype);
  // Written only when set; a missing "movie" stands for false.
  if (track->movie_flag != 0) entries.emplace_back(out.String("movie"), out.Bool(true));
  const std::string path = DevicePath(track->ipod_path);
  if (!path.empty()) entries.emplace_back(out.String("path"), out.String(path));
  return out.Dict(entries);
}

// Members are given as track ids, not as references to the track dictionaries. Their order and any
// repeats are kept.
uint64_t PlaylistDict(BinaryPlistWriter& out, Itdb_Playlist* playlist) {
  std::vector<uint64_t> items;
  // Smart playlists are listed with the members the player stored; their
  // rules are not run again here.
  for (GList* member = playlist->members; member != nullptr; member = member->next) {
    const auto* track = static_cast<const Itdb_Track*>(member->data);
    if (track != nullptr) items.push_back(out.Integer(track->id));
  }
  Entries entries;
  // Unlike SetText this writes the name even when it is empty, so each playlist has all four keys.
  entries.emplace_back(out.String("name"),
                       out.String(playlist->name != nullptr ? playlist->name : ""));
  entries.emplace_back(out.String("smart"), out.Bool(playlist->is_spl));
  entries.emplace_back(out.String("podcasts"), out.Bool(itdb_playlist_is_podcasts(playlist)));
  entries.emplace_back(out.String("items"), out.Array(items));
  return out.Dict(entries);
}

// Classic-shaped, nano-shaped and the rest: the family the window draws.
const char* Family(Itdb_IpodGeneration generation) {
  switch (generation) {
    case ITDB_IPOD_GENERATION_FIRST:
    case ITDB_IPOD_GENERATION_SECOND:
    case ITDB_IPOD_GENERATION_THIRD:
    case ITDB_IPOD_GENERATION_FOURTH:
      return "iPod";
    case ITDB_IPOD_GENERATION_PHOTO:
      return "iPod photo";
    case ITDB_IPOD_GENERATION_VIDEO_1:
    case ITDB_IPOD_GENERATION_VIDEO_2:
      return "iPod video";
    case ITDB_IPOD_GENERATION_CLASSIC_1:
    case ITDB_IPOD_GENERATION_CLASSIC_2:
    case ITDB_IPOD_GENERATION_CLASSIC_3:
      return "iPod classic";
    case ITDB_IPOD_GENERATION_MINI_1:
    case ITDB_IPOD_GENERATION_MINI_2:
      return "iPod mini";
    case ITDB_IPOD_GENERATION_NANO_1:
    case ITDB_IPOD_GENERATION_NANO_2:
    case ITDB_IPOD_GENERATION_NANO_3:
    case ITDB_IPOD_GENERATION_NANO_4:
    case ITDB_IPOD_GENERATION_NANO_5:
    case ITDB_IPOD_GENERATION_NANO_6:
      return "iPod nano";
    case ITDB_IPOD_GENERATION_SHUFFLE_1:
    case ITDB_IPOD_GENERATION_SHUFFLE_2:
    case ITDB_IPOD_GENERATION_SHUFFLE_3:
    case ITDB_IPOD_GENERATION_SHUFFLE_4:
      return "iPod shuffle";
    // With an empty string SetText leaves "family" out of the answer.
    default:
      return "";
  }
}

// Reads four bytes, lowest first: 10 02 00 00 in hex gives 0x210, or 528. The caller must make
// sure that at + 3 lies inside data. The unsigned cast keeps bytes from 0x80 up from being
// sign-extended over the higher bits.
uint32_t Le32(const std::vector<char>& data, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(data[at + i]);
  return value;
}

// libgpod inflates a compressed database with the lengths its header gives,
// unchecked, and loops for ever on a stream that ends early: the database is
// checked here first, and inflated in full (bounded) to see that it ends.
bool CompressedDatabaseIsWhole(const std::string& path, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  std::vector<char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Twelve bytes cover the mark and both lengths read next. A file that cannot be opened leaves
  // data empty and also passes here.
  if (data.size() < 12 || memcmp(data.data(), "mhbd", 4) != 0) return true;  // libgpod refuses it
  const uint32_t header = Le32(data, 4), total = Le32(data, 8);
  // Together these give 12 <= header <= total <= file size, so total - header cannot wrap and
  // inflate stays within data. A total of 1000 in a file of 900 bytes is refused.
  if (header < 12 || header > total || total > data.size()) {
    *error = "the compressed database's lengths do not fit the file";
    return false;
  }
  z_stream stream = {};
  if (inflateInit(&stream) != Z_OK) {
    *error = "cannot inflate";
    return false;
  }
  stream.next_in = reinterpret_cast<Bytef*>(data.data() + header);
  stream.avail_in = total - header;
  // Each round overwrites this buffer; only the number of bytes produced is kept.
  std::vector<Bytef> out(1 << 16);
  // Far beyond the database of the largest player.
  const uint64_t kLimit = uint64_t{2} << 30;
  uint64_t produced = 0;
  int result = Z_OK;
  // Passing the limit ends the loop with result still Z_OK, which the test for Z_STREAM_END below
  // turns into a refusal.
  while (result == Z_OK && produced <= kLimit) {
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    result = inflate(&stream, Z_NO_FLUSH);
    // avail_out is the space left unused. When it is 0 inflate may still hold output, so another
    // round is needed even with no input left.
    produced += out.size() - stream.avail_out;
    // Without input left and without its end the stream is cut short.
    if (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) result = Z_BUF_ERROR;
  }
  inflateEnd(&stream);
  if (result != Z_STREAM_END) {
    *error = "the compressed database is damaged";
    return false;
  }
  return true;
}

}  // namespace

std::string ReadPlayer(const std::string& folder, std::string* error) {
  // This has to come before itdb_parse, which would otherwise inflate the file unchecked. Without
  // a compressed database the check is skipped.
  if (gchar* compressed = itdb_get_itunescdb_path(folder.c_str())) {
    const bool whole = CompressedDatabaseIsWhole(compressed, error);
    g_free(compressed);
    if (!whole) return std::string();
  }
  GError* failure = nullptr;
  std::unique_ptr<Itdb_iTunesDB, ItdbFree> itdb(itdb_parse(folder.c_str(), &failure));
  // The message is copied into error before the GError that owns it is freed.
  if (!itdb) {
    *error = failure != nullptr && failure->message != nullptr ? failure->message
                                                               : "the database could not be read";
    if (failure != nullptr) g_error_free(failure);
    return std::string();
  }
  if (failure != nullptr) g_error_free(failure);

  BinaryPlistWriter out;
  Entries answer;
  // The master playlist supplies the player's name and is skipped in the playlist loop below.
  Itdb_Playlist* master = itdb_playlist_mpl(itdb.get());
  SetText(out, answer, "name", master != nullptr ? master->name : nullptr);
  const Itdb_IpodInfo* info =
      itdb->device != nullptr ? itdb_device_get_ipod_info(itdb->device) : nullptr;
  if (info != nullptr) {
    SetText(out, answer, "family", Family(info->ipod_generation));
    SetText(out, answer, "generation", itdb_info_get_ipod_generation_string(info->ipod_generation));
  }
  std::vector<uint64_t> tracks;
  for (GList* node = itdb->tracks; node != nullptr; node = node->next) {
    const auto* track = static_cast<const Itdb_Track*>(node->data);
    if (track != nullptr) tracks.push_back(TrackDict(out, track));
  }
  answer.emplace_back(out.String("tracks"), out.Array(tracks));
  std::vector<uint64_t> playlists;
  for (GList* node = itdb->playlists; node != nullptr; node = node->next) {
    auto* playlist = static_cast<Itdb_Playlist*>(node->data);
    if (playlist == nullptr || itdb_playlist_is_mpl(playlist)) continue;
    playlists.push_back(PlaylistDict(out, playlist));
  }
  answer.emplace_back(out.String("playlists"), out.Array(playlists));
  // The root goes in last, once all its children have references; nothing may be added after
  // Finish.
  return out.Finish(out.Dict(answer));
}

}  // namespace ipod_reader
