#include "window/shell/shell_test_support.h"

#include <gdk/gdk.h>

#include <memory>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

namespace shell_test {

void Pump(int ms) {
  // The tests run outside the application's main loop: lend them one, so
  // that the toolkit's events are dispatched at all.
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  std::unique_ptr<wxGUIEventLoop> own;
  std::unique_ptr<wxEventLoopActivator> activator;
  if (loop == nullptr) {
    own = std::make_unique<wxGUIEventLoop>();
    activator = std::make_unique<wxEventLoopActivator>(own.get());
    loop = own.get();
  }
  wxStopWatch watch;
  do {
    while (loop->Pending()) loop->Dispatch();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    wxMilliSleep(5);
  } while (watch.Time() < ms);
}

wxImage Grab(const wxWindow* window) {
  // Read straight from the X server's root window, as a screenshot would;
  // the toolkit's screen drawing context can hand back stale pixels.
  Pump(50);
  gdk_display_sync(gdk_display_get_default());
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

void ClickOn(const wxWindow* window) {
  MoveTo(CentreOf(window));
  Pump(60);
  Press();
  Release();
  Pump(300);
}

Script& Script::Then(std::function<void()> step, int delay_ms) {
  steps_.push_back({std::move(step), delay_ms});
  return *this;
}

bool Script::Run(const std::function<void()>& start, int timeout_ms) {
  size_t next = 0;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (next >= steps_.size()) return;
    // The step may itself open a modal loop; the next one is armed first.
    Step& step = steps_[next++];
    if (next < steps_.size()) timer.StartOnce(steps_[next].delay_ms);
    step.action();
  });
  if (!steps_.empty()) timer.StartOnce(steps_[0].delay_ms);
  start();
  wxStopWatch watch;
  while (next < steps_.size() && watch.Time() < timeout_ms) Pump(20);
  Pump(100);
  timer.Stop();
  return next >= steps_.size();
}

}  // namespace shell_test
