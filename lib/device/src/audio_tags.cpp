// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio_tags.h"

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/mp4file.h>
#include <taglib/tag.h>
#include <taglib/tfilestream.h>

#include <memory>

#include "path_rules.h"

namespace glidepath {
namespace {

std::string Utf8(const TagLib::String& text) { return text.to8Bit(true); }

bool Fill(TagLib::Tag* tag, TagLib::AudioProperties* properties, AudioTags* tags) {
  if (tag == nullptr) return false;
  tags->title = Utf8(tag->title());
  tags->artist = Utf8(tag->artist());
  tags->album = Utf8(tag->album());
  tags->genre = Utf8(tag->genre());
  if (properties != nullptr && properties->lengthInMilliseconds() > 0) {
    tags->length_ms = static_cast<uint64_t>(properties->lengthInMilliseconds());
  }
  return true;
}

}  // namespace

bool ReadAudioTags(const std::string& local_path, AudioTags* tags) {
  *tags = AudioTags();
  // The file may be the device's own (a mounted device): it is opened for
  // reading only, where TagLib would otherwise open it for writing too.
  TagLib::FileStream stream(local_path.c_str(), true);
  if (!stream.isOpen()) return false;
  std::string ext = LowerExtension(local_path);
  // Ringtones and memos are MPEG-4 files under names the generic lookup may
  // not know, so the MPEG-4 reader is chosen by extension.
  if (ext == "m4a" || ext == "m4r" || ext == "m4b" || ext == "m4p" || ext == "m4v" ||
      ext == "mp4") {
    TagLib::MP4::File file(&stream, true, TagLib::AudioProperties::Fast);
    return file.isValid() && Fill(file.tag(), file.audioProperties(), tags);
  }
  TagLib::FileRef file(&stream, true, TagLib::AudioProperties::Fast);
  return !file.isNull() && Fill(file.tag(), file.audioProperties(), tags);
}

}  // namespace glidepath
