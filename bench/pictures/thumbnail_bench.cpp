// SPDX-License-Identifier: GPL-3.0-or-later
// Thumbnails of 12-megapixel photos on one core, and how much of a photo a
// thumbnail reads. Goals: without an embedded thumbnail at least 30 a second,
// with one at least 200 a second; photos with embedded thumbnails read under
// a tenth of their bytes. Then a whole view's thumbnails through the
// loaders, one against one a core: at least 1.8 times faster on two cores.
#include <benchmark/benchmark.h>
#include <plist/plist.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "core/category.h"
#include "core/events.h"
#include "core/pictures/picture_load_order.h"
#include "core/pictures/picture_loader_thread.h"
#include "core/pictures/thumbnail_cache.h"
#include "core/pictures/thumbnail_maker.h"
#include "core/thread/worker_pool.h"
#include "picture_fixtures.h"

namespace {

using picture_test::ReadLog;
using pictures::PictureKind;

// 4032 x 3024 at quality 92: about 3.3 MB, as a phone's photo.
const std::string& Photo() {
  static const std::string photo = picture_test::Jpeg(picture_test::PhotoLike(4032, 3024), 92);
  return photo;
}

const std::string& PhotoWithThumbnail() {
  static const std::string photo = picture_test::WithExif(
      Photo(), picture_test::Exif{6, picture_test::Jpeg(picture_test::PhotoLike(160, 120), 90)});
  return photo;
}

// Makes one thumbnail per iteration from bytes in memory; reports the share
// of the file read.
void MakeThumbnails(benchmark::State& state, PictureKind kind,
                    std::shared_ptr<const std::string> bytes) {
  auto log = std::make_shared<ReadLog>();
  for (auto _ : state) {
    pictures::FileReader file(picture_test::MemoryRead(bytes, log), bytes->size());
    pictures::RgbImage thumbnail;
    if (pictures::MakeThumbnail(kind, file, &thumbnail) != pictures::MakeOutcome::kMade) {
      state.SkipWithError("no thumbnail");
      return;
    }
    benchmark::DoNotOptimize(thumbnail.pixels.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["file_MB"] = static_cast<double>(bytes->size()) / 1e6;
  const double read = static_cast<double>(log->bytes) / static_cast<double>(state.iterations());
  state.counters["kB_read"] = read / 1e3;
  state.counters["share_read"] = read / static_cast<double>(bytes->size());
}

void BM_JpegWithoutThumbnail(benchmark::State& state) {
  MakeThumbnails(state, PictureKind::kJpeg, std::make_shared<const std::string>(Photo()));
}
BENCHMARK(BM_JpegWithoutThumbnail)->Unit(benchmark::kMillisecond);

// For comparison: libjpeg-turbo's own decode at one eighth, then fitted.
void BM_LibjpegEighthForComparison(benchmark::State& state) {
  for (auto _ : state) {
    const pictures::RgbImage thumbnail = pictures::Fitted(picture_test::LibjpegEighth(Photo()));
    benchmark::DoNotOptimize(thumbnail.pixels.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LibjpegEighthForComparison)->Unit(benchmark::kMillisecond);

void BM_JpegWithThumbnail(benchmark::State& state) {
  MakeThumbnails(state, PictureKind::kJpeg,
                 std::make_shared<const std::string>(PhotoWithThumbnail()));
}
BENCHMARK(BM_JpegWithThumbnail)->Unit(benchmark::kMillisecond);

// A HEIC with a thumbnail item, written by heif-enc for the tests.
void BM_HeicWithThumbnailItem(benchmark::State& state) {
  auto bytes = std::make_shared<const std::string>(
      picture_test::ReadBytes(std::string(GLIDEPATH_PICTURE_FIXTURES) + "/thumbnailed.heic"));
  MakeThumbnails(state, PictureKind::kHeif, bytes);
}
// libheif decodes on threads of its own: their time counts too.
BENCHMARK(BM_HeicWithThumbnailItem)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A later start: thumbnails from the disk cache.
void BM_ThumbnailFromCache(benchmark::State& state) {
  const std::string folder = std::string(GLIDEPATH_BENCH_FOLDER) + "/thumbnails";
  pictures::ThumbnailCache cache(folder);
  const pictures::PictureKey key{"DCIM/100APPLE/IMG_0001.JPG", Photo().size(), "2024-05-01"};
  cache.Store(key, pictures::Fitted(picture_test::PhotoLike(400, 300)));
  for (auto _ : state) {
    pictures::RgbImage thumbnail;
    if (!cache.Load(key, &thumbnail)) {
      state.SkipWithError("not cached");
      return;
    }
    benchmark::DoNotOptimize(thumbnail.pixels.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThumbnailFromCache)->Unit(benchmark::kMicrosecond);

// Every choice of a full load of 40,000 pictures, scrolling now and then.
void BM_ChoosingEveryPicture(benchmark::State& state) {
  const size_t count = 40000;
  for (auto _ : state) {
    pictures::PictureLoadOrder order(count);
    long visible = 0;
    for (size_t i = 0; i < count; ++i) {
      if (i % 500 == 0) visible = static_cast<long>((i * 7919) % count);
      order.MarkTried(static_cast<size_t>(order.Next(visible)), true);
    }
    benchmark::DoNotOptimize(order.AllTried());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ChoosingEveryPicture)->Unit(benchmark::kMillisecond);

// The window's side of the loaders, as the navigation pane plays it, on the
// bench's own thread: it sleeps until a loader asks, as the window does.
class LoaderView : public wxEvtHandler {
 public:
  explicit LoaderView(std::shared_ptr<Handshake> handshake)
      : attachment_(std::move(handshake), this) {
    Bind(wxEVT_THREAD, &LoaderView::Handle, this);
  }

  void QueueEvent(wxEvent* event) override {
    wxEvtHandler::QueueEvent(event);
    std::lock_guard<std::mutex> lock(mutex_);
    ++queued_;
    changed_.notify_one();
  }

  /// Answers the loaders until every one of `workers` has ended.
  void Serve(const WorkerGroup& workers) {
    for (;;) {
      int pending = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::milliseconds(5), [this] { return queued_ > 0; });
        pending = queued_;
        queued_ = 0;
      }
      // One event a call; a call without one is a fault of the toolkit's.
      for (int i = 0; i < pending; ++i) ProcessPendingEvents();
      if (pending == 0 && workers.running() == 0) break;
    }
  }

  pictures::PictureItems items;
  size_t shown = 0;

 private:
  void Handle(wxThreadEvent& event) {
    HandshakeReply reply(event);
    auto* info = reply.record<LoadPictureInfo>();
    if (!reply || info == nullptr) return;
    if (event.GetId() == kThreadEventGetLoadPhotoPictureInfo) {
      items.AnswerRequest(*info, 0);
    } else if (items.TakeResult(*info) && info->loaded) {
      ++shown;
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  int queued_ = 0;
  HandshakeAttachment attachment_;
};

// A Photos catalogue of `count` pictures.
plist_t PhotoCatalogue(size_t count, uint64_t size) {
  plist_t items = plist_new_array();
  for (size_t i = 0; i < count; ++i) {
    plist_t item = plist_new_dict();
    const std::string path =
        "DCIM/1" + std::to_string(i / 1000) + "APPLE/IMG_" + std::to_string(i) + ".JPG";
    plist_dict_set_item(item, "path", plist_new_string(path.c_str()));
    plist_dict_set_item(item, "size", plist_new_uint(size));
    plist_dict_set_item(item, "time", plist_new_string("2024-05-01 10:00"));
    plist_array_append_item(items, item);
  }
  plist_t root = plist_new_dict();
  plist_dict_set_item(root, "number", plist_new_uint(count));
  plist_dict_set_item(root, "item", items);
  return root;
}

// Every thumbnail of a view through the loaders the pane starts, each
// picture read by ranged reads (from memory) under one device lock, without
// a disk cache: the first visit of a device. Arguments: loaders (0 means
// one a core, as the program starts), and 1 for photos with an embedded
// thumbnail. Reported: thumbnails a second and the time 40,000 would take.
void BM_AllThumbnailsOfAView(benchmark::State& state) {
  const int loaders = state.range(0) > 0 ? static_cast<int>(state.range(0)) : DefaultWorkerCount();
  const bool embedded = state.range(1) != 0;
  const std::string& photo = embedded ? PhotoWithThumbnail() : Photo();
  // Enough pictures that the time of one is small beside the whole.
  const size_t count = embedded ? 2000 : 200;
  plist_t catalogue = PhotoCatalogue(count, photo.size());
  pictures::DeviceFileAccess access;
  access.read = [&photo](const std::string&, uint64_t offset, uint32_t length, uint8_t* buffer,
                         uint32_t* got) {
    if (offset > photo.size()) return false;
    *got = static_cast<uint32_t>(std::min<uint64_t>(length, photo.size() - offset));
    std::memcpy(buffer, photo.data() + offset, *got);
    return true;
  };
  wxMutex device_lock;
  int32_t generation = 0;
  wxMutex generation_lock;
  const pictures::ThumbnailLoader loader(access, nullptr,
                                         std::string(GLIDEPATH_BENCH_FOLDER) + "/downloads");
  for (auto _ : state) {
    auto handshake = std::make_shared<Handshake>();
    LoaderView view(handshake);
    view.items.Fill(kCategoryPhotos, catalogue);
    WorkerGroup workers("bench loaders");
    for (int i = 0; i < loaders; ++i) {
      DoLoadPicture::Setup setup;
      setup.token = handshake->Token();
      setup.generation = PictureGeneration{&generation, &generation_lock};
      setup.device_lock = &device_lock;
      setup.loader = std::make_unique<pictures::ThumbnailLoader>(loader);
      auto worker = std::make_shared<DoLoadPhotoPicture>(std::move(setup));
      workers.Start([worker](const StopToken& stop) { worker->Entry(stop); });
    }
    view.Serve(workers);
    if (view.shown != count) {
      state.SkipWithError("not every thumbnail was made");
      break;
    }
  }
  plist_free(catalogue);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
  state.counters["loaders"] = loaders;
  state.counters["s_per_40000"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(count) / 40000.0,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Wall time, the goal's; CPU of the whole process, which should not grow with
// the loaders (no time lost to waiting on each other).
BENCHMARK(BM_AllThumbnailsOfAView)
    ->ArgNames({"loaders", "embedded"})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  // The loaders' handshake posts toolkit events.
  wxInitializer toolkit;
  if (!toolkit.IsOk()) return 2;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
