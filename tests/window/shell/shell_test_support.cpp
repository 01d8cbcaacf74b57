#include "window/shell/shell_test_support.h"

#include <memory>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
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
  const wxSize size = window->GetClientSize();
  const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
  wxBitmap shot(size);
  wxMemoryDC to(shot);
  wxScreenDC screen;
  to.Blit(0, 0, size.x, size.y, &screen, origin.x, origin.y);
  to.SelectObject(wxNullBitmap);
  return shot.ConvertToImage();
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
