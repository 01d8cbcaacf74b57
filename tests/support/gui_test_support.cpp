// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/gui_test_support.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/stopwatch.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "app/transfer_app.h"
#include "app/transfer_frame.h"

namespace glidepath_test {

namespace {

// Longest a wait blocks for the next event before it looks at its condition
// again: a condition may also change without any event (a file written by
// another process).
constexpr unsigned long kBlockMs = 10;

// The tests run outside the application's main loop: lend them one while
// they pump, so that the toolkit's events are dispatched at all.
class LentLoop {
 public:
  LentLoop() : loop_(wxEventLoopBase::GetActive()) {
    if (loop_ != nullptr) return;
    own_ = std::make_unique<wxGUIEventLoop>();
    activator_ = std::make_unique<wxEventLoopActivator>(own_.get());
    loop_ = own_.get();
  }

  // Handles one event when there is one; otherwise what is queued and idle
  // time, and then blocks until the next event or for kBlockMs.
  void HandleOrBlock() {
    if (loop_->Pending()) {
      loop_->Dispatch();
      return;
    }
    wxTheApp->ProcessPendingEvents();
    const bool more_idle = wxTheApp->ProcessIdle();
    if (!more_idle && !wxTheApp->HasPendingEvents()) loop_->DispatchTimeout(kBlockMs);
  }

 private:
  wxEventLoopBase* loop_;
  std::unique_ptr<wxGUIEventLoop> own_;
  std::unique_ptr<wxEventLoopActivator> activator_;
};

// A top-level window that is never shown, whose property changes come back
// as events. The X server sends events in the order it handles requests and
// the toolkit handles them in that order (it holds pointer motions back, but
// never past a later event), so once the change made after some synthetic
// input has come back, everything that input caused has been handled. The
// input simulator waits for the server on its own connection before it
// returns, so the change is handled after the input by the server as well.
class Marks {
 public:
  static Marks& Get() {
    static Marks marks;
    return marks;
  }

  unsigned Send() {
    const guchar byte = 0;
    gdk_property_change(gtk_widget_get_window(window_), atom_, atom_, 8, GDK_PROP_MODE_REPLACE,
                        &byte, 1);
    gdk_display_flush(gdk_display_get_default());
    return ++sent_;
  }
  bool Answered(unsigned mark) const { return answered_ >= mark; }
  /// Events read from the X server so far, of any kind and for any window.
  unsigned long events() const { return events_; }

 private:
  Marks() : window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)) {
    atom_ = gdk_atom_intern_static_string("GLIDEPATH_TEST_MARK");
    gtk_widget_add_events(window_, GDK_PROPERTY_CHANGE_MASK);
    gtk_widget_realize(window_);
    g_signal_connect(window_, "property-notify-event", G_CALLBACK(&Marks::OnProperty), this);
    gdk_window_add_filter(nullptr, &Marks::Count, this);
  }

  static gboolean OnProperty(GtkWidget*, GdkEventProperty* event, gpointer data) {
    auto* self = static_cast<Marks*>(data);
    if (event->atom == self->atom_) ++self->answered_;
    return FALSE;
  }
  static GdkFilterReturn Count(GdkXEvent*, GdkEvent*, gpointer data) {
    ++static_cast<Marks*>(data)->events_;
    return GDK_FILTER_CONTINUE;
  }

  GtkWidget* window_;
  GdkAtom atom_;
  unsigned sent_ = 0;
  unsigned answered_ = 0;
  unsigned long events_ = 0;
};

// Runs what is queued and idle time until neither asks for more.
void DrainQueued() {
  for (int round = 0; round < 20; ++round) {
    wxTheApp->ProcessPendingEvents();
    if (!wxTheApp->ProcessIdle() && !wxTheApp->HasPendingEvents()) return;
  }
}

// The toolkit lays out and paints a window on its frame clock, not when
// asked to: a new, moved or resized window is on the screen only after the
// next frame of its clock. One frame awaited on one clock.
class Frame {
 public:
  explicit Frame(GdkWindow* window)
      : window_(GDK_WINDOW(g_object_ref(window))),
        clock_(GDK_FRAME_CLOCK(g_object_ref(gdk_window_get_frame_clock(window)))),
        painted_(Painted(clock_)),
        target_(*painted_ + 1) {
    gdk_frame_clock_request_phase(clock_, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
  }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  ~Frame() {
    g_object_unref(clock_);
    g_object_unref(window_);
  }

  // A window gone or hidden meanwhile has nothing left to paint.
  bool Done() const {
    return *painted_ >= target_ || gdk_window_is_destroyed(window_) ||
           !gdk_window_is_viewable(window_);
  }

 private:
  // The count of frames painted, kept with the clock.
  static unsigned long* Painted(GdkFrameClock* clock) {
    static const char kKey[] = "glidepath-test-painted";
    auto* painted = static_cast<unsigned long*>(g_object_get_data(G_OBJECT(clock), kKey));
    if (painted != nullptr) return painted;
    painted = new unsigned long(0);
    g_object_set_data_full(G_OBJECT(clock), kKey, painted,
                           [](gpointer data) { delete static_cast<unsigned long*>(data); });
    g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                       ++*static_cast<unsigned long*>(data);
                     }),
                     painted);
    return painted;
  }

  GdkWindow* window_;
  GdkFrameClock* clock_;
  unsigned long* painted_;
  unsigned long target_;
};

// Asks every shown window for its next frame.
std::vector<std::unique_ptr<Frame>> RequestFrames() {
  std::vector<std::unique_ptr<Frame>> frames;
  for (wxWindow* window : wxTopLevelWindows) {
    if (!window->IsShownOnScreen() || window->IsBeingDeleted()) continue;
    GdkWindow* gdk_window = gtk_widget_get_window(window->GetHandle());
    if (gdk_window == nullptr || !gdk_window_is_viewable(gdk_window)) continue;
    frames.push_back(std::make_unique<Frame>(gdk_window));
  }
  return frames;
}

}  // namespace

testing::AssertionResult WaitUntil(const std::function<bool()>& condition, const std::string& what,
                                   int deadline_ms) {
  LentLoop loop;
  wxStopWatch watch;
  while (!condition()) {
    if (watch.Time() > deadline_ms) {
      return testing::AssertionFailure()
             << "waited " << deadline_ms / 1000.0 << " s in vain for " << what;
    }
    loop.HandleOrBlock();
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult PumpUntilIdle() {
  Marks& marks = Marks::Get();
  wxStopWatch watch;
  for (;;) {
    DrainQueued();
    const std::vector<std::unique_ptr<Frame>> frames = RequestFrames();
    const unsigned long before = marks.events();
    const unsigned mark = marks.Send();
    testing::AssertionResult answered = WaitUntil(
        [&marks, mark, &frames] {
          return marks.Answered(mark) &&
                 std::all_of(frames.begin(), frames.end(),
                             [](const std::unique_ptr<Frame>& frame) { return frame->Done(); });
        },
        "the X server to answer and the windows to be painted");
    if (!answered) return answered;
    // At rest when the server had nothing to say but the mark, and handling
    // it and painting queued nothing: whatever came before has been handled
    // and is on the screen.
    if (marks.events() == before + 1 && !wxTheApp->HasPendingEvents()) {
      return testing::AssertionSuccess();
    }
    if (watch.Time() > kDeadlineMs) {
      return testing::AssertionFailure()
             << "the windows did not come to rest in " << kDeadlineMs / 1000 << " s";
    }
  }
}

unsigned SendMark() { return Marks::Get().Send(); }

bool Answered(unsigned mark) { return Marks::Get().Answered(mark); }

namespace {

bool HasChildProcesses() {
  const pid_t self = getpid();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (command) state ppid ...": the command may hold anything but
    // ends at the last parenthesis.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 1));
    char state = 0;
    long parent = 0;
    if (fields >> state >> parent && parent == self) return true;
  }
  return false;
}

}  // namespace

testing::AssertionResult Gone(const wxWindow* window) {
  return WaitUntil([window] { return wxTopLevelWindows.Find(window) == nullptr; },
                   "a destroyed window to go");
}

testing::AssertionResult ChildProcessesEnded() {
  return WaitUntil([] { return !HasChildProcesses(); }, "every process started to end");
}

testing::AssertionResult FinishDetection() {
  TransferApp& app = wxGetApp();
  if (app.frame_ != nullptr) app.frame_->Hide();
  // The refresh button is disabled from the start of a detection until its
  // report has been handled.
  return WaitUntil(
      [&app] { return app.refresh_button_ == nullptr || app.refresh_button_->IsEnabled(); },
      "the detection to report back", 2 * kDeadlineMs);
}

testing::AssertionResult TakeDownMainWindow() {
  testing::AssertionResult finished = FinishDetection();
  // Closing would end the process: the window is destroyed directly.
  TransferFrame* frame = wxGetApp().frame_;
  if (frame == nullptr) return finished;
  frame->Destroy();
  testing::AssertionResult gone = Gone(frame);
  return finished ? gone : finished;
}

}  // namespace glidepath_test
