// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_CORE_UTIL_STRING_UTIL_H
#define GLIDEPATH_CORE_UTIL_STRING_UTIL_H

class StringUtil {
 public:
  StringUtil() = delete;

  /// The four-digit year of the build date, for the rights notice.
  static const char* GetCompileYear();
};

#endif
