// SPDX-License-Identifier: GPL-3.0-or-later
// The options file as read at start-up; whatever it holds, the copy rule
// read from it is one the export acts on, and the settings read survive
// being saved and read again unchanged.
#include "core/domain/option_data.h"
#include "core/util/zl_app_path.h"
#include "fuzz_support.h"

namespace {

bool Same(const OptionConfig& a, const OptionConfig& b) {
  return a.select_folder == b.select_folder && a.show_finished == b.show_finished &&
         a.copy_rule == b.copy_rule && a.music_path == b.music_path &&
         a.movie_path == b.movie_path && a.tv_show_path == b.tv_show_path &&
         a.podcast_path == b.podcast_path && a.audiobook_path == b.audiobook_path &&
         a.book_path == b.book_path && a.ringtone_path == b.ringtone_path &&
         a.playlist_path == b.playlist_path && a.voice_memo_path == b.voice_memo_path &&
         a.camera_roll_path == b.camera_roll_path && a.photo_path == b.photo_path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartToolkit();
  OptionData::SetOptionConfigDefault();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const OptionConfig defaults = OptionData::data_;
  static const std::string path(ZLAppPath::GetOptionsFilePath().utf8_str());
  fuzz::WriteBytes(path, data, size);
  OptionData::data_ = defaults;
  OptionData::FillOptionConfigFromFile();
  const OptionConfig read = OptionData::data_;
  fuzz::Check(read.copy_rule >= kCopyRuleAsk && read.copy_rule <= kCopyRuleSkip,
              "copy rule " + std::to_string(read.copy_rule));
  OptionData::SaveOptionConfigToFile();
  OptionData::data_ = defaults;
  OptionData::FillOptionConfigFromFile();
  fuzz::Check(Same(read, OptionData::data_), "the settings changed when saved and read again");
  return 0;
}
