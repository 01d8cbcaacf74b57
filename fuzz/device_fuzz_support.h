// SPDX-License-Identifier: GPL-3.0-or-later
// The device side of the fuzz targets that build catalogues: a database
// made from the input (tables or views named from the names a reader looks
// for, or others, with typed rows), and a media area held in memory.
#ifndef GLIDEPATH_FUZZ_DEVICE_FUZZ_SUPPORT_H
#define GLIDEPATH_FUZZ_DEVICE_FUZZ_SUPPORT_H

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalog_builder.h"
#include "fuzz_support.h"
#include "path_rules.h"

namespace fuzz {

struct NameList {
  const char* const* names;
  size_t count;
};

template <size_t N>
NameList Names(const char* const (&names)[N]) {
  return {names, N};
}

/// Builds the database at `path` from the front of the input: a table
/// count, then per table a name, a kind, columns and rows.
void BuildDatabase(ByteReader& in, const std::string& path, const NameList& tables,
                   const NameList& columns);

using glidepath::DeviceFiles;
using glidepath::MediaSource;
using glidepath::NormalizeDevicePath;
using glidepath::SourceEntry;
using glidepath::SourceFile;
using glidepath::SqliteDb;

// A device's media area in memory: folders and files by path.
class MemorySource : public MediaSource {
 public:
  void AddFile(const std::string& path) {
    std::string normal = NormalizeDevicePath(path);
    if (normal.empty()) return;
    files_.insert(normal);
    for (size_t slash = normal.find('/'); slash != std::string::npos;
         slash = normal.find('/', slash + 1)) {
      folders_.insert(normal.substr(0, slash));
    }
  }
  bool List(const std::string& folder, std::vector<SourceEntry>* entries) override {
    entries->clear();
    if (!folder.empty() && folders_.count(folder) == 0) return false;
    const std::string prefix = folder.empty() ? folder : folder + "/";
    std::set<std::string> names;
    for (const std::set<std::string>* paths : {&files_, &folders_}) {
      for (const std::string& path : *paths) {
        if (path.compare(0, prefix.size(), prefix) != 0) continue;
        std::string rest = path.substr(prefix.size());
        if (!rest.empty() && rest.find('/') == std::string::npos) names.insert(rest);
      }
    }
    for (const std::string& name : names) {
      SourceEntry entry;
      entry.name = name;
      Stat(prefix + name, &entry);
      entry.has_stat = name.size() % 2 == 0;  // listings over USB come without sizes
      entries->push_back(entry);
    }
    return true;
  }
  bool Stat(const std::string& path, SourceEntry* entry) override {
    std::string normal = NormalizeDevicePath(path);
    if (normal.empty() || normal != path) return false;
    entry->has_stat = true;
    entry->size = path.size() * 1000;
    entry->mtime = 1700000000;
    if (files_.count(path) != 0) {
      entry->kind = SourceEntry::kFile;
    } else if (folders_.count(path) != 0) {
      entry->kind = SourceEntry::kFolder;
    } else {
      return false;
    }
    return true;
  }
  std::unique_ptr<SourceFile> Open(const std::string&) override { return nullptr; }
  bool LocalPath(const std::string&, std::string*) override { return false; }

 private:
  std::set<std::string> files_, folders_;
};

class FuzzDeviceFiles : public DeviceFiles {
 public:
  explicit FuzzDeviceFiles(std::string database) : database_(std::move(database)) {}
  MediaSource& source() override { return source_; }
  bool OpenDatabase(const std::string&, SqliteDb* db) override { return db->Open(database_, true); }
  std::string FetchLocal(const std::string&) override { return std::string(); }
  void ReleaseLocal(const std::string&) override {}
  MemorySource& memory() { return source_; }

 private:
  std::string database_;
  MemorySource source_;
};

}  // namespace fuzz

#endif
