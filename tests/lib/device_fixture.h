// SPDX-License-Identifier: GPL-3.0-or-later
// Folder devices made by the tests: a temporary folder shaped like a device's
// media area, filled file by file.
#ifndef GLIDEPATH_TESTS_LIB_DEVICE_FIXTURE_H
#define GLIDEPATH_TESTS_LIB_DEVICE_FIXTURE_H

#include <glidepath/pod_device.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace device_test {

/// A fresh folder below the temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  /// Writes a file, making its folders.
  void Write(const std::string& relative, const std::string& content) const;
  void MakeFolder(const std::string& relative) const;
  /// Makes an SQLite database from an SQL script.
  void Database(const std::string& relative, const std::string& sql) const;
  bool Exists(const std::string& relative) const;
  std::string Read(const std::string& relative) const;
  /// Names in a folder, sorted.
  std::vector<std::string> List(const std::string& relative) const;

 private:
  std::string path_;
};

/// The media-database schema the reader knows, with nothing in it.
extern const char* const kLibrarySchema;

/// One device of the library's own service, freed with the object.
class FolderDevice {
 public:
  explicit FolderDevice(const std::string& folder, const char* type = "path");
  ~FolderDevice();
  FolderDevice(const FolderDevice&) = delete;
  FolderDevice& operator=(const FolderDevice&) = delete;
  PodDevice* operator->() const { return device_; }
  PodDevice* get() const { return device_; }

 private:
  PodDeviceService* service_;
  PodDevice* device_;
};

/// Runs `work` on a thread of its own and waits up to `limit` for its result;
/// false when it stalls. A finished thread is joined; only a stalled one,
/// whose test fails, is given up, so `work` must hold copies only.
template <typename Result>
bool FinishesWithin(std::chrono::seconds limit, std::function<Result()> work, Result* result) {
  auto done = std::make_shared<std::promise<Result>>();
  std::future<Result> future = done->get_future();
  std::thread thread([done, work] { done->set_value(work()); });
  if (future.wait_for(limit) != std::future_status::ready) {
    thread.detach();
    return false;
  }
  thread.join();
  *result = future.get();
  return true;
}

struct ToolRun {
  int status;  // the exit status, -1 when the program did not exit
  std::string out, err;
};
/// Runs a program and collects what it printed.
ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args);

std::string StringValue(plist_t dict, const char* key);
uint64_t UintValue(plist_t dict, const char* key);
/// The "item" array's dictionaries of a catalogue or group.
std::vector<plist_t> Items(plist_t catalogue);
/// The value of `key` of every item, in order.
std::vector<std::string> Column(plist_t catalogue, const char* key);

}  // namespace device_test

#endif
