// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/export/item_fields.h"

#include <cstdio>
#include <ctime>
#include <limits>

#include "core/util/plist_util.h"

namespace {

// Reads the fields of one catalogue item from its plist node, with 0 as the common sign for a
// number that is unknown or does not fit. The date comes from the first source that gives a
// non-zero moment: "added", then "taken", then a text under "time". That key serves two purposes,
// so its node type decides: a string is tried as a date, an unsigned integer is taken as a length.
uint32_t Small(uint64_t value) {
  return value <= std::numeric_limits<uint32_t>::max() ? static_cast<uint32_t>(value) : 0;
}

// The "time" of books and pictures: the device file's date as local
// "YYYY-MM-DD HH:MM"; 0 for anything else (a voice memo's "time" is a length).
int64_t FromLocalText(plist_t item) {
  plist_t node = plist_util::Item(item, "time");
  if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return 0;
  const wxString text = plist_util::String(item, "time");
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  // All five numbers must be read: "2024-03-15 14:30" passes, while a date without a time gives 4
  // or fewer and counts as unknown. Text after the minutes is ignored.
  if (sscanf(text.utf8_str(), "%4d-%2d-%2d %2d:%2d", &year, &month, &day, &hour, &minute) != 5) {
    return 0;
  }
  return LocalMoment(year, month, day, hour, minute);
}

// A value above the signed maximum would turn negative in the cast, so it counts as unknown.
int64_t Moment(uint64_t value) {
  return value <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
             ? static_cast<int64_t>(value)
             : 0;
}

}  // namespace

int64_t LocalMoment(int year, int month, int day, int hour, int minute) {
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59) {
    return 0;
  }
  struct tm local = {};
  // struct tm counts years from 1900 and months from 0: March 2024 is stored as 124 and 2.
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  // -1 lets mktime find out whether summer time applied on that day; 0 would shift summer moments
  // by an hour.
  local.tm_isdst = -1;
  const time_t when = mktime(&local);
  // mktime gives -1 when it fails. Moments at or before the epoch also become 0, since callers
  // read 0 as "no date".
  return when > 0 ? static_cast<int64_t>(when) : 0;
}

ItemFields ReadItemFields(plist_t item) {
  ItemFields fields;
  fields.artist = plist_util::String(item, "artist");
  fields.album = plist_util::String(item, "album");
  fields.genre = plist_util::String(item, "genre");
  fields.album_artist = plist_util::String(item, "albumartist");
  fields.track = Small(plist_util::Unsigned(item, "track"));
  fields.year = Small(plist_util::Unsigned(item, "year"));
  fields.disc = Small(plist_util::Unsigned(item, "disc"));
  fields.date = Moment(plist_util::Unsigned(item, "added"));
  if (fields.date == 0) fields.date = Moment(plist_util::Unsigned(item, "taken"));
  if (fields.date == 0) fields.date = FromLocalText(item);
  // Books and pictures give a date as "time", songs and memos a length.
  plist_t time = plist_util::Item(item, "time");
  if (time != nullptr && plist_get_node_type(time) == PLIST_UINT) {
    fields.length_ms = plist_util::Unsigned(item, "time");
  }
  return fields;
}
