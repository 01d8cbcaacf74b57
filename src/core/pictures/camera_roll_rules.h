// SPDX-License-Identifier: GPL-3.0-or-later
// What of the camera roll is shown: hidden items only when the user asks for
// them, and a Favourites album made of the items the phone marks. Applied to
// a device's Camera Roll catalogue in place, so that every reader of it (the
// lists, the thumbnails, the exports) sees the same.
#ifndef GLIDEPATH_CORE_PICTURES_CAMERA_ROLL_RULES_H
#define GLIDEPATH_CORE_PICTURES_CAMERA_ROLL_RULES_H

#include <cstdint>

#include <plist/plist.h>

namespace camera_roll {

/// Moves the hidden items of the catalogue and of each of its albums from
/// "item" to "hidden-item" (or back, when `show_hidden`), keeping path order,
/// sets "number", and makes the "favorites" album anew. May be applied again
/// with the other choice.
void ApplyShowHidden(plist_t catalogue, bool show_hidden);

/// What an export of a whole catalogue or album left out.
struct LeftOut {
  int hidden = 0;
  int trashed = 0;
};
LeftOut LeftOutOf(plist_t catalogue);

/// The "albums" array of a Camera Roll catalogue, or null.
plist_t Albums(plist_t catalogue);
/// The "favorites" album of a Camera Roll catalogue, or null when no item is
/// a favourite.
plist_t Favorites(plist_t catalogue);

}  // namespace camera_roll

#endif
