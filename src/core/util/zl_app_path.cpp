// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/util/zl_app_path.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <wx/filefn.h>
#include <wx/stdpaths.h>

#include "core/util/app_util.h"

namespace {

// Builds the program's paths from two bases, the user's documents folder and the folder of the
// running executable. Each base has an override string, kept in a function-local static and
// consulted first, so setting one redirects the paths built on that base from the next call on.
// Per-user paths go through UserFolder, which creates folders as it names them, so asking for such
// a path can change the disk. Paths beside the application are only joined, with no check that
// they exist.
wxString& DocumentsOverride() {
  static wxString folder;
  return folder;
}

wxString& AppDirOverride() {
  static wxString folder;
  return folder;
}

wxString WithSlashes(wxString path) {
  path.Replace("\\", "/");
  return path;
}

// Creation failures are left to the file operation that follows.
void EnsureDir(const wxString& path) {
  if (!wxDirExists(path)) wxMkdir(path, wxS_DIR_DEFAULT);
}

// The order matters: wxMkdir makes one level at a time, so the outer folder has to exist before
// the product folder inside it.
wxString UserFolder(const wxString& corporation_folder) {
  wxString path = ZLAppPath::GetDocumentsDir() + "/" + corporation_folder;
  EnsureDir(path);
  path += "/" + ZLAppPath::GetProductAlias();
  EnsureDir(path);
  return path;
}

// An unset variable reads the same as an empty one, since a std::string can't be built from null.
std::string GetEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// One line of user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents" or an
// absolute path, quoted with backslash escapes, or bare. True with the
// folder in `value` when the line names the documents folder.
bool ReadDocumentsLine(const std::string& line, const std::string& home, std::string* value) {
  size_t at = line.find_first_not_of(" \t");
  const std::string key = "XDG_DOCUMENTS_DIR=";
  // The key includes its "=", so a longer name or a blank before the sign doesn't match; a line
  // starting with "#" fails here too.
  if (at == std::string::npos || line.compare(at, key.size(), key) != 0) return false;
  at += key.size();
  std::string text;
  if (at < line.size() && line[at] == '"') {
    // A backslash is dropped and the character after it taken literally, so an escaped quote
    // doesn't end the value. Without a closing quote the value runs to the end of the line.
    for (++at; at < line.size() && line[at] != '"'; ++at) {
      if (line[at] == '\\' && at + 1 < line.size()) ++at;
      text += line[at];
    }
  } else {
    const size_t end = line.find_first_of(" \t#", at);
    text = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
  }
  for (const char* variable : {"${HOME}", "$HOME"}) {
    const size_t length = std::strlen(variable);
    // The name must end the text or be followed by "/": with home "/home/u", "$HOME/Docs" gives
    // "/home/u/Docs", while "$HOMES/Docs" isn't expanded and is refused below as not absolute.
    if (text.compare(0, length, variable) == 0 && (text.size() == length || text[length] == '/')) {
      *value = home + text.substr(length);
      return !home.empty();
    }
  }
  if (text.empty() || text[0] != '/') return false;
  *value = text;
  return true;
}

}  // namespace

wxString ZLAppPath::GetCorporation() { return "Ardentix"; }

wxString ZLAppPath::GetProductAlias() {
  wxString alias("Ardentix+Glidepath");
  alias.Replace("/", " ");
  alias.Replace("+", " ");
  return alias;
}

wxString ZLAppPath::GetWholeProductAlias() { return GetProductAlias(); }

void ZLAppPath::SetDocumentsDirOverride(const wxString& folder) { DocumentsOverride() = folder; }

wxString ZLAppPath::GetDocumentsDir() {
  if (!DocumentsOverride().empty()) return WithSlashes(DocumentsOverride());
  const std::string documents =
      XdgDocumentsDir(GetEnvironment("HOME"), GetEnvironment("XDG_CONFIG_HOME"),
                      GetEnvironment("XDG_DOCUMENTS_DIR"));
  if (!documents.empty()) return wxString::FromUTF8(documents);
  // Reached only when neither the configuration file, the variable nor HOME gave a folder.
  return WithSlashes(wxStandardPaths::Get().GetDocumentsDir());
}

std::string ZLAppPath::XdgDocumentsDir(const std::string& home, const std::string& config_home,
                                       const std::string& documents_variable) {
  const std::string config = !config_home.empty() ? config_home : home + "/.config";
  std::string named;
  std::ifstream dirs(config + "/user-dirs.dirs");
  std::string line;
  // The file is read as the shell reads it: the last assignment holds.
  while (std::getline(dirs, line)) {
    std::string value;
    if (ReadDocumentsLine(line, home, &value)) named = value;
  }
  // A missing file skips the loop and leaves `named` empty, so the next source is used. Trailing
  // slashes are then cut, but a lone "/" stays.
  std::string folder = !named.empty()                ? named
                       : !documents_variable.empty() ? documents_variable
                                                     : home;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

wxString ZLAppPath::GetDataDir() { return UserFolder(GetCorporation()); }

// Differs from the data folder only in the outer name, which gains " files", so the two trees lie
// side by side.
wxString ZLAppPath::GetTemporaryDir() { return UserFolder(GetCorporation() + " files"); }

wxString ZLAppPath::GetOptionsFilePath() {
  const wxString folder = GetTemporaryDir() + "/options";
  EnsureDir(folder);
  return folder + "/options.xml";
}

wxString ZLAppPath::GetLanguageFilePath() { return GetTemporaryDir() + "/language.txt"; }

wxString ZLAppPath::GetExecutionDir() { return AppUtil::getAppRunDirectory(); }

void ZLAppPath::SetAppDirOverride(const wxString& folder) { AppDirOverride() = folder; }

wxString ZLAppPath::GetAppDir() {
  if (!AppDirOverride().empty()) return AppDirOverride();
  // For "/opt/app/bin/program" the execution folder is "/opt/app/bin" and this gives "/opt/app".
  return AppUtil::ParentOf(GetExecutionDir());
}

wxString ZLAppPath::WinGetThemesDir() { return GetAppDir() + "/Themes"; }

wxString ZLAppPath::GetThemesDir() { return WinGetThemesDir(); }

wxString ZLAppPath::WinGetUrlFilePath() { return GetAppDir() + "/option.cfg"; }

wxString ZLAppPath::GetUrlFilePath() { return WinGetUrlFilePath(); }

// Starts from the executable's own folder, so the application folder override has no effect here.
wxString ZLAppPath::MacGetThemesDir() { return GetExecutionDir() + "/Themes"; }

wxString ZLAppPath::MacGetUrlFilePath() { return GetExecutionDir() + "/option.cfg"; }
