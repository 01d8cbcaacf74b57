// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/export/picture_export.h"

#include "core/category.h"
#include "core/domain/option_data.h"

namespace picture_export {

// Turns a picture request into a flat list of files to copy. Expand walks the items once and
// appends, for each one not marked as cloud, up to three altered copies of it in the order still,
// edited render, motion clip. IsHeic judges by extension alone, and its answer marks stills and
// renders for JPEG conversion.
bool IsHeic(const wxString& path) {
  const wxString extension = path.AfterLast('.').Lower();
  return path.Contains(".") && (extension == "heic" || extension == "heif");
}

bool Expand(const ExportCatalogInfo& request, const PictureOptions& options,
            ExportCatalogInfo* expanded, ExportReport* report) {
  if (request.type != kCategoryCameraRoll && request.type != kCategoryPhotos) return false;
  expanded->type = request.type;
  expanded->folder = request.folder;
  expanded->items.clear();
  expanded->items.reserve(request.items.size());
  report->left_out_hidden += request.left_out_hidden;
  report->left_out_trashed += request.left_out_trashed;
  for (const ExportItemInfo& item : request.items) {
    const PictureParts& parts = item.picture;
    if (parts.cloud) {
      ++report->left_out_cloud;
      continue;
    }
    const bool edited = !parts.edited.empty();
    // An item without an edit yields its still even under kEditedOnly, so that choice doesn't drop
    // unedited pictures.
    if (!edited || options.edited != kEditedOnly) {
      ExportItemInfo still = item;
      // The clip is listed with its own size, so its bytes come off the still: 5 MB with a 2 MB
      // clip leaves 3 MB. The check keeps the result from passing below zero.
      if (!parts.motion.empty() && still.size >= parts.motion_size) still.size -= parts.motion_size;
      still.picture.to_jpeg = options.convert_heic && IsHeic(item.path);
      expanded->items.push_back(std::move(still));
    }
    if (edited && options.edited != kEditedOriginal) {
      ExportItemInfo render = item;
      render.path = parts.edited;
      render.size = parts.edited_size;
      // Named as the phone's own exports name it, in every language.
      render.title = item.title + " (edited)";
      render.picture.to_jpeg = options.convert_heic && IsHeic(parts.edited);
      expanded->items.push_back(std::move(render));
    }
    if (!parts.motion.empty() && !options.live_still) {
      // The clip takes the still's name, so the two stay a pair.
      ExportItemInfo clip = item;
      clip.path = parts.motion;
      clip.size = parts.motion_size;
      // Clears the picture fields copied from the item, which describe the still and not the clip.
      clip.picture = PictureParts();
      expanded->items.push_back(std::move(clip));
    }
  }
  return true;
}

}  // namespace picture_export
