// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_CORE_UTIL_APP_UTIL_H
#define GLIDEPATH_CORE_UTIL_APP_UTIL_H

#include <wx/string.h>

class AppUtil {
 public:
  AppUtil() = delete;

  /// Folder of the running executable, without a trailing "/".
  static wxString getAppRunDirectory();
  /// The application folder, one above the executable's folder.
  static wxString getInstallDirectory();

  /// Everything before the last "/"; empty when there is none. A backslash
  /// is part of a name, as in any local path here.
  static wxString ParentOf(const wxString& path);
  /// Real path of the running executable (symbolic links resolved), so that
  /// starting the program through PATH or a link finds the same folder.
  static wxString ExecutablePath();
};

#endif
