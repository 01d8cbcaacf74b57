// SPDX-License-Identifier: GPL-3.0-or-later
// The display-free list work on 50,000 songs: rows and copy with the three
// filter lists (goal, with the view: under 1 s), one filter or one search
// keystroke (under 0.1 s), Check All or Inverse Checked with the hint (under
// 0.5 s). browse_view_bench measures the same on a real view.
#include <benchmark/benchmark.h>

#include <wx/init.h>

#include <memory>

#include "bench_library.h"
#include "core/browse/media_list.h"
#include "core/browse/status_hint.h"
#include "core/category.h"

namespace {

using browse::Field;

struct PlistFree {
  void operator()(void* node) const { plist_free(node); }
};

plist_t Music() {
  static std::unique_ptr<void, PlistFree> music(browse_bench::MakeMusicCatalogue());
  return music.get();
}

const browse::MediaList& Filled() {
  static const browse::MediaList list = [] {
    browse::MediaList filled;
    filled.Fill(kCategoryMusic, Music());
    return filled;
  }();
  return list;
}

void BM_ShowMusicRowsCopyAndFilterLists(benchmark::State& state) {
  for (auto _ : state) {
    browse::MediaList list;
    list.Fill(kCategoryMusic, Music());
    for (Field field : {Field::kGenre, Field::kArtist, Field::kAlbum}) {
      benchmark::DoNotOptimize(list.FilterValues(field));
    }
  }
}
BENCHMARK(BM_ShowMusicRowsCopyAndFilterLists)->Unit(benchmark::kMillisecond);

void BM_FilterByGenre(benchmark::State& state) {
  browse::MediaList list = Filled();
  for (auto _ : state) list.ShowFiltered(Field::kGenre, "genre 17");
  state.counters["rows"] = static_cast<double>(list.size());
}
BENCHMARK(BM_FilterByGenre)->Unit(benchmark::kMillisecond);

void BM_FilterAll(benchmark::State& state) {
  browse::MediaList list = Filled();
  for (auto _ : state) list.ShowFiltered(Field::kGenre, "(All)");
}
BENCHMARK(BM_FilterAll)->Unit(benchmark::kMillisecond);

// One keystroke each: a short text matches most rows, a longer one few.
void BM_SearchKeystroke(benchmark::State& state) {
  const char* const texts[] = {"s", "silver h", "kōji", "zzz"};
  const wxString text = wxString::FromUTF8(texts[state.range(0)]);
  browse::MediaList list = Filled();
  for (auto _ : state) list.ShowSearched(text);
  state.SetLabel(texts[state.range(0)]);
  state.counters["rows"] = static_cast<double>(list.size());
}
BENCHMARK(BM_SearchKeystroke)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_CheckAllWithHint(benchmark::State& state) {
  browse::MediaList list = Filled();
  for (auto _ : state) {
    list.TickAll(true);
    benchmark::DoNotOptimize(
        browse::StatusHint(static_cast<int>(list.ticked_count()), list.ticked_size()));
  }
}
BENCHMARK(BM_CheckAllWithHint)->Unit(benchmark::kMillisecond);

void BM_InverseCheckedWithHint(benchmark::State& state) {
  browse::MediaList list = Filled();
  for (auto _ : state) {
    list.InvertTicks();
    benchmark::DoNotOptimize(
        browse::StatusHint(static_cast<int>(list.ticked_count()), list.ticked_size()));
  }
}
BENCHMARK(BM_InverseCheckedWithHint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  wxInitializer toolkit;
  Music();  // made once, before anything is timed
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
