// SPDX-License-Identifier: GPL-3.0-or-later
// The names an export gives files and folders, and the device library's
// path rules. Whatever the device calls things, a name stays one entry of
// its folder: not empty, not "." or "..", no "/" or NUL, at most 255 bytes,
// also with a " (n)" number added; a normalised device path stays inside
// the media area.
//
// Input: a byte of flags, then title, device path and collection name,
// separated by NUL bytes. Flag 1 reads the texts as code points three bytes
// each (any value, surrogates too) instead of UTF-8.
#include <string>
#include <vector>

#include "core/export/export_names.h"
#include "fuzz_support.h"
#include "path_rules.h"

namespace {

using fuzz::Check;

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == '\0' && parts.size() < 3) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  parts.resize(3);
  return parts;
}

wxString Decode(const std::string& bytes, bool code_points) {
  if (!code_points) return wxString::FromUTF8(bytes.data(), bytes.size());
  wxString text;
  for (size_t i = 0; i + 2 < bytes.size(); i += 3) {
    uint32_t c = (static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                  static_cast<uint8_t>(bytes[i + 2])) %
                 0x110000;
    if (c != 0) text += wxUniChar(c);
  }
  return text;
}

void CheckName(const std::string& name, const char* what) {
  Check(!name.empty() && name != "." && name != "..", std::string(what) + " is no name: " + name);
  Check(name.find('/') == std::string::npos && name.find('\0') == std::string::npos,
        std::string(what) + " leaves its folder: " + name);
  Check(name.size() <= export_names::kMaxNameBytes, std::string(what) + " is too long");
  Check(name[0] != '.', std::string(what) + " is hidden: " + name);
  const std::string numbered = export_names::NumberedName(name, 999999999);
  Check(numbered.size() <= export_names::kMaxNameBytes ||
            name.size() > export_names::kMaxNameBytes - export_names::kNumberRoom,
        std::string(what) + " leaves no room for a number");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartToolkit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool code_points = data[0] & 1;
  const bool grouped = data[0] & 2;
  const std::vector<std::string> parts =
      Split(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  const wxString title = Decode(parts[0], code_points);
  const wxString device_path = Decode(parts[1], code_points);
  const wxString catalog = Decode(parts[2], code_points);

  const std::string file = export_names::FileName(title, device_path);
  CheckName(file, "file name");
  Check(file.size() <= export_names::kMaxNameBytes - export_names::kNumberRoom,
        "file name without room for a number");
  CheckName(export_names::NumberedName(file, 2), "numbered file name");
  const std::string book = export_names::BookFileName(title, device_path);
  CheckName(book, "book file name");
  Check(book.size() <= export_names::kMaxNameBytes - export_names::kNumberRoom,
        "book file name without room for a number");
  const std::string folder = export_names::SubFolderName(catalog, grouped);
  if (grouped || !folder.empty()) CheckName(folder, "folder name");

  for (const std::string& raw : parts) {
    const std::string normal = glidepath::NormalizeDevicePath(raw);
    Check(normal.empty() || fuzz::IsNormalRelativePath(normal), "device path " + normal);
    std::vector<std::string> names;
    if (glidepath::SplitDevicePath(raw, &names)) {
      for (const std::string& name : names) {
        Check(glidepath::IsPlainName(name), "split device path gives " + name);
      }
    }
    const std::string base = glidepath::BaseName(raw);
    Check(base.find('/') == std::string::npos, "base name with a separator");
    glidepath::StemOf(base);
    glidepath::LowerExtension(base);
    const std::string cut = export_names::CutUtf8(raw, raw.size() / 2);
    Check(cut.size() <= raw.size() / 2 || raw.size() <= raw.size() / 2, "cut too long");
  }
  return 0;
}
