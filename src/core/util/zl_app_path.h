// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_CORE_UTIL_ZL_APP_PATH_H
#define GLIDEPATH_CORE_UTIL_ZL_APP_PATH_H

#include <string>

#include <wx/string.h>

/// Names the program's folders and fixed files. Every path uses "/" and has
/// no trailing separator; nothing is cached, so each call sees the disk as it is.
class ZLAppPath {
 public:
  ZLAppPath() = delete;

  static wxString GetCorporation();
  static wxString GetProductAlias();
  static wxString GetWholeProductAlias();

  /// Parent of the default export folders; created when missing.
  static wxString GetDataDir();
  /// Working folder: options, language file, device folders; created when missing.
  static wxString GetTemporaryDir();
  static wxString GetOptionsFilePath();
  static wxString GetLanguageFilePath();

  static wxString GetExecutionDir();
  static wxString GetAppDir();
  static wxString WinGetThemesDir();
  static wxString GetThemesDir();
  static wxString WinGetUrlFilePath();
  static wxString GetUrlFilePath();
  static wxString MacGetThemesDir();
  static wxString MacGetUrlFilePath();

  /// The folder the per-user folders live in. Tests point it elsewhere; an
  /// empty value means the user's documents folder.
  static void SetDocumentsDirOverride(const wxString& folder);
  static wxString GetDocumentsDir();
  /// The documents folder as `xdg-user-dir DOCUMENTS` finds it: what
  /// `user-dirs.dirs` in the configuration folder names, else the
  /// XDG_DOCUMENTS_DIR variable, else the home folder. "" without a home.
  static std::string XdgDocumentsDir(const std::string& home, const std::string& config_home,
                                     const std::string& documents_variable);
  /// The application folder, for tests that bring their own URL file; an
  /// empty value means the folder above the executable's.
  static void SetAppDirOverride(const wxString& folder);
};

#endif
