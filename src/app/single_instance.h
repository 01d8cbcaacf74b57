// SPDX-License-Identifier: GPL-3.0-or-later
// One program per user: two windows on one per-user folder would overwrite
// each other's options. The first start holds a lock in the per-user folder
// and listens on a local socket named after that folder; a later start asks
// the first, over the socket, to bring its window to the front, and ends.
// The command-line tool takes no lock and runs beside the program.
#ifndef GLIDEPATH_APP_SINGLE_INSTANCE_H
#define GLIDEPATH_APP_SINGLE_INSTANCE_H

#include <functional>
#include <string>

class SingleInstance {
 public:
  /// Takes the lock of the per-user folder `folder` when it is free.
  explicit SingleInstance(const std::string& folder);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  /// Another start of the program holds the folder.
  bool another_running() const { return another_running_; }
  /// Asks the start that holds the folder to show its window; true once it
  /// said it did. Waits a few seconds at most, for one that is starting.
  bool RaiseOther() const;
  /// Calls `raise`, on the window thread, each time a later start asks.
  /// False when the socket could not be opened (the lock still holds).
  bool Listen(std::function<void()> raise);

  /// The socket's name for `folder`: in the abstract namespace, so that
  /// nothing is left on disk, and apart for each user and folder.
  static std::string SocketName(const std::string& folder);

  /// Answers one waiting request; the socket's watch calls it.
  void AnswerRequest();

 private:
  std::string socket_name_;
  // Holds the lock; the system lets go of it however the program ends.
  int lock_ = -1;
  bool another_running_ = false;
  int listener_ = -1;
  unsigned source_ = 0;
  std::function<void()> raise_;
};

#endif
