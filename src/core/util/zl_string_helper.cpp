// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/util/zl_string_helper.h"

wxString ZLStringHelper::GetCapacityFromBytes(uint64_t bytes) {
  // FromCDouble keeps the point whatever number format the interface
  // language has given the C library.
  const double n = static_cast<double>(bytes);
  if (bytes >= (1ULL << 30)) return wxString::FromCDouble(n / 1073741824.0, 2) + "GB";
  if (bytes >= (1ULL << 20)) return wxString::FromCDouble(n / 1048576.0, 2) + "MB";
  if (bytes >= 1) return wxString::FromCDouble(n / 1024.0, 2) + "KB";
  return "0KB";
}

wxString ZLStringHelper::GetTimeFromMilliseconds(uint64_t milliseconds) {
  const uint64_t s = milliseconds / 1000;
  const auto hours = static_cast<unsigned>(s / 3600);
  const auto minutes = static_cast<unsigned>((s % 3600) / 60);
  const auto seconds = static_cast<unsigned>(s % 60);
  return wxString::Format("%u:%u:%u", hours, minutes, seconds);
}

wxString ZLStringHelper::MakeFileName(wxString& name) {
  static const wxChar kUnsafe[] = {'/', '\\', '|', '>', '<', '?', '*', '"', ':', '\t'};
  // Wide texts throughout: a narrow one would be converted for every call.
  for (wxChar c : kUnsafe) {
    if (name.find(c) != wxString::npos) name.Replace(wxString(c), wxString(wxS('_')));
  }
  // A title of only dots would name the folder itself or its parent.
  if (!name.empty() && name.find_first_not_of('.') == wxString::npos) {
    name = wxString('_', name.length());
  }
  return name;
}

wxString ZLStringHelper::MakeMultiLinesText(const wxString& text, uint32_t width) {
  const size_t len = text.length();
  if (width == 0 || width >= len) return text;
  wxString result;
  result.reserve(len + len / width);
  for (size_t k = 0; k < len / width; ++k) {
    result += text.Mid(k * width, width);
    result += "\n";
  }
  if (len % width != 0) result += text.Mid(len - len % width);
  return result;
}
