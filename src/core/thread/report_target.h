// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_CORE_THREAD_REPORT_TARGET_H
#define GLIDEPATH_CORE_THREAD_REPORT_TARGET_H

#include <memory>

class wxEvent;
class wxEvtHandler;

/// A worker's road back to the window that started it: taken from the
/// window's ReportTarget on the window thread when the worker starts, and
/// held by the worker for as long as it runs. Once the window has gone, what
/// the worker reports is dropped instead of being queued to a freed handler.
class ReportLink {
 public:
  /// A link to no window: every report is dropped.
  ReportLink() = default;

  /// Queues `event`, which it takes over, to the window's handler; false,
  /// with the event deleted, when the window has gone. Any thread.
  bool Queue(wxEvent* event) const;
  /// Whether the window is still there to be reported to.
  bool IsOpen() const;

 private:
  friend class ReportTarget;
  struct State;

  explicit ReportLink(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::shared_ptr<State> state_;
};

/// The window's end of its workers' links. A window keeps one as a member,
/// so that it closes, while the window is still whole, before the window's
/// own parts are torn down; a report being queued meanwhile finishes first.
class ReportTarget {
 public:
  explicit ReportTarget(wxEvtHandler* handler);
  ~ReportTarget();
  ReportTarget(const ReportTarget&) = delete;
  ReportTarget& operator=(const ReportTarget&) = delete;

  /// The link a worker takes when it starts.
  ReportLink link() const { return ReportLink(state_); }

 private:
  std::shared_ptr<ReportLink::State> state_;
};

#endif
