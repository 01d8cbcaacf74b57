// SPDX-License-Identifier: GPL-3.0-or-later
// Names of exported files and folders. Titles, playlist and collection names
// come from the device, so every name made here is one plain entry of its
// folder: no separator, no control character, not hidden, not "." or "..",
// and short enough for the file system with room left for a " (n)" number.
#ifndef GLIDEPATH_CORE_EXPORT_EXPORT_NAMES_H
#define GLIDEPATH_CORE_EXPORT_EXPORT_NAMES_H

#include <cstddef>
#include <string>

#include <wx/string.h>

namespace export_names {

/// The longest name, in bytes, that common Linux file systems take.
constexpr size_t kMaxNameBytes = 255;
/// Room kept for " (n)" with n up to nine digits.
constexpr size_t kNumberRoom = 12;
/// A longer "extension" of a device file is not one; it is cut like the rest.
constexpr size_t kMaxExtensionBytes = 32;

/// UTF-8 name of the exported copy of a device file: the title plus the
/// device file's extension. An empty title takes the device file's own name.
std::string FileName(const wxString& title, const wxString& device_path);
/// UTF-8 name of the EPUB file packed from a book folder.
std::string BookFileName(const wxString& title, const wxString& device_path);
/// UTF-8 name of the sub-folder for a book collection or playlist, "" for
/// none. Trailing blanks are dropped; a blank name in a grouped export
/// becomes "_".
std::string SubFolderName(const wxString& catalog, bool grouped);

/// `name` with " (k)" before its extension ("Song (2).mp3"), or at its end
/// when it has none.
std::string NumberedName(const std::string& name, unsigned k);

/// The same, its stem shortened where the number would make the name longer
/// than a name may be; "" when nothing of the stem would be left.
std::string NumberedNameWithin(const std::string& name, unsigned k);

/// The longest start of `text` of at most `limit` bytes that ends on a
/// character boundary.
std::string CutUtf8(const std::string& text, size_t limit);

}  // namespace export_names

#endif
