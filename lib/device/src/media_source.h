// SPDX-License-Identifier: GPL-3.0-or-later
// What the catalogue builder and the copies need from a device: its media
// area as a read-only tree of folders and files. Two kinds exist: a folder on
// this computer and the AFC service of a USB device. Paths are relative to the
// media area and are checked by the source itself, since they come from
// outside.
#ifndef GLIDEPATH_DEVICE_MEDIA_SOURCE_H
#define GLIDEPATH_DEVICE_MEDIA_SOURCE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace glidepath {

struct SourceEntry {
  enum Kind { kFile, kFolder, kOther };
  std::string name;
  Kind kind = kOther;
  bool has_stat = false;  // size and mtime below are known
  uint64_t size = 0;
  int64_t mtime = 0;  // seconds since 1970
};

/// A device file opened for reading.
class SourceFile {
 public:
  virtual ~SourceFile() = default;
  /// The size the device reported when the file was opened.
  virtual uint64_t size() const = 0;
  /// Reads up to `length` bytes; 0 bytes read with success means the end.
  virtual bool Read(char* data, uint32_t length, uint32_t* got) = 0;
  /// Moves to `offset` from the start, where the next Read begins.
  virtual bool Seek(uint64_t offset) = 0;
  virtual bool Close() = 0;
  /// The open file of this computer behind it, or -1 when there is none.
  virtual int LocalFd() const { return -1; }
};

class MediaSource {
 public:
  virtual ~MediaSource() = default;
  /// Lists a folder ("" is the root of the media area), without "." and "..".
  virtual bool List(const std::string& folder, std::vector<SourceEntry>* entries) = 0;
  virtual bool Stat(const std::string& path, SourceEntry* entry) = 0;
  /// Stats many paths: `entries` and `found` come back as long as `paths`,
  /// `found[i]` saying whether the i-th was stat'ed. A source whose requests
  /// wait on a link may keep several in flight; the order is kept either way.
  virtual void StatAll(const std::vector<std::string>& paths, std::vector<SourceEntry>* entries,
                       std::vector<char>* found) {
    entries->assign(paths.size(), SourceEntry());
    found->assign(paths.size(), 0);
    for (size_t i = 0; i < paths.size(); ++i) (*found)[i] = Stat(paths[i], &(*entries)[i]);
  }
  /// Lists many folders in the same way: `listed[i]` says whether the i-th was.
  virtual void ListAll(const std::vector<std::string>& folders,
                       std::vector<std::vector<SourceEntry>>* lists, std::vector<char>* listed) {
    lists->assign(folders.size(), {});
    listed->assign(folders.size(), 0);
    for (size_t i = 0; i < folders.size(); ++i) (*listed)[i] = List(folders[i], &(*lists)[i]);
  }
  virtual std::unique_ptr<SourceFile> Open(const std::string& path) = 0;
  /// The file's own path on this computer, when the source has one.
  virtual bool LocalPath(const std::string& path, std::string* local) = 0;
};

}  // namespace glidepath

#endif
