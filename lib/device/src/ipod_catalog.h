// SPDX-License-Identifier: GPL-3.0-or-later
// A player's catalogues: from the reader program's answer, or, when its
// database could not be read, from the music files' own tags.
#ifndef GLIDEPATH_DEVICE_IPOD_CATALOG_H
#define GLIDEPATH_DEVICE_IPOD_CATALOG_H

#include <string>

#include "binary_plist.h"
#include "catalog.h"
#include "catalog_builder.h"
#include "ipod_layout.h"

namespace glidepath {

struct IpodRead {
  Catalogs catalogs;
  /// The master playlist's name, which the player shows as its own.
  std::string name;
  /// "iPod classic", "iPod nano" ...; "" when the model is not known.
  std::string family;
  bool database_read = false;
};

/// Fills `read` from the reader's answer; false when the answer is not one
/// (then `read` is left as it was). Paths are spelled as the disk has them,
/// and an untitled item takes its file's own title, else its file name.
bool MapIpodAnswer(const BinaryPlist& answer, DeviceFiles& files, const IpodLayout& layout,
                   IpodRead* read);

/// Lists the files under iPod_Control/Music by their own tags: songs in
/// Music, videos in Movies.
void ListIpodMusicFiles(DeviceFiles& files, const IpodLayout& layout, Catalogs* catalogs);

}  // namespace glidepath

#endif
