// SPDX-License-Identifier: GPL-3.0-or-later
// Browsing 50,000 songs on real controls (run under Xvfb): the public list
// over its model with the three filter lists above it, as the content view
// lays them out. Each step is timed from the call until the event loop has
// nothing left to do (layout and paint included). Goals: Music shown under
// 1 s, a filter or a search keystroke under 0.1 s, Check All or Inverse
// Checked with the hint under 0.5 s, no single step of the window thread
// longer than 0.2 s.
#include <time.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/fs_arc.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "bench_library.h"
#include "core/category.h"
#include "window/image_util.h"
#include "window/media_list_model.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double CpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Timing {
  double busy_ms = 0;     // the step and everything it left for the loop
  double longest_ms = 0;  // the longest the window thread was held at once
  double cpu_ms = 0;      // processor time of the window thread: the same work
                          // without the waits of a machine shared with others
};

// Runs `step`, then the loop until it has stayed quiet for three polls.
Timing Measure(wxEventLoopBase& loop, const std::function<void()>& step) {
  Timing timing;
  const double cpu_start = CpuMs();
  auto start = Clock::now();
  step();
  timing.longest_ms = timing.busy_ms = Ms(Clock::now() - start);
  for (int quiet = 0; quiet < 3;) {
    bool worked = false;
    while (loop.Pending()) {
      start = Clock::now();
      loop.Dispatch();
      const double ms = Ms(Clock::now() - start);
      timing.busy_ms += ms;
      timing.longest_ms = std::max(timing.longest_ms, ms);
      worked = true;
    }
    start = Clock::now();
    worked = wxTheApp->ProcessIdle() || worked;
    const double ms = Ms(Clock::now() - start);
    timing.busy_ms += ms;
    timing.longest_ms = std::max(timing.longest_ms, ms);
    quiet = worked ? 0 : quiet + 1;
    wxMilliSleep(20);  // room for the frame clock to ask for a paint
  }
  timing.cpu_ms = CpuMs() - cpu_start;
  return timing;
}

void Report(const char* step, const Timing& timing, double goal_ms) {
  std::printf("%-34s %9.1f %9.1f %9.1f   %6.0f  %s\n", step, timing.busy_ms, timing.longest_ms,
              timing.cpu_ms, goal_ms,
              timing.busy_ms <= goal_ms && timing.longest_ms <= 200 ? "ok" : "MISSED");
}

struct PlistFree {
  void operator()(void* node) const { plist_free(node); }
};

}  // namespace

int main(int argc, char** argv) {
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) return 2;
  wxInitAllImageHandlers();
  wxFileSystem::AddHandler(new wxArchiveFSHandler);
  ImageUtil::SetArchivePathOverride(GLIDEPATH_STAGE_DIR "/Themes/default.zip");
  {
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);

    const size_t resident_start = browse_bench::ResidentBytes();
    std::unique_ptr<void, PlistFree> music(browse_bench::MakeMusicCatalogue());
    const size_t resident_catalogue = browse_bench::ResidentBytes();

    auto* frame = new wxFrame(nullptr, wxID_ANY, "browse", wxPoint(0, 0), wxSize(1100, 760));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* filters = new wxBoxSizer(wxHORIZONTAL);
    FilterListModel* filter_models[3];
    for (FilterListModel*& model : filter_models) {
      auto* view = new wxDataViewCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(-1, 240),
                                      wxDV_SINGLE | wxDV_ROW_LINES);
      FilterListModel::AppendColumn(view);
      model = new FilterListModel;
      view->AssociateModel(model);
      model->DecRef();
      filters->Add(view, 1, wxEXPAND);
    }
    auto* list = new wxDataViewCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxDV_MULTIPLE | wxDV_ROW_LINES);
    MediaListModel::AppendColumns(list, MediaListLayout::kPublic);
    auto* model = new MediaListModel(MediaListLayout::kPublic);
    list->AssociateModel(model);
    model->DecRef();
    sizer->Add(filters, 0, wxEXPAND);
    sizer->Add(list, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    Measure(loop, [] {});

    const browse::Field kFilterFields[] = {browse::Field::kGenre, browse::Field::kArtist,
                                           browse::Field::kAlbum};
    wxString hint;
    size_t resident_shown = 0;
    const auto show_music = [&] {
      model->Fill(kCategoryMusic, music.get());
      for (int i = 0; i < 3; ++i) {
        filter_models[i]->SetValues(model->list().FilterValues(kFilterFields[i]));
      }
    };
    const auto filter = [&](int list, size_t row) {
      return [&, list, row] {
        model->ShowFiltered(kFilterFields[list], filter_models[list]->values()[row]);
      };
    };
    const auto search = [&](const char* text) { return [&, text] { model->ShowSearched(text); }; };
    struct Step {
      std::string name;
      double goal_ms;
      std::function<void()> run;
      std::function<void()> then;
    };
    const Step steps[] = {
        {"Music shown (rows, copy, filters)", 1000, show_music,
         [&] {
           resident_shown = browse_bench::ResidentBytes();
           std::printf("  filter lists: %zu genres, %zu artists, %zu albums\n",
                       filter_models[0]->values().size() - 1, filter_models[1]->values().size() - 1,
                       filter_models[2]->values().size() - 1);
         }},
        {"Filter: one genre", 100, filter(0, 18), nullptr},
        {"Filter: one album", 100, filter(2, 100), nullptr},
        {"Filter: (All)", 100, filter(0, 0), nullptr},
        {"Search keystroke \"s\"", 100, search("s"), nullptr},
        {"Search keystroke \"si\"", 100, search("si"), nullptr},
        {"Search keystroke \"sil\"", 100, search("sil"), nullptr},
        {"Search keystroke \"silv\"", 100, search("silv"), nullptr},
        {"Search keystroke \"silve\"", 100, search("silve"), nullptr},
        {"Search keystroke \"silver\"", 100, search("silver"), nullptr},
        {"Search emptied", 100, search(""), nullptr},
        {"Check All with the hint", 500,
         [&] {
           MediaListModel::CheckAll(list, true);
           hint = model->StatusHint();
         },
         [&] { std::printf("  %s\n", static_cast<const char*>(hint.utf8_str())); }},
        {"Inverse Checked with the hint", 500,
         [&] {
           model->SetChecked(0, false);
           MediaListModel::InverseChecked(list);
           hint = model->StatusHint();
         },
         [&] { std::printf("  %s\n", static_cast<const char*>(hint.utf8_str())); }},
        // GTK animates the scrolling over several frames: what counts here is
        // that no single step holds the thread.
        {"Scroll to the last row (animated)", 1000,
         [&] { list->EnsureVisible(model->GetItem(model->GetCount() - 1)); }, nullptr},
    };
    std::printf("%zu songs, times in ms  %12s %9s %9s %8s\n", browse_bench::Songs(), "busy",
                "longest", "cpu", "goal");
    for (const Step& step : steps) {
      Report(step.name.c_str(), Measure(loop, step.run), step.goal_ms);
      if (step.then) step.then();
    }

    std::printf("resident: %.0f MB at start, +%.0f MB catalogue, +%.0f MB Music shown\n",
                resident_start / 1048576.0, (resident_catalogue - resident_start) / 1048576.0,
                (resident_shown - resident_catalogue) / 1048576.0);
    frame->Destroy();
    Measure(loop, [] {});
  }
  wxEntryCleanup();
  return 0;
}
