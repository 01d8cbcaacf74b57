// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/domain/option_data.h"

#include <glib.h>
#include <plist/plist.h>
#include <wx/filefn.h>

#include "core/category.h"
#include "core/util/plist_util.h"
#include "core/util/zl_app_path.h"

// The one settings object that the functions below share. Init fills it in two passes, the
// defaults and then the options file, and SaveOptionConfigToFile writes it back under the same
// keys.
OptionConfig OptionData::data_;

namespace {

// A node of another type counts as missing, so a damaged entry keeps its default. The node still
// belongs to `dict` and must not be freed or used after it.
plist_t Entry(plist_t dict, const char* key, plist_type type) {
  plist_t node = plist_dict_get_item(dict, key);
  return node != nullptr && plist_get_node_type(node) == type ? node : nullptr;
}

void ReadBool(plist_t dict, const char* key, bool* field) {
  if (plist_t node = Entry(dict, key, PLIST_BOOLEAN)) {
    uint8_t value = 0;
    plist_get_bool_val(node, &value);
    *field = value != 0;
  }
}

// A number from 0 to `last`; a value the program never writes gives
// `fallback`, a missing one leaves the field.
void ReadChoice(plist_t dict, const char* key, int32_t last, int32_t fallback, int32_t* field) {
  if (plist_t node = Entry(dict, key, PLIST_UINT)) {
    // The range check runs on all 64 bits, before narrowing: with `last` 3, a stored 4294967297
    // gives `fallback`, where casting first would have turned it into 1.
    uint64_t value = 0;
    plist_get_uint_val(node, &value);
    *field = value <= static_cast<uint64_t>(last) ? static_cast<int32_t>(value) : fallback;
  }
}

// The pattern options, stored after the folders.
struct PatternKey {
  const char* key;
  wxString OptionConfig::*field;
};
// Defaults, loading and saving all loop over this table, so a row added here reaches all three.
const PatternKey kPatternKeys[] = {
    {"music-folder-pattern", &OptionConfig::music_folder_pattern},
    {"music-name-pattern", &OptionConfig::music_name_pattern},
    {"picture-folder-pattern", &OptionConfig::picture_folder_pattern},
};

}  // namespace

// The defaults must come first, since reading the file overwrites only the fields whose keys it
// finds. A file that cannot be read is not reported: the result is true either way.
bool OptionData::Init() {
  SetOptionConfigDefault();
  FillOptionConfigFromFile();
  return true;
}

// Leaves apply_to_all_rule as it is.
void OptionData::SetOptionConfigDefault() {
  data_.select_folder = true;
  data_.show_finished = true;
  data_.copy_rule = kCopyRuleAsk;
  for (const PatternKey& pattern : kPatternKeys) (data_.*pattern.field).clear();
  data_.only_new = false;
  data_.write_tags = true;
  data_.show_hidden = false;
  data_.live_still = false;
  data_.convert_heic = false;
  data_.edited_versions = kEditedOriginal;
  const wxString data_dir = ZLAppPath::GetDataDir();
  for (const Category& category : kCategories) {
    // A reference into data_, picked by the category's member pointer, so the assignment below
    // changes the setting itself.
    wxString& path = data_.*category.folder;
    path = data_dir + "/" + category.export_folder;
    // Runs before the file is read, so the default folders are made even when the file names
    // others. wxMkdir makes one level only: the data folder must exist already.
    if (!wxDirExists(path)) wxMkdir(path, 0777);
  }
}

void OptionData::FillOptionConfigFromFile() {
  // utf8_str() points into its string, which must outlive the buffer.
  const wxString path = ZLAppPath::GetOptionsFilePath();
  const wxScopedCharBuffer file = path.utf8_str();
  if (!g_file_test(file.data(), G_FILE_TEST_EXISTS)) return;
  gchar* text = nullptr;
  gsize length = 0;
  // An empty file still comes with an allocated buffer, hence the g_free; after a failed read
  // `text` is null, which g_free accepts.
  if (!g_file_get_contents(file.data(), &text, &length, nullptr) || length == 0) {
    g_free(text);
    return;
  }
  plist_t root = nullptr;
  plist_from_xml(text, static_cast<uint32_t>(length), &root);
  g_free(text);
  if (root == nullptr) return;
  // A well-formed plist can have an array or a string at its root, which has no keys to look up.
  if (plist_get_node_type(root) == PLIST_DICT) {
    ReadBool(root, "select-folder", &data_.select_folder);
    ReadBool(root, "show-finished", &data_.show_finished);
    // A hand-edited value the export cannot act on means "ask".
    ReadChoice(root, "copy-rule", kCopyRuleSkip, kCopyRuleAsk, &data_.copy_rule);
    // ReadString, not libplist's own getter, which asserts on a NUL byte in a
    // hand-edited file.
    for (const Category& category : kCategories) {
      plist_util::ReadString(root, category.option_key, &(data_.*category.folder));
    }
    for (const PatternKey& pattern : kPatternKeys)
      plist_util::ReadString(root, pattern.key, &(data_.*pattern.field));
    ReadBool(root, "only-new", &data_.only_new);
    ReadBool(root, "write-tags", &data_.write_tags);
    ReadBool(root, "show-hidden", &data_.show_hidden);
    ReadBool(root, "live-still", &data_.live_still);
    ReadBool(root, "convert-heic", &data_.convert_heic);
    ReadChoice(root, "edited-versions", kEditedBoth, kEditedOriginal, &data_.edited_versions);
  }
  // Frees every node that Entry lent out above.
  plist_free(root);
}

// Builds the dictionary anew from data_, so a key in the old file that is not written here is
// dropped.
void OptionData::SaveOptionConfigToFile() {
  plist_t root = plist_new_dict();
  plist_dict_set_item(root, "select-folder", plist_new_bool(data_.select_folder));
  plist_dict_set_item(root, "show-finished", plist_new_bool(data_.show_finished));
  // The step through uint32_t prevents sign extension: -1 would be stored as 4294967295, which
  // ReadChoice refuses on loading.
  plist_dict_set_item(
      root, "copy-rule",
      plist_new_uint(static_cast<uint64_t>(static_cast<uint32_t>(data_.copy_rule))));
  for (const Category& category : kCategories) {
    // plist_new_string copies the text, so the temporary buffer may end with the statement; the
    // dictionary then owns the new node.
    plist_dict_set_item(root, category.option_key,
                        plist_new_string((data_.*category.folder).utf8_str()));
  }
  for (const PatternKey& pattern : kPatternKeys) {
    plist_dict_set_item(root, pattern.key, plist_new_string((data_.*pattern.field).utf8_str()));
  }
  // Keys added later follow the first fourteen, so older files still load.
  plist_dict_set_item(root, "only-new", plist_new_bool(data_.only_new));
  plist_dict_set_item(root, "write-tags", plist_new_bool(data_.write_tags));
  plist_dict_set_item(root, "show-hidden", plist_new_bool(data_.show_hidden));
  plist_dict_set_item(root, "live-still", plist_new_bool(data_.live_still));
  plist_dict_set_item(root, "convert-heic", plist_new_bool(data_.convert_heic));
  plist_dict_set_item(
      root, "edited-versions",
      plist_new_uint(static_cast<uint64_t>(static_cast<uint32_t>(data_.edited_versions))));
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(root, &xml, &length);
  plist_free(root);
  // Without XML the old options file stays untouched.
  if (xml == nullptr) return;
  // g_file_set_contents writes a temporary file and renames it over the old one.
  g_file_set_contents(ZLAppPath::GetOptionsFilePath().utf8_str(), xml, static_cast<gssize>(length),
                      nullptr);
  plist_to_xml_free(xml);
}
