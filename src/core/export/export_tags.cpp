// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/export/export_tags.h"

#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>

#include <memory>

namespace export_tags {
namespace {

// Writes catalogue values into the tags of an exported MP3 or MPEG-4 file through TagLib. The
// extension of the exported name decides both whether Taggable accepts a file and which TagLib
// class WriteTags opens it with. From there the path is the same for both kinds: read the
// properties present, lay the item's known values over them, put the whole set back and save. A
// file that TagLib finds invalid is given up before anything is written to it.
std::string LowerExtension(const std::string& name) {
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  // A dot before the last slash belongs to a folder: "a.b/song" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext;
}

bool IsMp4Audio(const std::string& ext) { return ext == "m4a" || ext == "m4b" || ext == "mp4"; }

void Put(TagLib::PropertyMap* map, const char* key, const wxString& value) {
  if (!value.empty())
    (*map)[key] = TagLib::StringList(TagLib::String(value.utf8_string(), TagLib::String::UTF8));
}

// 0 is the catalogue's "not known", so it must not overwrite a number the file already has.
void PutNumber(TagLib::PropertyMap* map, const char* key, uint32_t value) {
  if (value > 0) (*map)[key] = TagLib::StringList(TagLib::String::number(static_cast<int>(value)));
}

// Starts from the file's own properties because setProperties replaces the whole set: a key
// missing from the map, such as a composer, would be removed from the file.
TagLib::PropertyMap Merged(TagLib::PropertyMap map, const ExportItemInfo& item) {
  Put(&map, "TITLE", item.title);
  Put(&map, "ARTIST", item.fields.artist);
  Put(&map, "ALBUMARTIST", item.fields.album_artist);
  Put(&map, "ALBUM", item.fields.album);
  Put(&map, "GENRE", item.fields.genre);
  PutNumber(&map, "TRACKNUMBER", item.fields.track);
  PutNumber(&map, "DISCNUMBER", item.fields.disc);
  PutNumber(&map, "DATE", item.fields.year);
  return map;
}

}  // namespace

bool Taggable(const std::string& file_name) {
  const std::string ext = LowerExtension(file_name);
  return ext == "mp3" || IsMp4Audio(ext);
}

TagResult WriteTags(const std::string& file, const std::string& file_name,
                    const ExportItemInfo& item) {
  const std::string ext = LowerExtension(file_name);
  // The kind comes from the exported name: the file itself lies under a
  // temporary name without it.
  if (ext == "mp3") {
    // The false skips reading length and bit rate, which tagging does not need.
    TagLib::MPEG::File song(file.c_str(), false);
    if (!song.isValid()) return TagResult::kUnreadable;
    song.ID3v2Tag(true);
    song.setProperties(Merged(song.properties(), item));
    // Saves the ID3v2 tag only; StripNone leaves other kinds of tag in the file instead of
    // removing them.
    return song.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone) ? TagResult::kWritten
                                                                         : TagResult::kNotSaved;
  }
  if (IsMp4Audio(ext)) {
    TagLib::MP4::File song(file.c_str(), false);
    if (!song.isValid()) return TagResult::kUnreadable;
    song.setProperties(Merged(song.properties(), item));
    return song.save() ? TagResult::kWritten : TagResult::kNotSaved;
  }
  return TagResult::kUnreadable;
}

}  // namespace export_tags
