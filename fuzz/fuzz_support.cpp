// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "core/util/zl_app_path.h"

namespace fuzz {

namespace {

// Gives the fuzz targets temporary folders, a single toolkit start, a path check and a fatal stop.
// MakeTempFolder records its folders in this list, and one exit handler removes them. The list is
// constructed before the handler is registered, so it is still alive when the handler runs.
std::vector<std::string>& Created() {
  static std::vector<std::string> folders;
  static const bool registered = [] {
    std::atexit([] {
      std::error_code ignored;
      for (const std::string& folder : Created()) std::filesystem::remove_all(folder, ignored);
    });
    return true;
  }();
  (void)registered;
  return folders;
}

}  // namespace

std::string MakeTempFolder(bool in_memory) {
  std::error_code error;
  std::string pattern = in_memory && std::filesystem::is_directory("/dev/shm", error)
                            ? "/dev/shm/glidepath-fuzz-XXXXXX"
                            : "/tmp/glidepath-fuzz-XXXXXX";
  // mkdtemp replaces the X characters in place, so the pattern must be a writable string.
  const char* made = mkdtemp(pattern.data());
  if (made == nullptr) Fail("no temporary folder");
  Created().push_back(made);
  return made;
}

const std::string& StartToolkit() {
  // The static initialiser runs this once; later calls return the same folder.
  static const std::string documents = [] {
    // The console application is set first so that wxInitialize uses it and needs no display.
    wxApp::SetInstance(new wxAppConsole);
    if (!wxInitialize()) Fail("the toolkit did not start");
    // Faulty input is expected; the toolkit's complaints about it are noise.
    wxLog::EnableLogging(false);
    std::string folder = MakeTempFolder() + "/Documents";
    std::filesystem::create_directory(folder);
    ZLAppPath::SetDocumentsDirOverride(wxString::FromUTF8(folder));
    return folder;
  }();
  return documents;
}

void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) Fail("cannot write " + path);
}

bool IsNormalRelativePath(const std::string& path) {
  if (path.empty() || path[0] == '/' || path.back() == '/') return false;
  if (path.find('\\') != std::string::npos || path.find('\0') != std::string::npos) return false;
  size_t start = 0;
  // Checks one name per pass: "a/../b" yields "a", then "..", and is refused. After the last name,
  // start is size + 1, which ends the loop.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    if (name.empty() || name == "." || name == "..") return false;
    start = end + 1;
  }
  return true;
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz property failed: %s\n", what.c_str());
  std::fflush(stderr);
  // Abort raises a signal that libFuzzer reports as a crash. It skips exit handlers, so temporary
  // folders remain after a failure.
  std::abort();
}

}  // namespace fuzz
