// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/category.h"

#include <wx/intl.h>

// clang-format off
const Category kCategories[kCategoryCount] = {
    {kCategoryMusic, &DeviceContext::music_list, &Device::GetMusicList, "music",
     kRightPanePublicList, wxTRANSLATE("Music"), wxTRANSLATE("Export All Music"),
     wxTRANSLATE("Music Folder"), wxTRANSLATE("Music:"),
     &OptionConfig::music_path, "music-path", "Music",
     kCategoryDevice, nullptr, nullptr},
    {kCategoryMovies, &DeviceContext::movie_list, &Device::GetMovieList, "movie",
     kRightPanePublicList, wxTRANSLATE("Movies"), wxTRANSLATE("Export All Movies"),
     wxTRANSLATE("Movies Folder"), wxTRANSLATE("Movies:"),
     &OptionConfig::movie_path, "movie-path", "Movies",
     kCategoryDevice, nullptr, nullptr},
    {kCategoryTVShows, &DeviceContext::tv_show_list, &Device::GetTVShowList, "tv_show",
     kRightPanePublicList, wxTRANSLATE("TV Shows"), wxTRANSLATE("Export All TV Shows"),
     wxTRANSLATE("TV Shows Folder"), wxTRANSLATE("TV Shows:"),
     &OptionConfig::tv_show_path, "tv-show-path", "TV Shows",
     kCategoryDevice, nullptr, nullptr},
    {kCategoryPodcasts, &DeviceContext::podcast_list, &Device::GetPodcastList, "podcast",
     kRightPanePublicList, wxTRANSLATE("Podcasts"), wxTRANSLATE("Export All Podcasts"),
     wxTRANSLATE("Podcasts Folder"), wxTRANSLATE("Podcasts:"),
     &OptionConfig::podcast_path, "podcast-path", "Podcasts",
     kCategoryDevice, nullptr, nullptr},
    {kCategoryAudiobooks, &DeviceContext::audiobook_list, &Device::GetAudiobookList, "audiobook",
     kRightPanePublicList, wxTRANSLATE("Audiobooks"), wxTRANSLATE("Export All Audiobooks"),
     wxTRANSLATE("Audiobooks Folder"), wxTRANSLATE("Audiobooks:"),
     &OptionConfig::audiobook_path, "audiobook-path", "Audiobooks",
     kCategoryDevice, nullptr, nullptr},
    {kCategoryBooks, &DeviceContext::book_list, &Device::GetBookList, "book",
     kRightPanePublicList, wxTRANSLATE("Books"), wxTRANSLATE("Export All Books"),
     wxTRANSLATE("Books Folder"), wxTRANSLATE("Books:"),
     &OptionConfig::book_path, "book-path", "Books",
     kCategoryOneBookCollection, "catalog", wxTRANSLATE("Export Selected Book")},
    {kCategoryRingtones, &DeviceContext::ringtone_list, &Device::GetRingtoneList, "ringtone",
     kRightPanePublicList, wxTRANSLATE("Ringtones"), wxTRANSLATE("Export All Ringtones"),
     wxTRANSLATE("Ringtones Folder"), wxTRANSLATE("Ringtones:"),
     &OptionConfig::ringtone_path, "ringtone-path", "Ringtones",
     kCategoryDevice, nullptr, nullptr},
    {kCategoryPlaylists, &DeviceContext::playlist_list, &Device::GetPlaylistList, "playlist",
     kRightPanePublicList, wxTRANSLATE("Playlists"), wxTRANSLATE("Export All Playlists"),
     wxTRANSLATE("Playlists Folder"), wxTRANSLATE("Playlists:"),
     &OptionConfig::playlist_path, "playlist-path", "Playlists",
     kCategoryOnePlaylist, "name", wxTRANSLATE("Export Selected Playlist")},
    {kCategoryVoiceMemos, &DeviceContext::voice_memo_list, &Device::GetVoiceMemoList, "voice_memo",
     kRightPanePublicList, wxTRANSLATE("Voice Memos"), wxTRANSLATE("Export All Voice Memos"),
     wxTRANSLATE("Voice Memos Folder"), wxTRANSLATE("Voice Memos:"),
     &OptionConfig::voice_memo_path, "voice-memo-path", "Voice Memos",
     kCategoryDevice, nullptr, nullptr},
    {kCategoryCameraRoll, &DeviceContext::camera_roll_list, &Device::GetCameraRollList,
     "camera_roll", RightPaneViewOf(kContentCameraRollIcons), wxTRANSLATE("Camera Roll"),
     wxTRANSLATE("Export All Camera Roll"), wxTRANSLATE("Camera Roll Folder"),
     wxTRANSLATE("Camera Roll:"), &OptionConfig::camera_roll_path, "camera-roll-path",
     "Camera Roll", kCategoryDevice, nullptr, nullptr},
    {kCategoryPhotos, &DeviceContext::photo_list, &Device::GetPhotoList, "photo",
     RightPaneViewOf(kContentPhotoIcons), wxTRANSLATE("Photos"), wxTRANSLATE("Export All Photos"),
     wxTRANSLATE("Photos Folder"), wxTRANSLATE("Photos:"),
     &OptionConfig::photo_path, "photo-path", "Photos",
     kCategoryDevice, nullptr, nullptr},
};
// clang-format on

const Category* FindCategory(int code) {
  // A code matches either a category's own code or that of its elements: 6 and 7 both give Books,
  // 9 and 10 both give Playlists. Rows without elements hold kCategoryDevice (0) as their group
  // code, so that value is excluded from the second test; otherwise code 0 would find Music, the
  // first such row, instead of null.
  for (const Category& category : kCategories) {
    if (category.code == code ||
        (category.group_code != kCategoryDevice && category.group_code == code)) {
      return &category;
    }
  }
  return nullptr;
}

// The position comes from pointer subtraction, so `category` must be a reference to an element of
// kCategories itself. A copy of a row would give a meaningless index, and with it wrong menu,
// button and image numbers.
int IndexOf(const Category& category) { return static_cast<int>(&category - kCategories); }

bool IsGroupCode(int code) {
  // FindCategory returns the parent row for an element's code, so a row whose own code differs
  // means a group code: 7 finds Books, whose code is 6, and the answer is true. For 6 the codes
  // agree, and for 0 or 14 no row is found; both give false.
  const Category* category = FindCategory(code);
  return category != nullptr && category->code != code;
}

int ExportCatalogId(int code) {
  // Refuses the device and unknown codes first, since the sum below would turn them into ids
  // outside the export range: 0 would become 235, the File menu's id.
  if (FindCategory(code) == nullptr) return 0;
  // Counts by code, not by table position, so the two group codes have ids of their own: 6 gives
  // 241, 7 gives 242 and 13 gives 248.
  return kExportCatalogFirstId + code - kCategoryMusic;
}

const char* ExportCatalogLabel(int code) {
  const Category* category = FindCategory(code);
  if (category == nullptr) return nullptr;
  // A group code takes the label for a single element, so 10 gives "Export Selected Playlist"
  // where 9 gives "Export All Playlists". The result is still the English source text, which the
  // caller has to translate.
  return category->code == code ? category->export_all_label : category->group_export_label;
}

// Counts by table position, which falls behind the codes after Books because group codes have no
// row: Ringtones has code 8 but position 6, so its id is 256.
int OpenFolderId(const Category& category) { return kOpenFolderFirstId + IndexOf(category); }

// Follows the same table order from 504, so Photos at position 10 gets 514. Reordering kCategories
// moves these ids too.
int ChangeFolderId(const Category& category) { return kChangeFolderFirstId + IndexOf(category); }

// The device pictures take indexes 0 to 3, so Music is 4 and Photos 14. The image list must
// therefore be filled with the category images in table order.
int TreeImageIndex(const Category& category) { return kDeviceTreeImageCount + IndexOf(category); }

wxString TreeImagePath(const Category& category) {
  return wxString::Format("image/client/navigation/%s.png", category.tree_image);
}

// These checks tie the id ranges to the codes and the table size at compile time. Here 236 + 13 -
// 1 must be 248; a new code before Photos breaks the build until the range is widened.
static_assert(kExportCatalogLastId == kExportCatalogFirstId + kCategoryPhotos - kCategoryMusic,
              "one export command per code, Music to Photos");
// With 11 rows the last id is 250 + 11 - 1 = 260, directly below kQuitId, so another row needs the
// ids after it moved.
static_assert(kOpenFolderLastId == kOpenFolderFirstId + kCategoryCount - 1,
              "one folder item per category");
// Likewise 504 + 11 - 1 = 514, directly below the Cancel button's id.
static_assert(kChangeFolderLastId == kChangeFolderFirstId + kCategoryCount - 1,
              "one change-folder button per category");
