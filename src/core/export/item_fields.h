// SPDX-License-Identifier: GPL-3.0-or-later
// What a catalogue says of an item beyond its path and title: the fields the
// folder and name patterns are made of, and the date its exported file takes.
#ifndef GLIDEPATH_CORE_EXPORT_ITEM_FIELDS_H
#define GLIDEPATH_CORE_EXPORT_ITEM_FIELDS_H

#include <cstdint>

#include <plist/plist.h>
#include <wx/string.h>

struct ItemFields {
  wxString artist;
  wxString album;
  wxString genre;
  /// A player's database says these; empty elsewhere.
  wxString album_artist;
  /// 0 where the catalogue does not say.
  uint32_t track = 0;
  uint32_t year = 0;
  uint32_t disc = 0;
  /// Unix time: when a song was added or a picture taken, else the device
  /// file's own date where the catalogue gives one; 0 when unknown.
  int64_t date = 0;
  /// Length of songs, videos and memos in milliseconds; 0 when unknown.
  uint64_t length_ms = 0;
};

/// The fields of one catalogue item; a missing key leaves its field empty.
ItemFields ReadItemFields(plist_t item);

/// A moment of the local calendar as Unix time; 0 when it has none.
int64_t LocalMoment(int year, int month, int day, int hour, int minute);

#endif
