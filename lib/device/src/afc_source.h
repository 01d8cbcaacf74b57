// SPDX-License-Identifier: GPL-3.0-or-later
// The media area of a USB device through its AFC service. Only reading calls
// are made: nothing is ever written to a device.
#ifndef GLIDEPATH_DEVICE_AFC_SOURCE_H
#define GLIDEPATH_DEVICE_AFC_SOURCE_H

#include <libimobiledevice/afc.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "media_source.h"

namespace glidepath {

class AfcSource : public MediaSource {
 public:
  /// Takes over the client and frees it.
  explicit AfcSource(afc_client_t client);
  ~AfcSource() override;

  bool List(const std::string& folder, std::vector<SourceEntry>* entries) override;
  bool Stat(const std::string& path, SourceEntry* entry) override;
  /// A long run of stats goes over further connections as well, each waiting
  /// for its own answers, so that the link's delay is paid once per batch.
  void StatAll(const std::vector<std::string>& paths, std::vector<SourceEntry>* entries,
               std::vector<char>* found) override;
  void ListAll(const std::vector<std::string>& folders,
               std::vector<std::vector<SourceEntry>>* lists, std::vector<char>* listed) override;
  std::unique_ptr<SourceFile> Open(const std::string& path) override;
  bool LocalPath(const std::string&, std::string*) override { return false; }

  /// The connection to the device broke: it was unplugged or stopped answering.
  bool lost() const { return lost_; }
  /// Notes a broken connection; true when `error` is a success.
  bool Check(afc_error_t error);
  /// Any thread, while the source exists: shuts the connection down, so
  /// that a call waiting for the device returns with an error now.
  void Interrupt();

  /// Opens up to `count` further AFC connections to the same device, fewer
  /// or none when it cannot; they are freed by the source.
  using ConnectionMaker = std::function<std::vector<afc_client_t>(size_t count)>;
  void SetConnectionMaker(ConnectionMaker maker) { more_connections_ = std::move(maker); }

 private:
  bool StatWith(afc_client_t client, const std::string& path, SourceEntry* entry);
  bool ListWith(afc_client_t client, const std::string& folder, std::vector<SourceEntry>* entries);
  /// Calls `one` for every index below `count`, over further connections
  /// as well when the run is long.
  void Spread(size_t count, const std::function<void(afc_client_t, size_t)>& one);

  afc_client_t client_;
  // The connection's socket; -1 when it could not be found.
  int socket_ = -1;
  std::atomic<bool> lost_{false};
  ConnectionMaker more_connections_;
  // The further connections' sockets while they are in use, for Interrupt.
  std::mutex helpers_mutex_;
  std::vector<int> helper_sockets_;
  bool interrupted_ = false;
};

/// The socket of an AFC client's connection, or -1.
int AfcSocket(afc_client_t client);

/// Reads the key/value list of a file-information answer (sizes in bytes,
/// times in nanoseconds). Links are not followed: they count as kOther.
bool ParseAfcFileInfo(char** info, SourceEntry* entry);

/// The AFC path of a device path: "/" plus its normalised form ("" if refused;
/// "/" for the root).
std::string AfcPath(const std::string& path);

}  // namespace glidepath

#endif
