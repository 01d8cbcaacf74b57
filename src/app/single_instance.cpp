// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/single_instance.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr char kRaise = 'R';
constexpr char kRaised = 'K';
// A start that finds the lock taken may meet the first one before it
// listens; it tries again for this long.
constexpr std::chrono::seconds kRaiseWait{5};
constexpr std::chrono::milliseconds kRetryPause{100};

socklen_t AbstractAddress(const std::string& name, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  // The leading zero puts the name in the abstract namespace.
  const size_t length = std::min(name.size(), sizeof address->sun_path - 1);
  std::memcpy(address->sun_path + 1, name.data(), length);
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

void SetTimeouts(int fd, int seconds) {
  timeval limit{seconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

// Anyone on the machine may reach an abstract socket: only a program of the
// same user is answered, or asked.
bool SameUser(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid();
}

gboolean OnConnection(gint, GIOCondition, gpointer data) {
  static_cast<SingleInstance*>(data)->AnswerRequest();
  return G_SOURCE_CONTINUE;
}

}  // namespace

std::string SingleInstance::SocketName(const std::string& folder) {
  char* real = realpath(folder.c_str(), nullptr);
  const std::string canonical = real != nullptr ? real : folder;
  std::free(real);
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : canonical) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char text[96];
  std::snprintf(text, sizeof text, "ardentix-glidepath-%u-%016llx", static_cast<unsigned>(getuid()),
                static_cast<unsigned long long>(hash));
  return text;
}

SingleInstance::SingleInstance(const std::string& folder) : socket_name_(SocketName(folder)) {
  // flock, not a file holding a process id: the lock goes with its program
  // however that ends, so no stale lock can hold a start back. A lock that
  // cannot be made holds nobody back either.
  lock_ = open((folder + "/glidepath.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_ >= 0 && flock(lock_, LOCK_EX | LOCK_NB) != 0) {
    another_running_ = errno == EWOULDBLOCK;
    close(lock_);
    lock_ = -1;
  }
}

SingleInstance::~SingleInstance() {
  if (source_ != 0) g_source_remove(source_);
  if (listener_ >= 0) close(listener_);
  if (lock_ >= 0) close(lock_);
}

bool SingleInstance::RaiseOther() const {
  sockaddr_un address;
  const socklen_t length = AbstractAddress(socket_name_, &address);
  const auto deadline = std::chrono::steady_clock::now() + kRaiseWait;
  do {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    SetTimeouts(fd, 2);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
      char reply = kRaise;
      const bool raised =
          SameUser(fd) && write(fd, &reply, 1) == 1 && read(fd, &reply, 1) == 1 && reply == kRaised;
      close(fd);
      return raised;
    }
    close(fd);
    std::this_thread::sleep_for(kRetryPause);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

bool SingleInstance::Listen(std::function<void()> raise) {
  sockaddr_un address;
  const socklen_t length = AbstractAddress(socket_name_, &address);
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener_ < 0) return false;
  if (bind(listener_, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
      listen(listener_, 4) != 0) {
    close(listener_);
    listener_ = -1;
    return false;
  }
  raise_ = std::move(raise);
  source_ = g_unix_fd_add(listener_, G_IO_IN, OnConnection, this);
  return true;
}

void SingleInstance::AnswerRequest() {
  const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return;
  // The asking start writes at once; a peer that does not is not waited for long.
  SetTimeouts(client, 1);
  char request = 0;
  if (SameUser(client) && read(client, &request, 1) == 1 && request == kRaise) {
    if (raise_) raise_();
    const char reply = kRaised;
    [[maybe_unused]] ssize_t written = write(client, &reply, 1);
  }
  close(client);
}
