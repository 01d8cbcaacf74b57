// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/util/app_util.h"

#include <wx/stdpaths.h>

wxString AppUtil::ParentOf(const wxString& path) {
  const size_t slash = path.rfind('/');
  return slash == wxString::npos ? wxString() : path.Left(slash);
}

wxString AppUtil::ExecutablePath() {
  // On Linux this reads /proc/self/exe, which is already the real path.
  return wxStandardPaths::Get().GetExecutablePath();
}

wxString AppUtil::getAppRunDirectory() { return ParentOf(ExecutablePath()); }

wxString AppUtil::getInstallDirectory() { return ParentOf(getAppRunDirectory()); }
