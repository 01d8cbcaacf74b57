// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/export/export_names.h"

#include "core/util/zl_string_helper.h"

namespace export_names {
namespace {

std::string Utf8(const wxString& text) { return text.utf8_string(); }

// The device file's own name, "\" counting as a separator as on the device.
wxString DeviceName(const wxString& device_path) {
  wxString name = device_path;
  name.Replace(wxS("\\"), wxS("/"));
  return name.AfterLast('/');
}

// Extension of the device file (after its last dot), "" when it has none.
wxString DeviceExtension(const wxString& device_path) {
  wxString name = DeviceName(device_path);
  return name.find('.') == wxString::npos ? wxString() : name.AfterLast('.');
}

// The device file's name without its extension, "" when nothing is left.
wxString DeviceStem(const wxString& device_path) {
  wxString name = DeviceName(device_path);
  return name.find('.') == wxString::npos ? name : name.BeforeLast('.');
}

// The characters a file name cannot hold become "_"; so do control characters
// (C0, DEL and C1, which can steer a terminal that lists the folder) and a
// leading dot, which would hide the file.
std::string Cleaned(wxString text) {
  ZLStringHelper::MakeFileName(text);
  for (wxString::iterator it = text.begin(); it != text.end(); ++it) {
    const wxUint32 c = static_cast<wxUniChar>(*it).GetValue();
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) *it = '_';
  }
  if (text.StartsWith(wxS("."))) text[0] = '_';
  return Utf8(text);
}

// Base and extension fitted into one name with room for a number.
std::string Fitted(const std::string& base, const std::string& extension) {
  std::string ext = CutUtf8(extension, kMaxExtensionBytes);
  const size_t room = kMaxNameBytes - kNumberRoom - (ext.empty() ? 0 : ext.size() + 1);
  std::string name = CutUtf8(base, room);
  return ext.empty() ? name : name + "." + ext;
}

std::string BaseFor(const wxString& title, const wxString& device_path) {
  std::string base = Cleaned(title);
  if (base.empty()) base = Cleaned(DeviceStem(device_path));
  return base.empty() ? "_" : base;
}

}  // namespace

std::string FileName(const wxString& title, const wxString& device_path) {
  return Fitted(BaseFor(title, device_path), Cleaned(DeviceExtension(device_path)));
}

std::string BookFileName(const wxString& title, const wxString& device_path) {
  return Fitted(BaseFor(title, device_path), "epub");
}

std::string SubFolderName(const wxString& catalog, bool grouped) {
  wxString name = catalog;
  name.Trim(true);
  if (name.empty() && !grouped) return std::string();
  if (name.empty() || name == "." || name == "..") return "_";
  return CutUtf8(Cleaned(name), kMaxNameBytes);
}

std::string NumberedName(const std::string& name, unsigned k) {
  const std::string number = " (" + std::to_string(k) + ")";
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name + number;
  return name.substr(0, dot) + number + name.substr(dot);
}

std::string NumberedNameWithin(const std::string& name, unsigned k) {
  const std::string numbered = NumberedName(name, k);
  if (numbered.size() <= kMaxNameBytes) return numbered;
  const size_t dot = name.rfind('.');
  const size_t stem = dot == std::string::npos || dot == 0 ? name.size() : dot;
  const size_t excess = numbered.size() - kMaxNameBytes;
  if (excess >= stem) return std::string();
  return NumberedName(CutUtf8(name.substr(0, stem), stem - excess) + name.substr(stem), k);
}

std::string CutUtf8(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = limit;
  // Back off continuation bytes (10xxxxxx) to the start of their character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace export_names
