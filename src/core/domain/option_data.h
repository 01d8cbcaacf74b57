// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_CORE_DOMAIN_OPTION_DATA_H
#define GLIDEPATH_CORE_DOMAIN_OPTION_DATA_H

#include <cstdint>

#include <wx/string.h>

/// What the export does when the destination file already exists.
enum CopyRule : int32_t {
  kCopyRuleAsk = 0,
  kCopyRuleRename = 1,
  kCopyRuleReplace = 2,
  kCopyRuleSkip = 3,
};

struct OptionConfig {
  bool select_folder = true;
  bool show_finished = true;
  int32_t copy_rule = kCopyRuleAsk;
  /// The answer given with "Apply to all" during the running export; never stored.
  int32_t apply_to_all_rule = kCopyRuleAsk;
  wxString music_path;
  wxString movie_path;
  wxString tv_show_path;
  wxString podcast_path;
  wxString audiobook_path;
  wxString book_path;
  wxString ringtone_path;
  wxString playlist_path;
  wxString voice_memo_path;
  wxString camera_roll_path;
  wxString photo_path;
  /// Folder and name patterns of music-like exports and the folder pattern of
  /// pictures; empty is off.
  wxString music_folder_pattern;
  wxString music_name_pattern;
  wxString picture_folder_pattern;
  /// Export only the items no earlier export of the device exported.
  bool only_new = false;
  /// Write a player's titles and tags into songs exported from it.
  bool write_tags = true;
  /// Camera roll: show (and export) the photos the user hid on the phone.
  bool show_hidden = false;
  /// Export a Live Photo's still without its motion clip.
  bool live_still = false;
  /// Export HEIC photos as JPEG files.
  bool convert_heic = false;
  /// Which of an edited photo to export: an EditedVersions value.
  int32_t edited_versions = 0;
};

/// The versions of an edited photo an export takes.
enum EditedVersions : int32_t {
  kEditedOriginal = 0,
  kEditedOnly = 1,
  kEditedBoth = 2,
};

/// The user's export settings, loaded at start-up and saved by the Options dialog.
class OptionData {
 public:
  OptionData() = delete;

  static bool Init();
  static void SetOptionConfigDefault();
  static void FillOptionConfigFromFile();
  static void SaveOptionConfigToFile();

  static OptionConfig data_;
};

#endif
