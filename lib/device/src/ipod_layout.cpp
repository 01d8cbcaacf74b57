// SPDX-License-Identifier: GPL-3.0-or-later
#include "ipod_layout.h"

#include <strings.h>

#include <vector>

#include "folder_source.h"
#include "path_rules.h"
#include "plist_values.h"

namespace glidepath {
namespace {

// The carriage return is among the trimmed characters because lines are split at the newline
// alone, so a file with CRLF endings would otherwise leave one on each value. Text that is all
// blanks gives "".
std::string Trim(const std::string& text) {
  const size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string::npos) return std::string();
  const size_t end = text.find_last_not_of(" \t\r");
  return text.substr(start, end - start + 1);
}

// "0x01128000 (1.1.2)" gives "1.1.2".
std::string VersionOf(const std::string& build) {
  // Here the brackets are at 11 and 17, so 5 characters from 12 are taken. Without a "(" the
  // second search starts at npos and finds nothing either, and the text is returned whole.
  const size_t open = build.find('(');
  const size_t close = build.find(')', open);
  if (open == std::string::npos || close == std::string::npos) return build;
  return build.substr(open + 1, close - open - 1);
}

bool IsFileEntry(MediaSource& source, const std::string& path, bool non_empty = false) {
  SourceEntry entry;
  return source.Stat(path, &entry) && entry.kind == SourceEntry::kFile &&
         (!non_empty || entry.size > 0);
}

// Gives the full path in the disk's spelling, or "" when the folder has no such entry. It does not
// look at the entry's kind, so callers that need a file ask IsFileEntry as well.
std::string Child(MediaSource& source, const std::string& folder, const char* name) {
  const std::string found = FindNameNoCase(source, folder, name);
  return found.empty() ? std::string() : JoinPath(folder, found);
}

}  // namespace

std::string FindNameNoCase(MediaSource& source, const std::string& folder,
                           const std::string& name) {
  // The name as written is the usual case and costs one look-up.
  SourceEntry entry;
  // A successful Stat is not enough, since a disk that ignores case may answer for another
  // spelling. The entry's name must equal the asked one; otherwise the listing decides.
  if (source.Stat(JoinPath(folder, name), &entry) && entry.name == name) return name;
  std::vector<SourceEntry> entries;
  if (!source.List(folder, &entries)) return std::string();
  for (const SourceEntry& candidate : entries) {
    if (strcasecmp(candidate.name.c_str(), name.c_str()) == 0) return candidate.name;
  }
  return std::string();
}

// The control folder, the iTunes folder and a database are required, in that order; Music and
// Device are optional. `layout` is written only on success.
bool FindIpodLayout(MediaSource& source, IpodLayout* layout) {
  IpodLayout found;
  found.control = Child(source, "", "iPod_Control");
  if (found.control.empty()) return false;
  const std::string itunes = Child(source, found.control, "iTunes");
  if (itunes.empty()) return false;
  // Later nanos keep the compressed database and may leave an empty plain
  // one beside it.
  const std::string compressed = Child(source, itunes, "iTunesCDB");
  const std::string plain = Child(source, itunes, "iTunesDB");
  // A filled iTunesCDB wins over any iTunesDB. If it is empty, a plain database is taken even when
  // that is empty too, and an empty iTunesCDB is used only when there is no plain file.
  if (!compressed.empty() && IsFileEntry(source, compressed, true)) {
    found.database = compressed;
    found.compressed = true;
  } else if (!plain.empty() && IsFileEntry(source, plain)) {
    found.database = plain;
  } else if (!compressed.empty() && IsFileEntry(source, compressed)) {
    found.database = compressed;
    found.compressed = true;
  } else {
    return false;
  }
  found.music = Child(source, found.control, "Music");
  const std::string device = Child(source, found.control, "Device");
  if (!device.empty()) {
    found.sysinfo = Child(source, device, "SysInfo");
    found.sysinfo_extended = Child(source, device, "SysInfoExtended");
    // A folder that happens to bear the name is treated as if the player had no such file.
    if (!found.sysinfo.empty() && !IsFileEntry(source, found.sysinfo)) found.sysinfo.clear();
    if (!found.sysinfo_extended.empty() && !IsFileEntry(source, found.sysinfo_extended))
      found.sysinfo_extended.clear();
  }
  if (layout != nullptr) *layout = found;
  return true;
}

bool IsIpodFolder(const std::string& folder) {
  // Held only for the look: nothing stays open on the player.
  FolderSource source(folder, false);
  return FindIpodLayout(source);
}

IpodFacts ParseIpodFacts(const std::string& sysinfo, const std::string& sysinfo_extended) {
  IpodFacts facts;
  size_t start = 0;
  while (start < sysinfo.size()) {
    size_t end = sysinfo.find('\n', start);
    // The last line may lack its newline; it then ends with the text.
    if (end == std::string::npos) end = sysinfo.size();
    const std::string line = sysinfo.substr(start, end - start);
    start = end + 1;
    // Split at the first colon only, so a value may contain colons itself. Lines without one are
    // skipped.
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, colon));
    const std::string value = Trim(line.substr(colon + 1));
    // A key that comes twice keeps its last value.
    if (key == "pszSerialNumber") facts.serial = value;
    if (key == "ModelNumStr") facts.model_number = value;
    if (key == "visibleBuildID") facts.version = VersionOf(value);
  }
  if (!sysinfo_extended.empty()) {
    PlistHandle extended(ParsePlist(sysinfo_extended));
    // Each fact is filled from the property list only where SysInfo left it empty, so the two
    // files can complete each other.
    if (facts.serial.empty()) facts.serial = DictString(extended.get(), "SerialNumber");
    if (facts.model_number.empty()) facts.model_number = DictString(extended.get(), "ModelNumStr");
    if (facts.version.empty())
      facts.version = VersionOf(DictString(extended.get(), "VisibleBuildID"));
  }
  return facts;
}

}  // namespace glidepath
