// SPDX-License-Identifier: GPL-3.0-or-later
#include "device_fixture.h"

#include <glidepath/local_files.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "demo_writers.h"
#include "path_rules.h"
#include "plist_values.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace device_test {

// Makes folders shaped like a device, opens them through the library's service and runs programs,
// so that tests can compare results with files they wrote themselves. TempFolder owns the tree on
// disk and takes paths relative to its root; FolderDevice opens such a folder, and RunProgram uses
// a TempFolder of its own to collect output. The plist helpers at the end read from catalogues the
// caller keeps.
const char* const kLibrarySchema = demo::kMediaLibrarySchema;

// The ASSERT macros return from the function, which a constructor does not allow, so a failure is
// only recorded and path_ stays empty.
TempFolder::TempFolder() : path_(glidepath::MakeTempDir("glidepath-test")) {
  if (path_.empty()) ADD_FAILURE() << "no temporary folder";
}

TempFolder::~TempFolder() {
  if (!path_.empty()) glidepath::RemoveTree(path_);
}

void TempFolder::MakeFolder(const std::string& relative) const {
  std::string path = path_;
  std::vector<std::string> names;
  ASSERT_TRUE(glidepath::SplitDevicePath(relative, &names)) << relative;
  for (const std::string& name : names) {
    path += "/" + name;
    // mkdir makes one level, so "a/b" takes two rounds; EEXIST lets several files share a folder.
    ASSERT_TRUE(mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) << path;
  }
}

void TempFolder::Write(const std::string& relative, const std::string& content) const {
  size_t slash = relative.rfind('/');
  if (slash != std::string::npos) MakeFolder(relative.substr(0, slash));
  std::ofstream out(*this / relative, std::ios::binary);
  out << content;
  ASSERT_TRUE(out.good()) << relative;
}

void TempFolder::Database(const std::string& relative, const std::string& sql) const {
  size_t slash = relative.rfind('/');
  if (slash != std::string::npos) MakeFolder(relative.substr(0, slash));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((*this / relative).c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  // EXPECT carries on after a bad script, so the message is still freed and the database closed.
  EXPECT_EQ(result, SQLITE_OK) << (error != nullptr ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

bool TempFolder::Exists(const std::string& relative) const {
  struct stat st;
  return lstat((*this / relative).c_str(), &st) == 0;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string TempFolder::Read(const std::string& relative) const {
  std::ifstream in(*this / relative, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> TempFolder::List(const std::string& relative) const {
  std::vector<std::string> names;
  DIR* dir = opendir((relative.empty() ? path_ : *this / relative).c_str());
  if (dir == nullptr) return names;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  // readdir promises no order, and tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

FolderDevice::FolderDevice(const std::string& folder, const char* type)
    : service_(CreatePodDeviceService()),
      device_(service_->CreateDevice(service_, folder.c_str(), type)) {}

FolderDevice::~FolderDevice() {
  // The device goes back through the service that made it, so it must be freed first.
  service_->FreeDevice(service_, device_);
  FreePodDeviceService(service_);
}

// Output goes to files rather than pipes, so a talkative child cannot block on a full pipe while
// the parent waits.
ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args) {
  TempFolder capture;
  pid_t child = fork();
  if (child == 0) {
    int out = open((capture / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open((capture / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit skips destructors, so the child does not delete the
    // capture folder the parent still reads.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, capture.Read("out"), capture.Read("err")};
}

std::string StringValue(plist_t dict, const char* key) { return glidepath::DictString(dict, key); }

uint64_t UintValue(plist_t dict, const char* key) { return glidepath::DictUint(dict, key); }

// The nodes belong to the catalogue and are valid only while it lives; no array under "item" gives
// an empty list.
std::vector<plist_t> Items(plist_t catalogue) {
  std::vector<plist_t> items;
  plist_t array = glidepath::DictItem(catalogue, "item");
  if (array == nullptr || plist_get_node_type(array) != PLIST_ARRAY) return items;
  for (uint32_t i = 0; i < plist_array_get_size(array); ++i) {
    items.push_back(plist_array_get_item(array, i));
  }
  return items;
}

std::vector<std::string> Column(plist_t catalogue, const char* key) {
  std::vector<std::string> values;
  for (plist_t item : Items(catalogue)) values.push_back(StringValue(item, key));
  return values;
}

}  // namespace device_test
