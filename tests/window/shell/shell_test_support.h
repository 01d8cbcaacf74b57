#ifndef GLIDEPATH_TESTS_WINDOW_SHELL_SHELL_TEST_SUPPORT_H
#define GLIDEPATH_TESTS_WINDOW_SHELL_SHELL_TEST_SUPPORT_H

#include <functional>
#include <vector>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/image.h>
#include <wx/window.h>

namespace shell_test {

/// Runs the event loop for `ms` milliseconds, so that windows map, paint and
/// synthetic input arrives.
void Pump(int ms = 100);

/// What is on the screen under the window's client area.
wxImage Grab(const wxWindow* window);

/// A bitmap of one colour (with an opaque alpha channel).
wxBitmap Solid(const wxSize& size, const wxColour& colour);

/// Synthetic pointer input through the X test extension, in screen
/// coordinates. Nothing is dispatched here: outside a modal loop, Pump after.
void MoveTo(const wxPoint& screen);
void Press();
void Release();

/// The centre of a window's client area on the screen.
wxPoint CentreOf(const wxWindow* window);

/// Moves to the centre of `window`, presses and releases there, and pumps.
void ClickOn(const wxWindow* window);

/// Steps run one after another from a timer, so that they also run while a
/// pop-up menu or a modal dialog holds its own event loop; `Run` returns once
/// the last step has run (or after `timeout_ms`).
class Script {
 public:
  Script& Then(std::function<void()> step, int delay_ms = 150);
  /// Runs `start` (which may block in a modal loop) and then waits for the steps.
  bool Run(const std::function<void()>& start, int timeout_ms = 10000);

 private:
  struct Step {
    std::function<void()> action;
    int delay_ms;
  };
  std::vector<Step> steps_;
};

}  // namespace shell_test

#endif
