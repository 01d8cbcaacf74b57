// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/shell/shell_test_support.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <cstdlib>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/uiaction.h>

#include "support/gui_test_support.h"

namespace shell_test {

wxImage Grab(const wxWindow* window) {
  // Read straight from the X server's root window, as a screenshot would;
  // the toolkit's screen drawing context can hand back stale pixels.
  EXPECT_TRUE(glidepath_test::PumpUntilIdle());
  const wxSize size = window->GetClientSize();
  const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
  GdkPixbuf* pixbuf =
      gdk_pixbuf_get_from_window(gdk_get_default_root_window(), origin.x, origin.y, size.x, size.y);
  wxImage image(size);
  if (pixbuf == nullptr) return image;
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < size.y; ++y) {
    for (int x = 0; x < size.x; ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      image.SetRGB(x, y, p[0], p[1], p[2]);
    }
  }
  g_object_unref(pixbuf);
  return image;
}

wxBitmap Solid(const wxSize& size, const wxColour& colour) {
  wxImage image(size);
  image.SetRGB(wxRect(size), colour.Red(), colour.Green(), colour.Blue());
  image.SetAlpha();
  std::fill_n(image.GetAlpha(), size.x * size.y, 255);
  return wxBitmap(image, 32);
}

namespace {

wxUIActionSimulator& Simulator() {
  static wxUIActionSimulator simulator;
  return simulator;
}

}  // namespace

void MoveTo(const wxPoint& screen) { Simulator().MouseMove(screen); }

void Press() { Simulator().MouseDown(); }

void Release() { Simulator().MouseUp(); }

wxPoint CentreOf(const wxWindow* window) {
  const wxSize size = window->GetClientSize();
  return window->ClientToScreen(wxPoint(size.x / 2, size.y / 2));
}

void Park() {
  // Warped by the toolkit itself: the input simulator needs a window.
  GdkDisplay* display = gdk_display_get_default();
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  gdk_device_warp(pointer, gdk_display_get_default_screen(display), 0, 0);
  gdk_display_flush(display);
}

testing::AssertionResult ClickOn(const wxWindow* window) {
  // Where the window is on the screen once laid out, not where it is headed.
  testing::AssertionResult settled = glidepath_test::PumpUntilIdle();
  if (!settled) return settled;
  const wxPoint at = CentreOf(window);
  // A press near the last one within the double-click time makes a double
  // click, whose second press a control that takes single clicks never
  // sees. A user's separate clicks come further apart: so do these.
  static wxPoint last_at;
  static wxStopWatch since_last;
  static bool pressed_before = false;
  gint double_click_ms = 0;
  gint double_click_distance = 0;
  g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &double_click_ms,
               "gtk-double-click-distance", &double_click_distance, nullptr);
  if (pressed_before && std::abs(at.x - last_at.x) <= double_click_distance &&
      std::abs(at.y - last_at.y) <= double_click_distance) {
    settled = glidepath_test::WaitUntil(
        [double_click_ms] { return since_last.Time() > double_click_ms + 50; },
        "the double-click time to pass");
    if (!settled) return settled;
  }
  MoveTo(at);
  Press();
  last_at = at;
  since_last.Start();
  pressed_before = true;
  Release();
  return glidepath_test::PumpUntilIdle();
}

namespace {

// How often a script looks whether its next step may run.
constexpr int kTickMs = 10;

}  // namespace

Script& Script::When(std::function<bool()> condition, std::string what) {
  condition_ = std::move(condition);
  what_ = std::move(what);
  return *this;
}

Script& Script::Then(std::function<void()> action) {
  steps_.push_back({std::move(condition_), std::move(what_), std::move(action)});
  condition_ = nullptr;
  what_.clear();
  return *this;
}

Script& Script::Finally(std::function<void()> cleanup) {
  cleanup_ = std::move(cleanup);
  return *this;
}

void Script::Fail(const std::string& message) {
  failure_ = message;
  done_ = true;
  if (cleanup_) cleanup_();
}

void Script::Tick() {
  if (done_) return;
  // Armed before the step runs: the step may open a modal loop of its own,
  // inside which the next ones still have to run.
  timer_.StartOnce(kTickMs);
  const bool last = next_ == steps_.size();
  const Step* step = last ? nullptr : &steps_[next_];
  const std::string what =
      step != nullptr && step->condition ? step->what : "the windows to answer";
  if (waiting_.Time() > glidepath_test::kDeadlineMs) {
    Fail("step " + std::to_string(next_ + 1) + " waited " +
         std::to_string(glidepath_test::kDeadlineMs / 1000) + " s in vain for " + what);
    return;
  }
  if (step != nullptr && step->condition && !step->condition()) {
    marked_ = false;
    return;
  }
  // The condition holds: once the X server has answered a mark sent now,
  // what came before it has been handled too.
  if (!marked_) {
    mark_ = glidepath_test::SendMark();
    marked_ = true;
    return;
  }
  if (!glidepath_test::Answered(mark_)) return;
  // What the handlers deferred is part of their answer too (unless the
  // program holds queued events back while a modal dialog is open).
  const size_t index = next_;
  wxTheApp->ProcessPendingEvents();
  // A deferred handler may have opened a modal dialog, inside which later
  // ticks ran this step and perhaps more: they took over from here.
  if (done_ || next_ != index) return;
  marked_ = false;
  waiting_.Start();
  if (last) {
    done_ = true;
    timer_.Stop();
    if (cleanup_) cleanup_();
    return;
  }
  ++next_;
  step->action();
}

testing::AssertionResult Script::Run(const std::function<void()>& start) {
  timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
  waiting_.Start();
  timer_.StartOnce(kTickMs);
  start();
  // Every step fails on its own deadline; this one only guards against a
  // timer that never comes.
  const int deadline = static_cast<int>(steps_.size() + 2) * glidepath_test::kDeadlineMs;
  testing::AssertionResult finished =
      glidepath_test::WaitUntil([this] { return done_; }, "the script to end", deadline);
  timer_.Stop();
  if (!failure_.empty()) return testing::AssertionFailure() << failure_;
  return finished;
}

}  // namespace shell_test
