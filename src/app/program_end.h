// SPDX-License-Identifier: GPL-3.0-or-later
// How the program ends. Every way of asking arrives here: the caption's close
// button, File > Quit and the window manager (through the main window's
// close handler or, while the export's progress dialog holds the window,
// through a watch of its own), and SIGTERM, SIGINT and SIGHUP (through the
// event loop, never in the signal handler).
//
// The order of shutdown: a running export is stopped as Cancel does (nothing
// partial under a final name, its temporary removed, the export memory
// written); every worker of every group is told to stop; modal dialogs and
// menus are closed and the windows hidden. Once no modal loop is left on the
// stack, the workers are waited for (a late one has its device call broken
// off) and the windows destroyed, which ends the event loop; main returns
// after the application object, and with it the watcher of plugged devices,
// has gone. The whole takes at most kBound. A worker that cannot be ended
// by then (a call the system does not let go of) is left with the process,
// which then ends at once, still with status 0.
#ifndef GLIDEPATH_APP_PROGRAM_END_H
#define GLIDEPATH_APP_PROGRAM_END_H

#include <chrono>
#include <functional>

#include <wx/timer.h>

class TransferFrame;

class ProgramEnd {
 public:
  /// From the request to the end of the program.
  static constexpr std::chrono::milliseconds kBound{3000};

  explicit ProgramEnd(TransferFrame* frame);
  ~ProgramEnd();
  ProgramEnd(const ProgramEnd&) = delete;
  ProgramEnd& operator=(const ProgramEnd&) = delete;

  /// The user asks to close the main window. While an export runs, asks
  /// "An export is running. Stop it and quit?" first.
  void RequestClose();
  /// Ends without asking: a signal, the session's end, a Yes to the
  /// question. Safe in any window-thread handler, also inside a modal loop;
  /// once ending, later requests change nothing.
  void End();
  bool ending() const { return ending_; }

  /// Ends the process at once, with status 0: the last resort when a worker
  /// could not be ended in time or the display has gone.
  [[noreturn]] static void EndNow(const char* why);

 private:
  void AskToStopExport();
  void Finish();
  /// Runs `step` from the timer once no modal loop (dialog, menu, progress
  /// update) is on the stack, so that no handler returns into a window that
  /// went.
  void WhenUnwound(std::function<void()> step);
  void OnTimer(wxTimerEvent& event);

  TransferFrame* frame_;
  bool ending_ = false;
  bool asking_ = false;
  std::chrono::steady_clock::time_point deadline_;
  std::function<void()> pending_;
  wxTimer timer_;
  unsigned long delete_hook_ = 0;
};

#endif
