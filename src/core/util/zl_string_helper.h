// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_CORE_UTIL_ZL_STRING_HELPER_H
#define GLIDEPATH_CORE_UTIL_ZL_STRING_HELPER_H

#include <cstdint>

#include <wx/string.h>

class ZLStringHelper {
 public:
  ZLStringHelper() = delete;

  /// Binary units with the suffixes GB, MB and KB: 1536 bytes read 1.50KB.
  static wxString GetCapacityFromBytes(uint64_t bytes);
  /// Unpadded h:m:s, so 3725000 ms reads 1:2:5.
  static wxString GetTimeFromMilliseconds(uint64_t milliseconds);
  /// Cleans a title into a name that is safe as one component of a path;
  /// the argument itself is cleaned and also returned.
  static wxString MakeFileName(wxString& name);
  /// Breaks the text every `width` characters, inside words too.
  static wxString MakeMultiLinesText(const wxString& text, uint32_t width);
};

#endif
