// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_TESTS_CORE_DOMAIN_SETTINGS_LOOPBACK_HTTP_SERVER_H
#define GLIDEPATH_TESTS_CORE_DOMAIN_SETTINGS_LOOPBACK_HTTP_SERVER_H

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace glidepath_test {

/// A small HTTP/1.0 server on 127.0.0.1 for the update check: it answers
/// each path with a fixed status and body, or holds the connection open
/// without answering until released or destroyed.
class LoopbackHttpServer {
 public:
  struct Response {
    int status = 200;
    std::string body;
    bool never_answer = false;
  };

  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  void Serve(const std::string& path, const Response& response);
  /// Answers the connections held so far with `response` and closes them.
  void ReleaseHeld(const Response& response);
  /// "http://127.0.0.1:<port>" followed by `path`.
  std::string Url(const std::string& path) const;
  std::vector<std::string> requested_paths() const;
  /// Waits until `count` requests have arrived; false when 10 s pass first.
  bool WaitForRequests(size_t count) const;

  /// A loopback port that nothing listens on.
  static int ClosedPort();

 private:
  void Run();
  void Answer(int connection);
  static void Reply(int connection, const Response& response);

  int listener_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  mutable std::mutex lock_;
  mutable std::condition_variable arrived_;
  std::map<std::string, Response> responses_;
  std::vector<std::string> requested_;
  std::vector<int> held_;
  std::thread thread_;
};

}  // namespace glidepath_test

#endif
