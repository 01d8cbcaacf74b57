// SPDX-License-Identifier: GPL-3.0-or-later
#include "afc_source.h"

#include <libimobiledevice/libimobiledevice.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "path_rules.h"
#include "sigpipe_guard.h"

namespace glidepath {
namespace {

// Stats or listings of a batch this long are spread over this many
// connections in all.
constexpr size_t kSpreadFrom = 64;
// Counts the source's own connection, so Spread asks for one fewer as helpers.
constexpr size_t kConnections = 8;

// Errors that mean the connection itself is gone, not just one request.
bool IsLinkError(afc_error_t error) {
  return error == AFC_E_MUX_ERROR || error == AFC_E_SERVICE_NOT_CONNECTED ||
         error == AFC_E_NOT_ENOUGH_DATA || error == AFC_E_OP_HEADER_INVALID;
}

// Borrows the source and its client and owns only the handle. It must be destroyed before the
// AfcSource that opened it, because its destructor still closes the handle through both.
class AfcFile : public SourceFile {
 public:
  AfcFile(AfcSource* source, afc_client_t client, uint64_t handle, uint64_t size)
      : source_(source), client_(client), handle_(handle), size_(size) {}
  ~AfcFile() override { Close(); }
  uint64_t size() const override { return size_; }
  bool Read(char* data, uint32_t length, uint32_t* got) override {
    SigpipeGuard guard;
    *got = 0;
    return source_->Check(afc_file_read(client_, handle_, data, length, got));
  }
  bool Seek(uint64_t offset) override {
    // The library takes a signed offset; a larger value would turn negative in the cast.
    if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
    SigpipeGuard guard;
    return source_->Check(afc_file_seek(client_, handle_, static_cast<int64_t>(offset), SEEK_SET));
  }
  bool Close() override {
    // The handle is closed once. A later call, the destructor's included, repeats the first
    // result, so a caller can close early to learn the outcome.
    if (closed_) return close_ok_;
    SigpipeGuard guard;
    closed_ = true;
    close_ok_ = source_->Check(afc_file_close(client_, handle_));
    return close_ok_;
  }

 private:
  AfcSource* source_;
  afc_client_t client_;
  uint64_t handle_;
  uint64_t size_;
  bool closed_ = false;
  bool close_ok_ = false;
};

uint64_t ParseNumber(const char* text) {
  // strtoull alone would accept a leading blank or sign and wrap "-1" to a huge number, so the
  // text must begin with a digit; otherwise the value counts as 0.
  if (text == nullptr || *text < '0' || *text > '9') return 0;
  return strtoull(text, nullptr, 10);
}

}  // namespace

std::string AfcPath(const std::string& path) {
  // An empty path means the root of the media area. An empty result is different: it means that
  // NormalizeDevicePath left nothing of a non-empty path, and callers treat that as a failure.
  if (path.empty()) return "/";
  std::string relative = NormalizeDevicePath(path);
  return relative.empty() ? std::string() : "/" + relative;
}

bool ParseAfcFileInfo(char** info, SourceEntry* entry) {
  if (info == nullptr) return false;
  const char* format = nullptr;
  uint64_t size = 0, mtime_ns = 0, birth_ns = 0;
  // The array alternates keys and values and ends with a null; checking both slots keeps a key
  // without a value from being read past the end.
  for (size_t i = 0; info[i] != nullptr && info[i + 1] != nullptr; i += 2) {
    const char* key = info[i];
    const char* value = info[i + 1];
    if (strcmp(key, "st_ifmt") == 0) format = value;
    if (strcmp(key, "st_size") == 0) size = ParseNumber(value);
    if (strcmp(key, "st_mtime") == 0) mtime_ns = ParseNumber(value);
    if (strcmp(key, "st_birthtime") == 0) birth_ns = ParseNumber(value);
  }
  // Nothing has been written to the entry up to here, so a reply without a format leaves it
  // untouched.
  if (format == nullptr) return false;
  entry->kind = strcmp(format, "S_IFREG") == 0   ? SourceEntry::kFile
                : strcmp(format, "S_IFDIR") == 0 ? SourceEntry::kFolder
                                                 : SourceEntry::kOther;
  entry->has_stat = true;
  entry->size = entry->kind == SourceEntry::kFile ? size : 0;
  // The creation time is the picture's or recording's own date where known.
  entry->mtime = static_cast<int64_t>((birth_ns != 0 ? birth_ns : mtime_ns) / 1000000000ull);
  return true;
}

int AfcSocket(afc_client_t client) {
  // libimobiledevice has no call that hands out a client's connection. Its
  // AFC client begins with the service client it talks through, and that
  // with its connection, in 1.3.0 as in the 1.4 releases; the socket itself
  // is then asked of the library, and checked to be one.
  if (client == nullptr) return -1;
  void* service = *reinterpret_cast<void**>(client);
  if (service == nullptr) return -1;
  idevice_connection_t connection = *static_cast<idevice_connection_t*>(service);
  int fd = -1;
  if (connection == nullptr || idevice_connection_get_fd(connection, &fd) != IDEVICE_E_SUCCESS) {
    return -1;
  }
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) return -1;
  return fd;
}

// The socket is looked up once, here, so that Interrupt can use the number from another thread
// without going into the client while a call is using it.
AfcSource::AfcSource(afc_client_t client) : client_(client), socket_(AfcSocket(client)) {}

void AfcSource::Interrupt() {
  // Shut down, not closed: the client still owns the descriptor, and no
  // other file can take its number while the client lives.
  if (socket_ >= 0) shutdown(socket_, SHUT_RDWR);
  // The flag and the list change under the mutex that Spread registers helpers under. A helper is
  // therefore either in the list already and shut down here, or registered later, when Spread sees
  // the flag and shuts it down itself.
  std::lock_guard<std::mutex> lock(helpers_mutex_);
  interrupted_ = true;
  for (int helper : helper_sockets_) shutdown(helper, SHUT_RDWR);
}

// Turns a library result into success or failure and remembers a dead link in lost_. An error
// about one request, such as a missing file, returns false but leaves lost_ alone, so a batch goes
// on past it.
bool AfcSource::Check(afc_error_t error) {
  if (IsLinkError(error)) lost_ = true;
  return error == AFC_E_SUCCESS;
}

AfcSource::~AfcSource() {
  SigpipeGuard guard;
  afc_client_free(client_);
}

bool AfcSource::List(const std::string& folder, std::vector<SourceEntry>* entries) {
  return ListWith(client_, folder, entries);
}

bool AfcSource::ListWith(afc_client_t client, const std::string& folder,
                         std::vector<SourceEntry>* entries) {
  // Cleared before anything can fail, so a false return leaves no entries of an earlier listing.
  entries->clear();
  std::string path = AfcPath(folder);
  if (path.empty()) return false;
  SigpipeGuard guard;
  char** names = nullptr;  // must be null going in
  if (!Check(afc_read_directory(client, path.c_str(), &names)) || names == nullptr) {
    return false;
  }
  for (size_t i = 0; names[i] != nullptr; ++i) {
    if (!IsPlainName(names[i])) continue;
    SourceEntry entry;
    entry.name = names[i];
    entries->push_back(std::move(entry));
  }
  afc_dictionary_free(names);
  // Orders entries by the bytes of their names, so the result does not depend on the order the
  // device answers in.
  std::sort(entries->begin(), entries->end(),
            [](const SourceEntry& a, const SourceEntry& b) { return a.name < b.name; });
  return true;
}

bool AfcSource::Stat(const std::string& path, SourceEntry* entry) {
  return StatWith(client_, path, entry);
}

bool AfcSource::StatWith(afc_client_t client, const std::string& path, SourceEntry* entry) {
  std::string afc_path = AfcPath(path);
  if (afc_path.empty()) return false;
  SigpipeGuard guard;
  char** info = nullptr;
  if (!Check(afc_get_file_info(client, afc_path.c_str(), &info))) return false;
  entry->name = BaseName(afc_path);
  bool ok = ParseAfcFileInfo(info, entry);
  afc_dictionary_free(info);
  return ok;
}

// Calls `one` for the indices below `count` and returns when all threads are done. With 63 items
// everything runs on the calling thread over client_; with 64, up to seven helpers join in. After
// a lost link the remaining indices are never visited, so callers must fill in their failure
// values beforehand.
void AfcSource::Spread(size_t count, const std::function<void(afc_client_t, size_t)>& one) {
  std::vector<afc_client_t> helpers;
  if (count >= kSpreadFrom && more_connections_ && !lost_) {
    helpers = more_connections_(kConnections - 1);
    std::lock_guard<std::mutex> lock(helpers_mutex_);
    for (afc_client_t helper : helpers) {
      const int fd = AfcSocket(helper);
      // A helper without a known socket still works; Interrupt just cannot break it off.
      if (fd < 0) continue;
      helper_sockets_.push_back(fd);
      // Covers an Interrupt that came while the helpers were being connected, before their sockets
      // were in the list.
      if (interrupted_) shutdown(fd, SHUT_RDWR);
    }
  }
  // Each connection takes the next index not yet taken; a broken link ends
  // them all.
  std::atomic<size_t> next{0};
  auto work = [&](afc_client_t client) {
    for (size_t i = next++; i < count && !lost_; i = next++) one(client, i);
  };
  std::vector<std::thread> threads;
  for (afc_client_t helper : helpers) threads.emplace_back(work, helper);
  // The calling thread takes its share too, so the batch gets done even when no helper could be
  // had.
  work(client_);
  for (std::thread& thread : threads) thread.join();
  {
    std::lock_guard<std::mutex> lock(helpers_mutex_);
    // Emptied before the clients are freed: afterwards their descriptor numbers may belong to
    // other files, which Interrupt would then shut down.
    helper_sockets_.clear();
  }
  SigpipeGuard guard;
  for (afc_client_t helper : helpers) afc_client_free(helper);
}

void AfcSource::StatAll(const std::vector<std::string>& paths, std::vector<SourceEntry>* entries,
                        std::vector<char>* found) {
  // Sized before the threads start, so each writes only its own element and nothing is reallocated
  // under them.
  entries->assign(paths.size(), SourceEntry());
  // Holds char rather than bool because a vector of bool packs its elements into shared bytes,
  // which threads could not write independently. The 0 stays for indices skipped after a lost
  // link, so it does not prove that a file is missing.
  found->assign(paths.size(), 0);
  Spread(paths.size(), [&](afc_client_t client, size_t i) {
    (*found)[i] = StatWith(client, paths[i], &(*entries)[i]);
  });
}

void AfcSource::ListAll(const std::vector<std::string>& folders,
                        std::vector<std::vector<SourceEntry>>* lists, std::vector<char>* listed) {
  lists->assign(folders.size(), {});
  // As in StatAll, 0 also stands for folders that were never asked about.
  listed->assign(folders.size(), 0);
  Spread(folders.size(), [&](afc_client_t client, size_t i) {
    (*listed)[i] = ListWith(client, folders[i], &(*lists)[i]);
  });
}

std::unique_ptr<SourceFile> AfcSource::Open(const std::string& path) {
  SourceEntry entry;
  // Supplies the size that the file reports later, and turns away folders and refused paths, so
  // the path below needs no second check for being empty.
  if (!Stat(path, &entry) || entry.kind != SourceEntry::kFile) return nullptr;
  SigpipeGuard guard;
  uint64_t handle = 0;
  if (!Check(afc_file_open(client_, AfcPath(path).c_str(), AFC_FOPEN_RDONLY, &handle))) {
    return nullptr;
  }
  return std::unique_ptr<SourceFile>(new AfcFile(this, client_, handle, entry.size));
}

}  // namespace glidepath
