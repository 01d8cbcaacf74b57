// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_TESTS_SUPPORT_GUI_TEST_SUPPORT_H
#define GLIDEPATH_TESTS_SUPPORT_GUI_TEST_SUPPORT_H

#include <functional>
#include <string>

#include <gtest/gtest.h>

class wxWindow;

namespace glidepath_test {

/// How long a window test waits for what it expects: far more than a loaded
/// machine needs, little enough that a fault fails instead of hanging.
constexpr int kDeadlineMs = 10000;

/// Handles the windows' events, blocking for the next one (from the X
/// server, a timer or a worker) while there is none, until `condition`
/// holds. Fails, naming `what` is awaited, when it does not by the deadline.
testing::AssertionResult WaitUntil(const std::function<bool()>& condition, const std::string& what,
                                   int deadline_ms = kDeadlineMs);

/// Handles everything until the windows are at rest: every event the X
/// server has sent so far (the answer to synthetic input, a map, a move)
/// handled, nothing queued, every window painted. For the steps after which
/// something must not happen, and before reading pixels off the screen.
testing::AssertionResult PumpUntilIdle();

/// A mark sent through the X server: `Answered(mark)` is true once the
/// windows have handled every event the server sent before it. Polled where
/// the test cannot pump itself (a step that runs inside a modal loop).
unsigned SendMark();
bool Answered(unsigned mark);

/// Waits until the top-level `window` is gone: Destroy deletes it at the
/// next idle time.
testing::AssertionResult Gone(const wxWindow* window);

/// Waits until every process this one started has ended: what a process
/// started in the background writes is then all there.
testing::AssertionResult ChildProcessesEnded();

/// Hides the registered main window, so that it starts no detection of its
/// own any more, and waits until a detection it did start has reported
/// back. A test calls it before it takes the window down: a worker still
/// running would report to a window, or an application, that is gone.
testing::AssertionResult FinishDetection();

/// Finishes the detection, then destroys the registered main window and
/// waits until it has gone, so that the next test builds its own.
testing::AssertionResult TakeDownMainWindow();

}  // namespace glidepath_test

#endif
