// SPDX-License-Identifier: GPL-3.0-or-later
// The media area as a folder of this computer: an ifuse or desktop mount of a
// device, the demo device or a mirror made for tests. Every path is resolved
// inside the folder; "..", absolute paths and links that lead outside are
// refused. Nothing is ever written into the folder.
#ifndef GLIDEPATH_DEVICE_FOLDER_SOURCE_H
#define GLIDEPATH_DEVICE_FOLDER_SOURCE_H

#include <string>

#include "media_source.h"

namespace glidepath {

class FolderSource : public MediaSource {
 public:
  /// `root` must be a canonical path (see RealPath). Without `hold_root` the
  /// root is opened only for the moment of each look-up, so that nothing
  /// keeps a removable disk from being ejected.
  explicit FolderSource(std::string root, bool hold_root = true);
  ~FolderSource() override;
  FolderSource(const FolderSource&) = delete;
  FolderSource& operator=(const FolderSource&) = delete;

  const std::string& root() const { return root_; }

  bool List(const std::string& folder, std::vector<SourceEntry>* entries) override;
  bool Stat(const std::string& path, SourceEntry* entry) override;
  std::unique_ptr<SourceFile> Open(const std::string& path) override;
  bool LocalPath(const std::string& path, std::string* local) override;

  /// The local path of a device path, or "" when it is refused or missing.
  std::string Resolve(const std::string& path) const;

 private:
  std::string root_;
  bool hold_root_;
  int root_fd_;  // the root opened as a path, -1 when it could not be or is not held
};

}  // namespace glidepath

#endif
