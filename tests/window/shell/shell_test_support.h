// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_TESTS_WINDOW_SHELL_SHELL_TEST_SUPPORT_H
#define GLIDEPATH_TESTS_WINDOW_SHELL_SHELL_TEST_SUPPORT_H

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/image.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/window.h>

namespace shell_test {

/// What is on the screen under the window's client area, once the windows
/// are at rest.
wxImage Grab(const wxWindow* window);

/// A bitmap of one colour (with an opaque alpha channel).
wxBitmap Solid(const wxSize& size, const wxColour& colour);

/// Synthetic pointer input through the X test extension, in screen
/// coordinates. The X server has taken it when these return, the windows
/// not yet: outside a modal loop, PumpUntilIdle after.
void MoveTo(const wxPoint& screen);
void Press();
void Release();

/// Puts the pointer where no test window is, so that a test starts with no
/// window under it.
void Park();

/// The centre of a window's client area on the screen.
wxPoint CentreOf(const wxWindow* window);

/// Moves to the centre of `window`, presses and releases there, and returns
/// once the windows have handled it all.
testing::AssertionResult ClickOn(const wxWindow* window);

/// Steps run one after another from a timer, so that they also run while a
/// pop-up menu or a modal dialog holds its own event loop. A step runs once
/// the windows have handled everything the steps before it caused, the X
/// server's answer to their input included, and once its condition holds.
class Script {
 public:
  /// The next step waits until `condition` holds as well; `what` names it
  /// when it does not in time.
  Script& When(std::function<bool()> condition, std::string what);
  Script& Then(std::function<void()> action);
  /// Runs after the last step, or at once when a step waited in vain, so
  /// that no menu or modal dialog is left open.
  Script& Finally(std::function<void()> cleanup);
  /// Runs `start` (which may block in a modal loop) and returns once the
  /// steps have run; fails when one of them waited in vain.
  testing::AssertionResult Run(const std::function<void()>& start);

 private:
  struct Step {
    std::function<bool()> condition;
    std::string what;
    std::function<void()> action;
  };
  void Tick();
  void Fail(const std::string& message);

  std::vector<Step> steps_;
  std::function<bool()> condition_;
  std::string what_;
  std::function<void()> cleanup_;
  size_t next_ = 0;
  bool marked_ = false;
  unsigned mark_ = 0;
  bool done_ = false;
  std::string failure_;
  wxStopWatch waiting_;
  wxTimer timer_;
};

}  // namespace shell_test

#endif
