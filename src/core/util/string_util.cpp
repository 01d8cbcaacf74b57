// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/util/string_util.h"

#include <cstring>

const char* StringUtil::GetCompileYear() {
  // __DATE__ reads "Mmm dd yyyy"; the year follows the last blank.
  static const char kDate[] = __DATE__;
  const char* blank = std::strrchr(kDate, ' ');
  return blank != nullptr ? blank + 1 : kDate;
}
