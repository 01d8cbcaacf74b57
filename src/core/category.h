// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_CORE_CATEGORY_H
#define GLIDEPATH_CORE_CATEGORY_H

#include <cstdint>

#include <plist/plist.h>
#include <wx/string.h>

#include "core/device/communication.h"
#include "core/device/device_context.h"
#include "core/domain/option_data.h"

/// Category codes: the kinds of the navigation tree's nodes, which list rows
/// and export requests share.
enum CategoryCode : int32_t {
  kCategoryDevice = 0,
  kCategoryMusic = 1,
  kCategoryMovies = 2,
  kCategoryTVShows = 3,
  kCategoryPodcasts = 4,
  kCategoryAudiobooks = 5,
  kCategoryBooks = 6,
  kCategoryOneBookCollection = 7,
  kCategoryRingtones = 8,
  kCategoryPlaylists = 9,
  kCategoryOnePlaylist = 10,
  kCategoryVoiceMemos = 11,
  kCategoryCameraRoll = 12,
  kCategoryPhotos = 13,
};

/// The views of the right-hand pane; 3 to 7 show the content view with one
/// of its own views.
enum RightPaneView : int {
  kRightPaneGettingStarted = 0,
  kRightPaneDeviceSummary = 1,
  kRightPaneContent = 2,
  kRightPanePublicList = 3,
  kRightPaneCameraRollIcons = 4,
  kRightPaneCameraRollList = 5,
  kRightPanePhotoIcons = 6,
  kRightPanePhotoList = 7,
};

/// The content view's own views, at most one shown at a time.
enum ContentView : int {
  kContentPublicView = 0,
  kContentCameraRollIcons = 1,
  kContentCameraRollList = 2,
  kContentPhotoIcons = 3,
  kContentPhotoList = 4,
};
constexpr int kContentViewCount = 5;

/// The right-hand pane's view that shows the content view with `view`.
constexpr RightPaneView RightPaneViewOf(ContentView view) {
  return static_cast<RightPaneView>(kRightPanePublicList + view);
}

/// Window and command ids. The language codes double as the ids of the
/// language menu items (DomainLanguage).
enum CommandId : int {
  // Tool bar strip.
  kExportButtonId = 101,
  kListViewButtonId = 102,
  kFilterViewButtonId = 103,
  kSearchEntryId = 104,
  // Navigation pane.
  kDeviceComboBoxId = 201,
  kRefreshButtonId = 202,
  kNavigationTreeId = 203,
  // Menus. The export commands run from Music (236) to Photos (248) in
  // category-code order; the folder items follow the category table.
  kFileMenuId = 235,
  kExportCatalogFirstId = 236,
  kExportCatalogLastId = 248,
  kOpenFolderFirstId = 250,
  kOpenFolderLastId = 260,
  kQuitId = 261,
  kEditMenuId = 262,
  kExportCheckedId = 263,
  kCheckAllId = 264,
  kInverseCheckedId = 265,
  kClearCheckedId = 266,
  kAdvancedMenuId = 267,
  kOptionsId = 268,
  kHelpMenuId = 269,
  kHelpId = 270,
  kSupportCenterId = 273,
  kCheckForUpdateId = 274,
  kAboutId = 275,
  kForgetExportedId = 276,
  kPairAgainId = 277,
  /// The status bar's Cancel of a pairing that waits for the user.
  kCancelPairingId = 278,
  // Content view.
  kGenreFilterListId = 301,
  kArtistFilterListId = 302,
  kAlbumFilterListId = 303,
  kPublicListViewId = 304,
  kCameraRollIconViewId = 305,
  kCameraRollListViewId = 306,
  kPhotoIconViewId = 307,
  kPhotoListViewId = 308,
  // File-exists dialog.
  kFileExistDialogId = 401,
  kApplyToAllCheckBoxId = 402,
  kSkipButtonId = 403,
  kReplaceButtonId = 404,
  kRenameButtonId = 405,
  // Options dialog; one change-folder button per category, in table order.
  kSelectFolderCheckBoxId = 501,
  kShowFinishedCheckBoxId = 502,
  kCopyRuleRadioBoxId = 503,
  kChangeFolderFirstId = 504,
  kChangeFolderLastId = 514,
  kOptionCancelId = 515,
  kOptionOkId = 516,
};

/// Everything the program knows about one category of the navigation tree's
/// top level. Texts are English source texts, marked for translation and
/// translated where they are shown.
struct Category {
  CategoryCode code;
  /// The device record's catalogue, and the device call that fetches it.
  plist_t DeviceContext::*catalogue;
  plist_t (Device::*fetch)(uint32_t first, uint32_t count);
  /// Theme member of the tree image, below "image/client/navigation/".
  const char* tree_image;
  /// What selecting the category's node shows.
  RightPaneView view;
  const char* name;              // tree label, "Music"
  const char* export_all_label;  // node menu and File menu, "Export All Music"
  const char* folder_label;      // "Open Export Folder" item, "Music Folder"
  const char* option_label;      // Options dialog row, "Music:"
  /// The export folder: its options field, its key in the options file and
  /// its default, a sub-folder of the data folder.
  wxString OptionConfig::*folder;
  const char* option_key;
  const char* export_folder;
  /// Books and Playlists are arrays with one node per element: the element's
  /// code, the key of its label and its node-menu text. Code 0 for the rest.
  CategoryCode group_code;
  const char* group_label_key;
  const char* group_export_label;
};

constexpr int kCategoryCount = 11;
/// Music to Photos, in the order of the tree, the menus, the Options dialog,
/// the options file and the device's catalogues.
extern const Category kCategories[kCategoryCount];

/// The category of `code`; for a book collection or a playlist, that of its
/// group. Null for the device and for unknown codes.
const Category* FindCategory(int code);
/// Position of a category in kCategories.
int IndexOf(const Category& category);
/// Whether `code` is one book collection or one playlist.
bool IsGroupCode(int code);

/// The export command of a code, Music (236) to Photos (248); 0 for others.
int ExportCatalogId(int code);
/// The text of that command as the node menu shows it (a source text).
const char* ExportCatalogLabel(int code);
int OpenFolderId(const Category& category);
int ChangeFolderId(const Category& category);

/// Index of a category's image in the tree's image list, after the device
/// pictures.
constexpr int kDeviceTreeImageCount = 4;
int TreeImageIndex(const Category& category);
/// The theme member of a category's picture, which its tree node and its
/// list rows show.
wxString TreeImagePath(const Category& category);

#endif
