// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/test_support.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/evtloop.h>

#include <wx/dir.h>
#include <wx/filefn.h>

#include "core/util/zl_app_path.h"

namespace glidepath_test {

namespace {

// Gives tests temporary folders, whole-file reading and writing, and ways to handle events or
// wait. Created() owns the one list of folders: MakeTempFolder adds to it, and the first call
// registers the exit handler that deletes them from the disk. PumpEvents drives the toolkit from
// the calling thread, whereas WaitFor only sleeps and polls, so its condition has to come true
// without events being handled here.
std::vector<wxString>& Created() {
  static std::vector<wxString> folders;
  static const bool registered = [] {
    // Registered after `folders` is constructed: exit undoes the two in reverse order, so the
    // handler still finds the list alive.
    std::atexit([] {
      // The toolkit may be gone by now: remove with the standard library.
      std::error_code ignored;
      for (const wxString& folder : Created()) {
        std::filesystem::remove_all(std::string(folder.utf8_str()), ignored);
      }
    });
    return true;
  }();
  (void)registered;
  return folders;
}

}  // namespace

wxString MakeTempFolder() {
  // A writable array, because mkdtemp replaces the X's in place and returns the same buffer, or
  // null on failure, which becomes an empty name that is not recorded.
  char pattern[] = "/tmp/glidepath-test-XXXXXX";
  const char* made = mkdtemp(pattern);
  wxString folder = made != nullptr ? wxString::FromUTF8(made) : wxString();
  if (!folder.empty()) Created().push_back(folder);
  return folder;
}

wxString UseTemporaryDocuments() {
  const wxString documents = MakeTempFolder() + "/Documents";
  wxMkdir(documents);
  ZLAppPath::SetDocumentsDirOverride(documents);
  return documents;
}

std::string ReadFile(const wxString& path) {
  std::ifstream in(path.fn_str(), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const wxString& path, const std::string& bytes) {
  std::ofstream out(path.fn_str(), std::ios::binary | std::ios::trunc);
  out << bytes;
}

void PumpEvents() {
  for (int round = 0; round < 20; ++round) {
    wxAppConsole::GetInstance()->ProcessPendingEvents();
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
      while (loop->Pending()) loop->Dispatch();
    }
    wxAppConsole::GetInstance()->ProcessIdle();
  }
}

bool WaitFor(const std::function<bool()>& condition, int deadline_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
  while (!condition()) {
    // Checked after the condition, so one that already holds succeeds even with a deadline of 0.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void FailTestOnAssert() {
  wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                        const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str(), line) << func << ": " << cond << " " << msg;
  });
}

}  // namespace glidepath_test
