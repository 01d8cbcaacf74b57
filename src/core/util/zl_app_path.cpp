#include "core/util/zl_app_path.h"

#include <wx/filefn.h>
#include <wx/stdpaths.h>

#include "core/util/app_util.h"

namespace {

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

wxString UserFolder(const wxString& corporation_folder) {
  wxString path = ZLAppPath::GetDocumentsDir() + "/" + corporation_folder;
  EnsureDir(path);
  path += "/" + ZLAppPath::GetProductAlias();
  EnsureDir(path);
  return path;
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
  return WithSlashes(wxStandardPaths::Get().GetDocumentsDir());
}

wxString ZLAppPath::GetDataDir() { return UserFolder(GetCorporation()); }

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
  return AppUtil::ParentOf(GetExecutionDir());
}

wxString ZLAppPath::WinGetThemesDir() { return GetAppDir() + "/Themes"; }

wxString ZLAppPath::GetThemesDir() { return WinGetThemesDir(); }

wxString ZLAppPath::WinGetUrlFilePath() { return GetAppDir() + "/option.cfg"; }

wxString ZLAppPath::GetUrlFilePath() { return WinGetUrlFilePath(); }

wxString ZLAppPath::MacGetThemesDir() { return GetExecutionDir() + "/Themes"; }

wxString ZLAppPath::MacGetUrlFilePath() { return GetExecutionDir() + "/option.cfg"; }
