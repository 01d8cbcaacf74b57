// SPDX-License-Identifier: GPL-3.0-or-later
#include "ipod_device.h"

#include <glidepath/local_files.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include <mutex>

#include "device_info.h"
#include "file_copy.h"
#include "folder_source.h"
#include "ipod_catalog.h"
#include "ipod_layout.h"
#include "ipod_reader_process.h"
#include "path_rules.h"
#include "plist_values.h"

namespace glidepath {
namespace {

// Larger than any database a player of 160 GB holds; a file past it is not
// one, and is not copied off the player.
constexpr uint64_t kMaxDatabaseBytes = uint64_t{1} << 30;
constexpr size_t kMaxSysInfoBytes = 1u << 20;

bool SmallEnough(MediaSource& source, const std::string& path, uint64_t limit) {
  SourceEntry entry;
  return source.Stat(path, &entry) && entry.kind == SourceEntry::kFile && entry.size <= limit;
}

class IpodDevice : public MediaDevice {
 public:
  explicit IpodDevice(const std::string& value) {
    const std::string root = RealPath(value);
    // The root is not held open, so that the player can be ejected between reads.
    if (IsDirectory(root)) source_.reset(new FolderSource(root, false));
  }
  ~IpodDevice() override {
    if (stop_ >= 0) close(stop_);
  }

  // The reader is the one wait that can be long (its time limit); it is
  // killed, now and in every later read, which then lists the music from
  // the files' own tags.
  void Interrupt() override {
    const uint64_t one = 1;
    if (stop_ >= 0 && write(stop_, &one, sizeof one) < 0) {
      // Full counter: already told.
    }
  }

  int Init(const char* folder) override {
    std::lock_guard<std::mutex> lock(read_mutex_);
    working_ = folder != nullptr ? folder : "";
    return Present() ? 0 : 3;
  }

  int Status() override { return Present() ? POD_STATUS_READY : POD_STATUS_GONE; }

  bool OpenDatabase(const std::string&, SqliteDb*) override { return false; }
  std::string FetchLocal(const std::string& device_path) override {
    return source_->Resolve(device_path);
  }
  void ReleaseLocal(const std::string&) override {}

 protected:
  MediaSource* open_source() override { return source_.get(); }

  plist_t Facts() override {
    if (!source_) return nullptr;
    std::lock_guard<std::mutex> lock(read_mutex_);
    Read();
    plist_t facts = FolderFacts(source_->root());
    auto set = [facts](const char* key, const std::string& value) {
      if (!value.empty()) plist_dict_set_item(facts, key, plist_new_string(value.c_str()));
    };
    set("DeviceName", read_.name);
    set("ProductType", !read_.family.empty() ? read_.family : std::string("iPod"));
    set("DeviceClass", "iPod");
    set("SerialNumber", facts_.serial);
    set("ProductVersion", facts_.version);
    if (!read_.database_read) plist_dict_set_item(facts, kDatabaseUnreadableKey, plist_new_bool(1));
    return facts;
  }

  Catalogs ReadCatalogs() override {
    std::lock_guard<std::mutex> lock(read_mutex_);
    // Asked again only after the catalogues were dropped: read afresh then.
    if (catalogs_taken_) read_done_ = false;
    Read();
    catalogs_taken_ = true;
    Catalogs catalogs = std::move(read_.catalogs);
    read_.catalogs = Catalogs();
    return catalogs;
  }

 private:
  bool Present() { return source_ && FindIpodLayout(*source_, nullptr); }

  // Reads the player once; the reader's crash, hang or wrong answer leaves
  // the music listed from its files.
  void Read() {
    if (read_done_) return;
    read_done_ = true;
    IpodLayout layout;
    if (!FindIpodLayout(*source_, &layout)) return;
    std::string sysinfo, extended;
    if (!layout.sysinfo.empty())
      ReadDeviceFile(*source_, layout.sysinfo, kMaxSysInfoBytes, &sysinfo);
    if (!layout.sysinfo_extended.empty())
      ReadDeviceFile(*source_, layout.sysinfo_extended, kMaxSysInfoBytes, &extended);
    facts_ = ParseIpodFacts(sysinfo, extended);

    const std::string name = read_.name;
    const std::string family = read_.family;
    read_ = IpodRead();
    BinaryPlist answer;
    if (!answer.Parse(RunOnCopies(layout)) || !MapIpodAnswer(answer, *this, layout, &read_)) {
      ListIpodMusicFiles(*this, layout, &read_.catalogs);
    }
    // The name and model stay as read first when a later read fails.
    if (read_.name.empty()) read_.name = name;
    if (read_.family.empty()) read_.family = family;
  }

  // Copies the database and the player's facts into a folder laid out as a
  // player, lets the reader read that, and removes the copies.
  std::string RunOnCopies(const IpodLayout& layout) {
    if (!SmallEnough(*source_, layout.database, kMaxDatabaseBytes)) return std::string();
    const bool own_folder = working_.empty() || !IsDirectory(working_);
    const std::string base = own_folder ? MakeTempDir("glidepath-ipod") : working_;
    if (base.empty()) return std::string();
    const std::string copy = JoinPath(base, "player");
    RemoveTree(copy);
    const std::string itunes = JoinPath(copy, "iPod_Control/iTunes");
    const std::string device = JoinPath(copy, "iPod_Control/Device");
    std::string answer;
    if (MakeFolders(itunes) && MakeFolders(device) &&
        CopyDeviceFile(*source_, layout.database,
                       JoinPath(itunes, layout.compressed ? "iTunesCDB" : "iTunesDB"),
                       nullptr) == kCopyOk) {
      const struct {
        const std::string& from;
        const char* name;
      } facts[] = {{layout.sysinfo, "SysInfo"}, {layout.sysinfo_extended, "SysInfoExtended"}};
      for (const auto& fact : facts) {
        if (!fact.from.empty() && SmallEnough(*source_, fact.from, kMaxSysInfoBytes))
          CopyDeviceFile(*source_, fact.from, JoinPath(device, fact.name), nullptr);
      }
      const ReaderRun run = RunReader(IpodReaderProgram(), copy, IpodReaderLimits(), stop_);
      if (run.outcome == ReaderRun::kAnswered) answer = run.output;
    }
    RemoveTree(own_folder ? base : copy);
    return answer;
  }

  static bool MakeFolders(const std::string& path) {
    for (size_t at = 1; at <= path.size(); ++at) {
      if (at != path.size() && path[at] != '/') continue;
      const std::string part = path.substr(0, at);
      if (mkdir(part.c_str(), 0700) != 0 && !IsDirectory(part)) return false;
    }
    return true;
  }

  std::unique_ptr<FolderSource> source_;
  /// Readable once Interrupt was called.
  const int stop_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::mutex read_mutex_;
  std::string working_;
  bool read_done_ = false;
  bool catalogs_taken_ = false;
  IpodRead read_;
  IpodFacts facts_;
};

}  // namespace

std::unique_ptr<MediaDevice> NewIpodDevice(const std::string& value) {
  return std::unique_ptr<MediaDevice>(new IpodDevice(value));
}

}  // namespace glidepath
