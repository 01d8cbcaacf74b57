// SPDX-License-Identifier: GPL-3.0-or-later
#include "path_rules.h"

#include <algorithm>

namespace glidepath {

// Checks device paths and brings them to one relative form, and cuts names, stems and extensions
// out of them, all as plain string work. NormalizeDevicePath returns a path unchanged when
// IsNormal accepts it; otherwise it rebuilds the path from the names SplitDevicePath yields, using
// JoinPath. IsNormal and SplitDevicePath therefore have to agree on what is refused or rewritten,
// so a rule changed in one must be changed in the other.
bool SplitDevicePath(const std::string& path, std::vector<std::string>* names) {
  names->clear();
  if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
  if (path.find('\0') != std::string::npos) return false;
  std::string name;
  // Runs at each separator and once more for the last name. ".." is refused, not resolved, so
  // "a/../b" fails as a whole, with "a" left in `names`.
  auto flush = [&]() -> bool {
    if (name == "..") return false;
    if (!name.empty() && name != ".") names->push_back(name);
    name.clear();
    return true;
  };
  for (char c : path) {
    if (c == '/' || c == '\\') {
      if (!flush()) return false;
    } else {
      name.push_back(c);
    }
  }
  if (!flush()) return false;
  return !names->empty();
}

// Whether a path already has its normal form: relative, "/" between
// non-empty names, none of them "." or "..".
static bool IsNormal(const std::string& path) {
  if (path.empty() || path[0] == '/' || path.back() == '/') return false;
  size_t start = 0;
  // Running one past the end closes the last name as a slash would. In "a//b" the second slash
  // gives length 0 and is refused.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') {
      if (path[i] == '\\' || path[i] == '\0') return false;
      continue;
    }
    size_t length = i - start;
    if (length == 0 || (length == 1 && path[start] == '.') ||
        (length == 2 && path[start] == '.' && path[start + 1] == '.')) {
      return false;
    }
    start = i + 1;
  }
  return true;
}

std::string NormalizeDevicePath(const std::string& path) {
  if (IsNormal(path)) return path;
  std::vector<std::string> names;
  if (!SplitDevicePath(path, &names)) return std::string();
  std::string joined;
  for (const std::string& name : names) joined = JoinPath(joined, name);
  return joined;
}

bool IsPlainName(const std::string& name) {
  // The explicit length 2 keeps the NUL in the set; built from the bare literal, the string would
  // stop before it.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StemOf(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name;
  return name.substr(0, dot);
}

std::string LowerExtension(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::string();
  std::string ext = name.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; });
  return ext;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  // An empty side adds no slash, so NormalizeDevicePath can start from an empty string and still
  // get a relative path.
  if (folder.empty()) return name;
  if (name.empty()) return folder;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace glidepath
