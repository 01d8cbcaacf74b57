// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/domain/option_data.h"

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <wx/filefn.h>

#include <iterator>
#include <string>
#include <vector>

#include "core/util/zl_app_path.h"
#include "support/test_support.h"

namespace {

// Checks how OptionData loads its options from a property list file and saves them again.
// WriteOptions wraps a few key and value pairs into a complete file, OptionData::Init reads it
// over the defaults into the static OptionData::data_, and SaveOptionConfigToFile writes that
// state back. Tests that check a save reset data_ before the next Init, so the values they then
// see can only have come from the file. This array and the next together give the order in which a
// saved file must list its keys.
const char* const kFileOrder[] = {
    "select-folder", "show-finished",   "copy-rule",        "music-path", "movie-path",
    "tv-show-path",  "podcast-path",    "audiobook-path",   "book-path",  "ringtone-path",
    "playlist-path", "voice-memo-path", "camera-roll-path", "photo-path"};
// Keys added after the first fourteen, in their order.
const char* const kLaterKeys[] = {"music-folder-pattern",
                                  "music-name-pattern",
                                  "picture-folder-pattern",
                                  "only-new",
                                  "write-tags",
                                  "show-hidden",
                                  "live-still",
                                  "convert-heic",
                                  "edited-versions"};

// Gives each test its own documents folder and a default OptionConfig. The reset is needed because
// data_ is static and would carry one test's options into the next.
class OptionDataTest : public testing::Test {
 protected:
  void SetUp() override {
    documents_ = glidepath_test::UseTemporaryDocuments();
    OptionData::data_ = OptionConfig();
  }

  // Takes only the inside of the dictionary; the body must be well-formed XML, as nothing is
  // escaped here.
  void WriteOptions(const std::string& dict_body) {
    glidepath_test::WriteFile(
        ZLAppPath::GetOptionsFilePath(),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" +
            dict_body + "</dict>\n</plist>\n");
  }

  // The folder below which the default export folders are expected, for example data_dir() +
  // "/Music".
  wxString data_dir() const { return documents_ + "/Ardentix/Ardentix Glidepath"; }

  wxString documents_;
};

TEST_F(OptionDataTest, FirstStartMakesTheDefaultFoldersAndWritesNoFile) {
  ASSERT_TRUE(OptionData::Init());
  const OptionConfig& data = OptionData::data_;
  EXPECT_TRUE(data.select_folder);
  EXPECT_TRUE(data.show_finished);
  EXPECT_EQ(data.copy_rule, kCopyRuleAsk);
  // Pairs each path option with its default folder name; the pointers refer to data_ itself, which
  // Init has already filled.
  const std::pair<const wxString*, const char*> folders[] = {
      {&data.music_path, "/Music"},
      {&data.movie_path, "/Movies"},
      {&data.tv_show_path, "/TV Shows"},
      {&data.podcast_path, "/Podcasts"},
      {&data.audiobook_path, "/Audiobooks"},
      {&data.book_path, "/Books"},
      {&data.ringtone_path, "/Ringtones"},
      {&data.playlist_path, "/Playlists"},
      {&data.voice_memo_path, "/Voice Memos"},
      {&data.camera_roll_path, "/Camera Roll"},
      {&data.photo_path, "/Photos"}};
  for (const auto& folder : folders) {
    EXPECT_EQ(*folder.first, data_dir() + folder.second);
    EXPECT_TRUE(wxDirExists(*folder.first)) << folder.second;
  }
  // Defaults exist in memory and as folders only; the options file appears with a save.
  EXPECT_FALSE(wxFileExists(ZLAppPath::GetOptionsFilePath()));
}

TEST_F(OptionDataTest, FileValuesOverlayTheDefaultsKeyByKey) {
  // Just one key is present, so the other options checked below must come from the defaults and
  // not be blanked.
  WriteOptions("<key>copy-rule</key><integer>2</integer>\n");
  OptionData::Init();
  EXPECT_EQ(OptionData::data_.copy_rule, kCopyRuleReplace);
  EXPECT_FALSE(OptionData::data_.only_new);
  EXPECT_TRUE(OptionData::data_.select_folder);
  EXPECT_EQ(OptionData::data_.music_path, data_dir() + "/Music");
}

TEST_F(OptionDataTest, EntriesOfTheWrongTypeOrUnknownKeysAreIgnored) {
  // Only show-finished has a fitting type and takes effect. The copy rule is the string "3", which
  // would mean skip if it were converted, yet the rule stays at ask.
  WriteOptions(
      "<key>select-folder</key><string>false</string>\n"
      "<key>show-finished</key><false/>\n"
      "<key>music-path</key><integer>5</integer>\n"
      "<key>copy-rule</key><string>3</string>\n"
      "<key>something-new</key><string>x</string>\n");
  OptionData::Init();
  EXPECT_TRUE(OptionData::data_.select_folder);
  EXPECT_FALSE(OptionData::data_.show_finished);
  EXPECT_EQ(OptionData::data_.copy_rule, kCopyRuleAsk);
  EXPECT_EQ(OptionData::data_.music_path, data_dir() + "/Music");
}

TEST_F(OptionDataTest, ANulByteInAHandEditedPathEndsThePath) {
  // The explicit length of 48 counts the whole literal, including the NUL and the final newline;
  // without it the string would end at the NUL and the closing tag would be lost.
  WriteOptions(std::string("<key>music-path</key><string>/home/a\0b</string>\n", 48));
  OptionData::Init();
  EXPECT_EQ(OptionData::data_.music_path, "/home/a");
}

TEST_F(OptionDataTest, CopyRulesTheExportCannotActOnMeanAsk) {
  // 4294967297 is 2^32 + 1: cut to 32 bits it would become 1, the rename rule, so the range has to
  // be checked on the full value. The number 4 is the first one past the valid rules.
  for (const char* value : {"4", "99", "4294967297"}) {
    WriteOptions(std::string("<key>copy-rule</key><integer>") + value + "</integer>\n");
    OptionData::Init();
    EXPECT_EQ(OptionData::data_.copy_rule, kCopyRuleAsk) << value;
  }
  // The highest valid rule still loads, which shows that the check above does not reject too much.
  WriteOptions("<key>copy-rule</key><integer>3</integer>\n");
  OptionData::Init();
  EXPECT_EQ(OptionData::data_.copy_rule, kCopyRuleSkip);
}

TEST_F(OptionDataTest, UnreadableFilesLeaveTheDefaults) {
  // An empty file, text that is no property list, and a valid list whose root is an array instead
  // of a dictionary.
  for (const std::string& content : {std::string(), std::string("not a property list"),
                                     std::string("<plist><array/></plist>")}) {
    glidepath_test::WriteFile(ZLAppPath::GetOptionsFilePath(), content);
    OptionData::Init();
    EXPECT_TRUE(OptionData::data_.select_folder);
    EXPECT_EQ(OptionData::data_.copy_rule, kCopyRuleAsk);
    EXPECT_EQ(OptionData::data_.photo_path, data_dir() + "/Photos");
  }
}

TEST_F(OptionDataTest, SaveWritesEveryEntryInOrderAndLoadReadsThemBack) {
  OptionData::Init();
  OptionData::data_.only_new = true;
  OptionData::data_.write_tags = false;
  OptionData::data_.select_folder = false;
  OptionData::data_.show_finished = false;
  OptionData::data_.copy_rule = kCopyRuleSkip;
  // Differs from copy_rule on purpose: saving the wrong one of the two would show up as rename
  // after the reload. It has no key in the expected order.
  OptionData::data_.apply_to_all_rule = kCopyRuleRename;
  OptionData::data_.music_path = wxString::FromUTF8("/home/ユーザー/音楽");
  // The quotes, ampersand and angle brackets need escaping in XML, and the accented letters need
  // UTF-8, so the reload tests both.
  OptionData::data_.photo_path = wxString::FromUTF8("/données/Photos \"été\" & <moi>");
  OptionData::SaveOptionConfigToFile();

  const std::string xml = glidepath_test::ReadFile(ZLAppPath::GetOptionsFilePath());
  plist_t root = nullptr;
  plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
  ASSERT_NE(root, nullptr);
  std::vector<std::string> order(std::begin(kFileOrder), std::end(kFileOrder));
  order.insert(order.end(), std::begin(kLaterKeys), std::end(kLaterKeys));
  // The expected number is 14 + 9 = 23 keys; an extra or a missing one stops the test here.
  ASSERT_EQ(plist_dict_get_size(root), order.size());
  std::vector<std::string> keys;
  plist_dict_iter it = nullptr;
  plist_dict_new_iter(root, &it);
  char* key = nullptr;
  plist_t value = nullptr;
  // libplist reports the end of the dictionary by a null key, so the loop tests the key and not
  // the value.
  for (plist_dict_next_item(root, it, &key, &value); key != nullptr;
       plist_dict_next_item(root, it, &key, &value)) {
    keys.emplace_back(key);
    const std::string& name = keys.back();
    // The current key is already in the vector, so sizes 1 and 2 mean select-folder and
    // show-finished, and size 3 below means copy-rule. A new option that is not a string has to be
    // added to these conditions.
    const bool flag = keys.size() <= 2 || name == "only-new" || name == "write-tags" ||
                      name == "show-hidden" || name == "live-still" || name == "convert-heic";
    const plist_type expected = flag                                            ? PLIST_BOOLEAN
                                : keys.size() == 3 || name == "edited-versions" ? PLIST_UINT
                                                                                : PLIST_STRING;
    EXPECT_EQ(plist_get_node_type(value), expected) << key;
    // The key is a copy that the caller must free, whereas the value belongs to root and goes with
    // plist_free.
    free(key);
    key = nullptr;
  }
  free(it);
  plist_free(root);
  EXPECT_EQ(keys, order);

  // Copied before the reset, as the path checks below compare against it.
  const OptionConfig saved = OptionData::data_;
  OptionData::data_ = OptionConfig();
  OptionData::Init();
  EXPECT_FALSE(OptionData::data_.select_folder);
  EXPECT_FALSE(OptionData::data_.show_finished);
  EXPECT_EQ(OptionData::data_.copy_rule, kCopyRuleSkip);
  EXPECT_TRUE(OptionData::data_.only_new);
  EXPECT_FALSE(OptionData::data_.write_tags);
  EXPECT_EQ(OptionData::data_.music_path, saved.music_path);
  EXPECT_EQ(OptionData::data_.photo_path, saved.photo_path);
  EXPECT_EQ(OptionData::data_.movie_path, data_dir() + "/Movies");
}

// Patterns are off until set; a file from before them still loads, and one
// that has them gives them back as written.
TEST_F(OptionDataTest, PatternsAreOffByDefaultAndKeptAsWritten) {
  WriteOptions("<key>copy-rule</key><integer>1</integer>\n");
  OptionData::Init();
  EXPECT_EQ(OptionData::data_.copy_rule, kCopyRuleRename);
  EXPECT_TRUE(OptionData::data_.music_folder_pattern.empty());
  EXPECT_TRUE(OptionData::data_.music_name_pattern.empty());
  EXPECT_TRUE(OptionData::data_.picture_folder_pattern.empty());
  // The third pattern has an integer where a string belongs and so stays empty, while the two
  // before it load with braces and spaces unchanged.
  WriteOptions(
      "<key>music-folder-pattern</key><string>{artist}/{album}</string>\n"
      "<key>music-name-pattern</key><string>{track:02} {title}</string>\n"
      "<key>picture-folder-pattern</key><integer>3</integer>\n");
  OptionData::Init();
  EXPECT_EQ(OptionData::data_.music_folder_pattern, "{artist}/{album}");
  EXPECT_EQ(OptionData::data_.music_name_pattern, "{track:02} {title}");
  EXPECT_TRUE(OptionData::data_.picture_folder_pattern.empty());
  OptionData::data_.picture_folder_pattern = wxString::FromUTF8("{year}/{month} 写真");
  OptionData::SaveOptionConfigToFile();
  OptionData::data_ = OptionConfig();
  OptionData::Init();
  EXPECT_EQ(OptionData::data_.picture_folder_pattern, wxString::FromUTF8("{year}/{month} 写真"));
  // The save also has to keep a pattern that was loaded but not changed since.
  EXPECT_EQ(OptionData::data_.music_folder_pattern, "{artist}/{album}");
}

// The camera roll's choices: off and "original" by default, kept as
// written, a value the program never writes read as the default.
TEST_F(OptionDataTest, CameraRollChoicesKeepTheirValues) {
  OptionData::Init();
  EXPECT_FALSE(OptionData::data_.show_hidden);
  EXPECT_FALSE(OptionData::data_.live_still);
  EXPECT_FALSE(OptionData::data_.convert_heic);
  EXPECT_EQ(OptionData::data_.edited_versions, kEditedOriginal);
  // An edited-versions value of 2 means both, while 7 is out of range and falls back to the
  // original. The string "yes" is no boolean and leaves convert-heic off.
  const struct {
    const char* body;
    bool hidden, still, convert;
    int32_t edited;
  } cases[] = {
      {"<key>show-hidden</key><true/><key>edited-versions</key><integer>2</integer>\n", true, false,
       false, kEditedBoth},
      {"<key>live-still</key><true/><key>convert-heic</key><true/>"
       "<key>edited-versions</key><integer>7</integer>\n",
       false, true, true, kEditedOriginal},
      {"<key>convert-heic</key><string>yes</string>\n", false, false, false, kEditedOriginal},
  };
  for (const auto& c : cases) {
    WriteOptions(c.body);
    // Keeps the cases independent: the first turns show_hidden on, and the later ones expect it
    // off.
    OptionData::data_ = OptionConfig();
    OptionData::Init();
    EXPECT_EQ(OptionData::data_.show_hidden, c.hidden) << c.body;
    EXPECT_EQ(OptionData::data_.live_still, c.still) << c.body;
    EXPECT_EQ(OptionData::data_.convert_heic, c.convert) << c.body;
    EXPECT_EQ(OptionData::data_.edited_versions, c.edited) << c.body;
  }
  // Both values differ from the defaults, so the reload below cannot pass unless the file really
  // holds them.
  OptionData::data_.edited_versions = kEditedOnly;
  OptionData::data_.show_hidden = true;
  OptionData::SaveOptionConfigToFile();
  OptionData::data_ = OptionConfig();
  OptionData::Init();
  EXPECT_EQ(OptionData::data_.edited_versions, kEditedOnly);
  EXPECT_TRUE(OptionData::data_.show_hidden);
}

}  // namespace
