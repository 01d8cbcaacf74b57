// SPDX-License-Identifier: GPL-3.0-or-later
#include "usb_simulator.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace device_test {
namespace {

// Python start-up and making the pairing key take well under a second; the
// deadline only guards against a simulator that never comes up.
constexpr int kStartLimitMs = 60000;
// Applies to each command's answer separately.
constexpr int kAnswerLimitMs = 20000;

// Setting values go in unquoted because they are JSON already: the pair "x" and "true" adds `,
// "x": true`. A string value must therefore bring its own quotes.
std::string DeviceJson(const SimDevice& device) {
  std::string json = "{\"udid\": " + JsonString(device.udid) +
                     ", \"root\": " + JsonString(device.root) +
                     ", \"state\": " + JsonString(device.state);
  for (const auto& setting : device.settings) {
    json += ", " + JsonString(setting.first) + ": " + setting.second;
  }
  return json + "}";
}

void SnapshotInto(const std::string& path, const std::string& name, bool with_times,
                  std::ostringstream* out) {
  struct stat st;
  // lstat does not follow symbolic links, so a link is recorded as itself and the walk can neither
  // leave the tree nor circle in it. A path that does not exist adds nothing, so a missing root
  // gives an empty snapshot.
  if (lstat(path.c_str(), &st) != 0) return;
  *out << name << ' ' << (st.st_mode & S_IFMT) << ' ' << (S_ISDIR(st.st_mode) ? 0 : st.st_size);
  if (with_times) *out << ' ' << st.st_mtim.tv_sec << '.' << st.st_mtim.tv_nsec;
  if (S_ISREG(st.st_mode)) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    *out << ' ' << std::hash<std::string>()(content.str());
  }
  *out << '\n';
  if (!S_ISDIR(st.st_mode)) return;
  // The names are collected and the folder closed before the recursion, so deep trees do not pile
  // up open descriptors.
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (struct dirent* entry = readdir(dir)) {
      std::string child = entry->d_name;
      if (child != "." && child != "..") names.push_back(child);
    }
    closedir(dir);
  }
  // readdir promises no order; without sorting, equal trees could give different text.
  std::sort(names.begin(), names.end());
  for (const std::string& child : names)
    SnapshotInto(path + "/" + child, name + "/" + child, with_times, out);
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\u%04x", c);
      json += escaped;
    } else {
      json += static_cast<char>(c);
    }
  }
  return json + "\"";
}

// Writes the configuration, starts the script with pipes on its input and output, and waits for
// its ready line. Each failure is reported and leaves ready_ false, so later commands fail at once
// instead of writing to a simulator that is not there.
UsbSimulator::UsbSimulator(const std::vector<SimDevice>& devices) {
  std::string config = "{\"devices\": [";
  for (size_t i = 0; i < devices.size(); ++i) config += (i ? ", " : "") + DeviceJson(devices[i]);
  folder_.Write("config.json", config + "]}");
  std::string socket_path = folder_ / "usbmuxd";

  int in_pipe[2], out_pipe[2];
  // Close-on-exec keeps the child from inheriting the parent's ends. Otherwise the simulator would
  // itself hold the write end of its own input, would not see that input end, and the destructor
  // would wait for it without end.
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipes for the simulator";
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    // The copies made by dup2 do not carry the close-on-exec flag, so input and output survive the
    // exec.
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    std::string config_path = folder_ / "config.json", log_path = folder_ / "log";
    const char* argv[] = {
        GLIDEPATH_PYTHON, GLIDEPATH_USBSIM_SCRIPT, "--socket", socket_path.c_str(),
        "--config",       config_path.c_str(),     "--log",    log_path.c_str(),
        nullptr};
    execv(GLIDEPATH_PYTHON, const_cast<char**>(argv));
    // Reached only if exec failed. _exit skips the exit handlers and buffers copied from the test
    // program, and the closing pipe lets the parent's ReadLine fail at once rather than after the
    // full limit.
    _exit(127);
  }
  // The parent must drop the child's ends: while it held the write end of the output pipe, it
  // could not see the simulator's output end.
  close(in_pipe[0]);
  close(out_pipe[1]);
  to_sim_ = in_pipe[1];
  from_sim_ = out_pipe[0];
  std::string line;
  if (pid_ < 0 || !ReadLine(&line, kStartLimitMs) || line != "usbsim ready") {
    ADD_FAILURE() << "the USB simulator did not start: " << line;
    return;
  }
  setenv("USBMUXD_SOCKET_ADDRESS", ("UNIX:" + socket_path).c_str(), 1);
  ready_ = true;
}

UsbSimulator::~UsbSimulator() {
  unsetenv("USBMUXD_SOCKET_ADDRESS");
  // The end of its input stops the simulator.
  if (to_sim_ >= 0) close(to_sim_);
  if (from_sim_ >= 0) close(from_sim_);
  if (pid_ > 0) {
    int status = 0;
    // Comes after the input has been closed, since the simulator runs until then; waiting also
    // collects the ended process.
    waitpid(pid_, &status, 0);
  }
}

// Returns one line without its newline. Bytes beyond it stay in received_ for the next call: if
// "a\nb\n" arrives together, the second call returns "b" without reading. The deadline covers the
// whole line, however many pieces it comes in.
bool UsbSimulator::ReadLine(std::string* line, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    size_t end = received_.find('\n');
    if (end != std::string::npos) {
      *line = received_.substr(0, end);
      received_.erase(0, end + 1);
      return true;
    }
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - std::chrono::steady_clock::now())
                                    .count());
    pollfd ready = {from_sim_, POLLIN, 0};
    // The check for `left` comes first because poll takes a negative timeout as waiting forever.
    if (left <= 0 || poll(&ready, 1, left) <= 0) return false;
    char buffer[4096];
    ssize_t got = read(from_sim_, buffer, sizeof buffer);
    if (got <= 0) return false;
    received_.append(buffer, static_cast<size_t>(got));
  }
}

// Sends one line and takes the next line as its answer, so commands must not overlap. No answer
// fails the test and gives an empty string; an answer containing "error" also fails it but is
// still returned.
std::string UsbSimulator::Command(const std::string& json) {
  std::string line = json + "\n";
  std::string answer;
  if (!ready_ || write(to_sim_, line.data(), line.size()) != static_cast<ssize_t>(line.size()) ||
      !ReadLine(&answer, kAnswerLimitMs)) {
    ADD_FAILURE() << "the USB simulator did not answer " << json;
    return std::string();
  }
  EXPECT_EQ(answer.find("\"error\""), std::string::npos) << json << " -> " << answer;
  return answer;
}

void UsbSimulator::Plug(const std::string& udid) {
  Command("{\"op\": \"plug\", \"udid\": " + JsonString(udid) + "}");
}

void UsbSimulator::Unplug(const std::string& udid) {
  Command("{\"op\": \"unplug\", \"udid\": " + JsonString(udid) + "}");
}

void UsbSimulator::Set(const std::string& udid, const std::string& key,
                       const std::string& json_value) {
  Command("{\"op\": \"set\", \"udid\": " + JsonString(udid) + ", " + JsonString(key) + ": " +
          json_value + "}");
}

void UsbSimulator::Tap(const std::string& udid, bool trust) {
  Command("{\"op\": \"tap\", \"udid\": " + JsonString(udid) +
          ", \"answer\": " + (trust ? "\"trust\"" : "\"dont\"") + "}");
}

void UsbSimulator::Unlock(const std::string& udid) {
  Command("{\"op\": \"unlock\", \"udid\": " + JsonString(udid) + "}");
}

std::map<std::string, uint64_t> UsbSimulator::Stats(const std::string& udid) {
  std::string answer = Command("{\"op\": \"stats\", \"udid\": " + JsonString(udid) + "}");
  // A flat object of counters: {"a": 1, "b": 2}.
  std::map<std::string, uint64_t> stats;
  size_t at = 0;
  // Each round takes a quoted name and the number after its colon, then searches on from the
  // colon. In {"a": 1, "b": 2} the first name lies between positions 1 and 3, the colon at 4, and
  // the next quote is found at 9. An empty answer gives an empty map.
  while ((at = answer.find('"', at)) != std::string::npos) {
    size_t end = answer.find('"', at + 1);
    size_t colon = answer.find(':', end);
    if (end == std::string::npos || colon == std::string::npos) break;
    stats[answer.substr(at + 1, end - at - 1)] = strtoull(answer.c_str() + colon + 1, nullptr, 10);
    at = colon;
  }
  return stats;
}

std::vector<std::string> UsbSimulator::Log() const {
  std::vector<std::string> lines;
  std::istringstream in(folder_.Read("log"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> UsbSimulator::WriteAttempts() const {
  std::vector<std::string> attempts;
  for (const std::string& line : Log()) {
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    if (line.rfind("write-attempt ", 0) == 0) attempts.push_back(line);
  }
  return attempts;
}

// The root is written as "." whatever its real path, so snapshots of a folder and of its copy
// elsewhere can be compared directly.
std::string TreeSnapshot(const std::string& root, bool with_times) {
  std::ostringstream out;
  SnapshotInto(root, ".", with_times, &out);
  return out.str();
}

}  // namespace device_test
