// SPDX-License-Identifier: GPL-3.0-or-later
#include "ipod_writer.h"

#include <glib.h>
#include <gpod/itdb.h>
#include <sys/stat.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>

#include "demo_writers.h"

namespace demo_ipod {
namespace {

// Lays out a player's folder with libgpod: SysInfo first, then the empty layout and its database,
// then for each track the audio file and its database entry, then the playlists, and last the
// iTunesDB itself. WritePlayer drives that order and passes a PlayerContent through the small
// builders before it; DemoPlayer and LargePlayer make such contents. The parsed database sits in a
// unique_ptr with this deleter and owns the tracks and playlists added to it, so an early return
// frees them together. Playlists name their tracks by position, so the order of the track list
// matters.
struct ItdbFree {
  void operator()(Itdb_iTunesDB* itdb) const { itdb_free(itdb); }
};

// Gives back false in every case, so that a caller can end with `return Fail(...)` and have the
// text set. It takes over `failure`: the message is appended after a colon and the GError freed,
// so a caller must not use it afterwards.
bool Fail(std::string* error, const std::string& what, GError* failure = nullptr) {
  *error = what;
  if (failure != nullptr) {
    if (failure->message != nullptr) *error += std::string(": ") + failure->message;
    g_error_free(failure);
  }
  return false;
}

bool WriteMusicFile(const std::string& path, const PlayerTrack& track) {
  switch (track.kind) {
    case FileKind::kMp3: {
      if (!WriteSilentMp3(path, track.length_ms)) return false;
      if (!track.file_tags) return true;
      // The false tells TagLib not to read the audio properties, which setting tags does not need.
      TagLib::FileRef file(path.c_str(), false);
      if (file.isNull() || file.tag() == nullptr) return false;
      // The encoding has to be named: TagLib takes a std::string for Latin-1 by default, and a
      // title such as "Café" would be stored garbled.
      file.tag()->setTitle(TagLib::String(track.title, TagLib::String::UTF8));
      file.tag()->setArtist(TagLib::String(track.artist, TagLib::String::UTF8));
      file.tag()->setAlbum(TagLib::String(track.album, TagLib::String::UTF8));
      file.tag()->setGenre(TagLib::String(track.genre, TagLib::String::UTF8));
      return file.save();
    }
    case FileKind::kM4a: {
      demo::AudioTagValues tags;
      if (track.file_tags) tags = {track.title, track.artist, track.album, track.genre};
      // Set after the tags because the assignment above replaces the whole struct; the other way
      // round the length would be lost for tagged files.
      tags.length_ms = track.length_ms;
      return demo::WriteTaggedMp4(path, tags);
    }
    case FileKind::kStandIn:
      return demo::WriteStandIn(path, 24 * 1024, static_cast<uint32_t>(track.length_ms));
  }
  // Reached only by a value outside the enumerators, which then counts as a failed write.
  return false;
}

// Empty, not null: libgpod sorts by these texts when it writes.
gchar* Text(const std::string& text) { return g_strdup(text.c_str()); }

// The caller owns the result until itdb_track_add hands it to the database. `local` serves only to
// find the file's size, so the file must be written before this is called. Strings are copied with
// g_strdup because libgpod releases them with g_free.
Itdb_Track* NewTrack(const PlayerTrack& from, const std::string& local) {
  Itdb_Track* track = itdb_track_new();
  track->title = Text(from.title);
  track->artist = Text(from.artist);
  track->albumartist = Text(from.album_artist);
  track->album = Text(from.album);
  track->genre = Text(from.genre);
  track->composer = Text(from.composer);
  track->track_nr = static_cast<gint32>(from.track);
  track->cd_nr = static_cast<gint32>(from.disc);
  // The number of discs is taken to be the track's own disc number: disc 2 gives "2 of 2", and 0
  // leaves both unset.
  track->cds = from.disc > 0 ? static_cast<gint32>(from.disc) : 0;
  track->year = static_cast<gint32>(from.year);
  track->rating = from.rating;
  track->playcount = from.play_count;
  track->mediatype = from.media_type;
  track->time_added = static_cast<time_t>(from.added);
  track->tracklen = static_cast<gint32>(from.length_ms);
  struct stat st;
  // The real size wins when the file exists. For a player written without files stat fails, and
  // the size given in the content is used.
  track->size = stat(local.c_str(), &st) == 0 ? static_cast<guint32>(st.st_size) : from.size;
  // Without a dot rfind gives npos, and adding 1 wraps to 0, so the whole name is compared and
  // does not count as "mp3".
  const std::string ext = from.file.substr(from.file.rfind('.') + 1);
  track->filetype = g_strdup(ext == "mp3" ? "MPEG audio file" : "AAC audio file");
  if (from.media_type & (ITDB_MEDIATYPE_MOVIE | ITDB_MEDIATYPE_MUSICVIDEO | ITDB_MEDIATYPE_TVSHOW))
    track->movie_flag = 1;
  // The database spells paths from the player's root with colons: "F00/GPAA.mp3" becomes
  // ":iPod_Control:Music:F00:GPAA.mp3".
  std::string ipod_path = ":iPod_Control:Music:" + from.file;
  for (char& c : ipod_path) c = c == '/' ? ':' : c;
  track->ipod_path = g_strdup(ipod_path.c_str());
  // Marks the file as already on the player, so that libgpod does not regard it as still to be
  // copied.
  track->transferred = TRUE;
  return track;
}

// Written before the database: later models sign their database with a
// hash of the FireWire ID, which libgpod reads from here.
bool WriteSysInfo(const std::string& folder, const PlayerContent& content) {
  const std::string device = folder + "/iPod_Control/Device";
  std::string text = "ModelNumStr: " + content.model + "\n";
  text += "FirewireGuid: 0x000A2700" + std::string("1A2B3C4D") + "\n";
  if (!content.serial.empty()) text += "pszSerialNumber: " + content.serial + "\n";
  text += "visibleBuildID: 0x01128000 (1.1.2)\n";
  return demo::MakeFolders(device) && demo::WriteTextFile(device + "/SysInfo", text);
}

}  // namespace

bool WriteSilentMp3(const std::string& path, uint32_t length_ms) {
  // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, joint stereo: 417-byte frames of
  // 1152 samples whose empty side information decodes as silence.
  const unsigned char header[4] = {0xff, 0xfb, 0x90, 0x44};
  const size_t frame_size = 417;
  // Multiplied in 64 bits, since 32 would overflow from about 97 seconds. For 3000 ms: 3000 *
  // 44100 / 1152 / 1000 gives 114 frames, or 47538 bytes and about 2.98 seconds. A length of 0
  // still yields two frames.
  const uint64_t frames = std::max<uint64_t>(2, uint64_t{length_ms} * 44100 / 1152 / 1000);
  std::string data;
  data.reserve(static_cast<size_t>(frames) * frame_size);
  for (uint64_t i = 0; i < frames; ++i) {
    data.append(reinterpret_cast<const char*>(header), 4);
    data.append(frame_size - 4, '\0');
  }
  return demo::WriteTextFile(path, data);
}

bool WritePlayer(const std::string& folder, const PlayerContent& content, std::string* error) {
  if (!demo::MakeFolders(folder) || !WriteSysInfo(folder, content))
    return Fail(error, "cannot make " + folder);
  // Shared by the three libgpod calls below. Each failure returns at once through Fail, so the
  // pointer is null again whenever the next call gets it, as GLib requires.
  GError* failure = nullptr;
  if (!itdb_init_ipod(folder.c_str(), content.model.c_str(), content.name.c_str(), &failure))
    return Fail(error, "cannot lay out the player", failure);
  std::unique_ptr<Itdb_iTunesDB, ItdbFree> itdb(itdb_parse(folder.c_str(), &failure));
  if (!itdb) return Fail(error, "cannot read the new database", failure);

  Itdb_Playlist* master = itdb_playlist_mpl(itdb.get());
  Itdb_Playlist* podcasts = itdb_playlist_podcasts(itdb.get());
  // Runs parallel to content.tracks: an iteration either appends one entry or leaves the function,
  // so tracks[i] belongs to content.tracks[i]. The pointers are borrowed from the database.
  std::vector<Itdb_Track*> tracks;
  for (const PlayerTrack& from : content.tracks) {
    const std::string local = folder + "/iPod_Control/Music/" + from.file;
    const std::string parent = local.substr(0, local.rfind('/'));
    if (content.write_files && (!demo::MakeFolders(parent) || !WriteMusicFile(local, from)))
      return Fail(error, "cannot write " + local);
    Itdb_Track* track = NewTrack(from, local);
    // From here the database owns the track. It has to be added before any playlist refers to it,
    // and the master playlist lists every track, podcasts included.
    itdb_track_add(itdb.get(), track, -1);
    itdb_playlist_add_track(master, track, -1);
    if (from.media_type & ITDB_MEDIATYPE_PODCAST) {
      // Made at the first podcast, so that a player without any gets no empty podcast list; later
      // podcasts reuse it.
      if (podcasts == nullptr) {
        podcasts = itdb_playlist_new("Podcasts", FALSE);
        itdb_playlist_set_podcasts(podcasts);
        itdb_playlist_add(itdb.get(), podcasts, -1);
      }
      itdb_playlist_add_track(podcasts, track, -1);
    }
    tracks.push_back(track);
  }
  for (const PlayerPlaylist& from : content.playlists) {
    Itdb_Playlist* playlist = itdb_playlist_new(from.name.c_str(), from.smart);
    itdb_playlist_add(itdb.get(), playlist, -1);
    if (from.smart) {
      // The rule is stored as the player keeps it; its members are stored
      // with it (not live-updated by the writer), as a player holds them.
      playlist->splpref.liveupdate = FALSE;
      playlist->splpref.checkrules = TRUE;
      playlist->splrules.match_operator = ITDB_SPLMATCH_AND;
      Itdb_SPLRule* rule = itdb_splr_add_new(playlist, -1);
      rule->field = ITDB_SPLFIELD_RATING;
      rule->action = ITDB_SPLACTION_IS_GREATER_THAN;
      // "Greater than" is turned into "at least" by going one lower: a minimum of 80 is stored as
      // more than 79. The test for 0 keeps the unsigned value from wrapping round.
      rule->fromvalue = from.min_rating > 0 ? from.min_rating - 1 : 0;
      rule->fromunits = 1;
      for (size_t i = 0; i < tracks.size(); ++i) {
        // Bit 1 is audio, so podcasts, audiobooks and videos stay out whatever their rating. The
        // demo's minimum of 80 picks the songs rated 100, 80 and 100.
        if (content.tracks[i].rating >= from.min_rating && (content.tracks[i].media_type & 1))
          itdb_playlist_add_track(playlist, tracks[i], -1);
      }
    } else {
      for (size_t index : from.tracks) {
        // An index past the end of the track list is dropped silently instead of failing the
        // write.
        if (index < tracks.size()) itdb_playlist_add_track(playlist, tracks[index], -1);
      }
    }
  }
  if (!itdb_write(itdb.get(), &failure)) return Fail(error, "cannot write the database", failure);
  return true;
}

PlayerContent DemoPlayer() {
  const int64_t day = 24 * 3600;
  const int64_t start = 1215000000;  // July 2008
  PlayerContent player;
  // Appends a song and returns its index, which the playlists below use. The date added follows
  // from the position: the first song gets `start`, the sixth five days later.
  auto song = [&](const char* file, FileKind kind, bool tags, const char* title, const char* artist,
                  const char* album, const char* genre, uint32_t track, uint32_t year,
                  uint32_t rating, uint32_t seconds) {
    PlayerTrack t;
    t.file = file;
    t.kind = kind;
    t.file_tags = tags;
    t.title = title;
    t.artist = artist;
    t.album_artist = artist;
    t.album = album;
    t.genre = genre;
    t.track = track;
    t.disc = 1;
    t.year = year;
    t.rating = rating;
    t.play_count = track * 3;
    t.added = start + static_cast<int64_t>(player.tracks.size()) * day;
    t.length_ms = seconds * 1000;
    player.tracks.push_back(t);
    return player.tracks.size() - 1;
  };
  const size_t harbour = song("F00/GPAA.mp3", FileKind::kMp3, true, "Harbour Lights",
                              "Ada Lindqvist", "Northern Piers", "Jazz", 1, 2006, 100, 3);
  const size_t tide = song("F00/GPAB.mp3", FileKind::kMp3, false, "Slow Tide", "Ada Lindqvist",
                           "Northern Piers", "Jazz", 2, 2006, 80, 2);
  const size_t cafe = song("F01/GPAC.m4a", FileKind::kM4a, false, "Café Naïve", "Zoë Brontë",
                           "Été à Paris", "Chanson", 1, 1998, 60, 2);
  const size_t dawn = song("F01/GPAD.m4a", FileKind::kM4a, true, "夜明けの歌", "青木 陽子",
                           "朝の光", "J-Pop", 3, 2004, 100, 2);
  const size_t second = song("F02/GPAE.mp3", FileKind::kMp3, false, "Second Thoughts",
                             "The Fennel Trio", "Summer Sampler", "Rock", 7, 2007, 40, 2);
  // Makes this song part of a compilation: its album artist differs from its artist, and it lies
  // on the second disc.
  player.tracks[second].album_artist = "Various Artists";
  player.tracks[second].composer = "R. Fennel";
  player.tracks[second].disc = 2;
  // The case with nothing to show: no tags in the file and empty texts in the database, with only
  // a length of one second and the disc number left.
  const size_t untitled = song("F02/GPAF.mp3", FileKind::kMp3, false, "", "", "", "", 0, 0, 0, 1);
  (void)untitled;

  PlayerTrack podcast;
  podcast.file = "F03/GPAG.mp3";
  podcast.title = "Episode 12: Tides";
  podcast.album = "Coastal Hour";
  podcast.artist = "Coastal Radio";
  podcast.genre = "Podcast";
  podcast.media_type = ITDB_MEDIATYPE_PODCAST;
  podcast.added = start + 20 * day;
  podcast.length_ms = 2000;
  player.tracks.push_back(podcast);

  PlayerTrack book;
  book.file = "F03/GPAH.m4b";
  book.kind = FileKind::kM4a;
  book.title = "The Lighthouse Keeper";
  book.artist = "Mara Quill";
  book.album = "The Lighthouse Keeper";
  book.genre = "Audiobook";
  book.media_type = ITDB_MEDIATYPE_AUDIOBOOK;
  book.added = start + 21 * day;
  book.length_ms = 3000;
  player.tracks.push_back(book);

  PlayerTrack movie;
  movie.file = "F04/GPAI.m4v";
  movie.kind = FileKind::kStandIn;
  movie.title = "Harbour at Night";
  movie.media_type = ITDB_MEDIATYPE_MOVIE;
  movie.added = start + 22 * day;
  movie.length_ms = 60000;
  player.tracks.push_back(movie);

  PlayerTrack clip = movie;
  clip.file = "F04/GPAJ.m4v";
  clip.title = "Harbour Lights (video)";
  clip.artist = "Ada Lindqvist";
  clip.media_type = ITDB_MEDIATYPE_MUSICVIDEO;
  clip.length_ms = 45000;
  player.tracks.push_back(clip);

  PlayerTrack memo;
  memo.file = "F05/GPAK.wav";
  memo.kind = FileKind::kStandIn;
  memo.title = "Voice memo 2008-08-02";
  memo.media_type = ITDB_MEDIATYPE_MEMO;
  memo.added = start + 23 * day;
  memo.length_ms = 8000;
  player.tracks.push_back(memo);

  // The order differs from the track list on purpose of the data: indexes 1, 4, 0. Fields left out
  // of the braces keep their defaults, so `smart` stays false.
  player.playlists.push_back({"Road Trip", {tide, second, harbour}});
  player.playlists.push_back({"Quiet Evenings", {cafe, dawn}});
  PlayerPlaylist top;
  top.name = "Top Rated";
  top.smart = true;
  top.min_rating = 80;
  player.playlists.push_back(top);
  return player;
}

PlayerContent LargePlayer(size_t songs) {
  static const char* const kGenres[] = {"Rock",  "Jazz", "Pop",        "Classical", "Folk",
                                        "Blues", "Soul", "Electronic", "Chanson",   "Country"};
  PlayerContent player;
  player.name = "Large iPod";
  player.write_files = false;
  player.tracks.reserve(songs);
  char name[64];
  for (size_t i = 0; i < songs; ++i) {
    PlayerTrack track;
    snprintf(name, sizeof name, "F%02zu/S%06zu.mp3", i % 50, i);
    track.file = name;
    // Multiplying by a prime shuffles the titles: with 1000 songs, 0, 1, 2 become 0, 919, 838.
    // They stay distinct unless `songs` is a multiple of 7919. With 0 songs the loop does not run,
    // so nothing is divided by zero.
    snprintf(name, sizeof name, "Song %06zu", (i * 7919) % songs);
    track.title = name;
    snprintf(name, sizeof name, "Artist %04zu", i % 2500);
    track.artist = track.album_artist = name;
    snprintf(name, sizeof name, "Album %05zu", i / 10);
    track.album = name;
    track.genre = kGenres[i % 10];
    track.track = static_cast<uint32_t>(i % 10 + 1);
    track.disc = 1;
    track.year = static_cast<uint32_t>(1960 + i % 60);
    track.rating = static_cast<uint32_t>(i % 6 * 20);
    track.play_count = static_cast<uint32_t>(i % 40);
    track.added = 1100000000 + static_cast<int64_t>(i) * 600;
    track.length_ms = static_cast<uint32_t>(150000 + i % 120000);
    // 16 bytes per millisecond is 128 kbit/s: the shortest song, 150000 ms, counts as 2400000
    // bytes.
    track.size = track.length_ms * 16;
    player.tracks.push_back(std::move(track));
  }
  for (size_t p = 0; p < 20; ++p) {
    PlayerPlaylist playlist;
    playlist.name = "Playlist " + std::to_string(p + 1);
    // Every 37th song from a start of its own; since there are fewer than 37 playlists, no two
    // share a song. With 1000 songs the first playlist ends at index 999 with 28 entries, well
    // below the limit of 500.
    for (size_t i = p; i < songs && playlist.tracks.size() < 500; i += 37)
      playlist.tracks.push_back(i);
    player.playlists.push_back(std::move(playlist));
  }
  return player;
}

}  // namespace demo_ipod
