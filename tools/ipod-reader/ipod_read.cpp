#include "ipod_read.h"

#include <gpod/itdb.h>

#include <cstdint>
#include <memory>

namespace ipod_reader {
namespace {

struct ItdbFree {
  void operator()(Itdb_iTunesDB* itdb) const { itdb_free(itdb); }
};

void SetText(plist_t dict, const char* key, const gchar* value) {
  if (value != nullptr && *value != '\0') plist_dict_set_item(dict, key, plist_new_string(value));
}

void SetNumber(plist_t dict, const char* key, int64_t value) {
  if (value > 0) plist_dict_set_item(dict, key, plist_new_uint(static_cast<uint64_t>(value)));
}

// The database keeps ":iPod_Control:Music:F00:ABCD.mp3"; a "/" inside a name
// cannot be meant, so it is left for the library's path rules to refuse.
std::string DevicePath(const gchar* ipod_path) {
  std::string path;
  if (ipod_path == nullptr) return path;
  for (const gchar* c = ipod_path; *c != '\0'; ++c) path.push_back(*c == ':' ? '/' : *c);
  size_t start = path.find_first_not_of('/');
  return start == std::string::npos ? std::string() : path.substr(start);
}

plist_t TrackDict(const Itdb_Track* track) {
  plist_t dict = plist_new_dict();
  SetNumber(dict, "id", track->id);
  SetText(dict, "title", track->title);
  SetText(dict, "artist", track->artist);
  SetText(dict, "albumartist", track->albumartist);
  SetText(dict, "album", track->album);
  SetText(dict, "genre", track->genre);
  SetText(dict, "composer", track->composer);
  SetNumber(dict, "track", track->track_nr);
  SetNumber(dict, "disc", track->cd_nr);
  SetNumber(dict, "year", track->year);
  SetNumber(dict, "time", track->tracklen);
  SetNumber(dict, "size", track->size);
  SetNumber(dict, "added", static_cast<int64_t>(track->time_added));
  SetNumber(dict, "rating", track->rating);
  SetNumber(dict, "playcount", track->playcount);
  SetNumber(dict, "mediatype", track->mediatype);
  if (track->movie_flag != 0) plist_dict_set_item(dict, "movie", plist_new_bool(1));
  const std::string path = DevicePath(track->ipod_path);
  if (!path.empty()) plist_dict_set_item(dict, "path", plist_new_string(path.c_str()));
  return dict;
}

plist_t PlaylistDict(Itdb_Playlist* playlist) {
  plist_t dict = plist_new_dict();
  plist_dict_set_item(dict, "name",
                      plist_new_string(playlist->name != nullptr ? playlist->name : ""));
  plist_dict_set_item(dict, "smart", plist_new_bool(playlist->is_spl ? 1 : 0));
  plist_dict_set_item(dict, "podcasts", plist_new_bool(itdb_playlist_is_podcasts(playlist)));
  plist_t items = plist_new_array();
  // Smart playlists are listed with the members the player stored; their
  // rules are not run again here.
  for (GList* member = playlist->members; member != nullptr; member = member->next) {
    const auto* track = static_cast<const Itdb_Track*>(member->data);
    if (track != nullptr) plist_array_append_item(items, plist_new_uint(track->id));
  }
  plist_dict_set_item(dict, "items", items);
  return dict;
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
    default:
      return "";
  }
}

}  // namespace

plist_t ReadPlayer(const std::string& folder, std::string* error) {
  GError* failure = nullptr;
  std::unique_ptr<Itdb_iTunesDB, ItdbFree> itdb(itdb_parse(folder.c_str(), &failure));
  if (!itdb) {
    *error = failure != nullptr && failure->message != nullptr ? failure->message
                                                               : "the database could not be read";
    if (failure != nullptr) g_error_free(failure);
    return nullptr;
  }
  if (failure != nullptr) g_error_free(failure);

  plist_t answer = plist_new_dict();
  Itdb_Playlist* master = itdb_playlist_mpl(itdb.get());
  SetText(answer, "name", master != nullptr ? master->name : nullptr);
  const Itdb_IpodInfo* info =
      itdb->device != nullptr ? itdb_device_get_ipod_info(itdb->device) : nullptr;
  if (info != nullptr) {
    SetText(answer, "family", Family(info->ipod_generation));
    SetText(answer, "generation", itdb_info_get_ipod_generation_string(info->ipod_generation));
  }

  plist_t tracks = plist_new_array();
  for (GList* node = itdb->tracks; node != nullptr; node = node->next) {
    const auto* track = static_cast<const Itdb_Track*>(node->data);
    if (track != nullptr) plist_array_append_item(tracks, TrackDict(track));
  }
  plist_dict_set_item(answer, "tracks", tracks);

  plist_t playlists = plist_new_array();
  for (GList* node = itdb->playlists; node != nullptr; node = node->next) {
    auto* playlist = static_cast<Itdb_Playlist*>(node->data);
    if (playlist == nullptr || itdb_playlist_is_mpl(playlist)) continue;
    plist_array_append_item(playlists, PlaylistDict(playlist));
  }
  plist_dict_set_item(answer, "playlists", playlists);
  return answer;
}

}  // namespace ipod_reader
