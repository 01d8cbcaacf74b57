// SPDX-License-Identifier: GPL-3.0-or-later
#include "loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace glidepath_test {

namespace {

// Answers HTTP requests on a loopback port from a thread of its own, one connection at a time. The
// thread polls the listening socket and a pipe, reads a request up to its blank line, looks the
// path up and either replies and closes or puts the connection aside. Test threads fill the table,
// wait for requests and release held connections under the same mutex. The destructor writes to
// the pipe before it joins, because the poll has no time limit.
int BoundLoopbackSocket(int* port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname reads back.
  address.sin_port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    throw std::runtime_error("bind");
  }
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  *port = ntohs(address.sin_port);
  return fd;
}

void SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a client that has gone into an error instead of a SIGPIPE that would end
    // the test program.
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
  listener_ = BoundLoopbackSocket(&port_);
  listen(listener_, 8);
  if (pipe(wake_) != 0) throw std::runtime_error("pipe");
  thread_ = std::thread(&LoopbackHttpServer::Run, this);
}

LoopbackHttpServer::~LoopbackHttpServer() {
  const char stop = 'x';
  (void)!write(wake_[1], &stop, 1);
  // The descriptors are closed after the join, since the thread uses them until it ends.
  thread_.join();
  for (int fd : held_) close(fd);
  close(listener_);
  close(wake_[0]);
  close(wake_[1]);
}

int LoopbackHttpServer::ClosedPort() {
  int port = 0;
  close(BoundLoopbackSocket(&port));
  return port;
}

void LoopbackHttpServer::Serve(const std::string& path, const Response& response) {
  std::lock_guard<std::mutex> guard(lock_);
  responses_[path] = response;
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> LoopbackHttpServer::requested_paths() const {
  std::lock_guard<std::mutex> guard(lock_);
  return requested_;
}

bool LoopbackHttpServer::WaitForRequests(size_t count) const {
  std::unique_lock<std::mutex> guard(lock_);
  return arrived_.wait_for(guard, std::chrono::seconds(10),
                           [&] { return requested_.size() >= count; });
}

void LoopbackHttpServer::Run() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    // Looked at before the listener, so a stop wins over a waiting connection.
    if (fds[1].revents != 0) return;
    const int connection = accept(listener_, nullptr, nullptr);
    if (connection >= 0) Answer(connection);
  }
}

void LoopbackHttpServer::Answer(int connection) {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<size_t>(n));
  }
  // "GET /path HTTP/1.1"
  const size_t start = request.find(' ') + 1;
  // For "GET /a HTTP/1.1" start is 4 and the length 2. A client that sends nothing gives an empty
  // path.
  const std::string path = request.substr(start, request.find(' ', start) - start);
  Response response;
  response.status = 404;
  {
    // Held until the connection is listed in held_, so a ReleaseHeld right after WaitForRequests
    // finds it.
    std::lock_guard<std::mutex> guard(lock_);
    requested_.push_back(path);
    arrived_.notify_all();
    auto found = responses_.find(path);
    if (found != responses_.end()) response = found->second;
    if (response.never_answer) {
      held_.push_back(connection);
      return;
    }
  }
  Reply(connection, response);
}

void LoopbackHttpServer::ReleaseHeld(const Response& response) {
  std::vector<int> held;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The list is taken under the lock and answered outside it, so slow sends do not block the
    // server thread.
    held.swap(held_);
  }
  for (int connection : held) Reply(connection, response);
}

void LoopbackHttpServer::Reply(int connection, const Response& response) {
  SendAll(connection, "HTTP/1.0 " + std::to_string(response.status) +
                          " Status\r\nContent-Type: text/xml\r\nContent-Length: " +
                          std::to_string(response.body.size()) + "\r\nConnection: close\r\n\r\n" +
                          response.body);
  close(connection);
}

}  // namespace glidepath_test
