// SPDX-License-Identifier: GPL-3.0-or-later
// The player's database as libgpod reads it, turned into the property list
// the device library expects from the reader program. Runs only inside that
// program, never in the window's process: libgpod was not written for
// hostile input.
#ifndef GLIDEPATH_TOOLS_IPOD_READ_H
#define GLIDEPATH_TOOLS_IPOD_READ_H

#include <string>

namespace ipod_reader {

/// Reads `folder`, laid out as a player (iPod_Control/iTunes/iTunesDB or
/// iTunesCDB, iPod_Control/Device/SysInfo*), read-only. The answer, a binary
/// property list holding a dictionary, or "" with `error` set.
///
///   name, family, generation: strings ("" when unknown)
///   tracks: array of dictionaries (id, title, artist, albumartist, album,
///           genre, composer, track, disc, year, time in ms, size, added as
///           Unix time, rating 0 to 100, playcount, mediatype, path with "/",
///           movie); numbers that are 0 and empty texts are left out
///   playlists: array of {name, smart, podcasts, items: array of track ids},
///              in the database's order, without the master playlist
std::string ReadPlayer(const std::string& folder, std::string* error);

}  // namespace ipod_reader

#endif
