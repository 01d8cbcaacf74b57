// SPDX-License-Identifier: GPL-3.0-or-later
// Thumbnails of 12-megapixel photos on one core, and how much of a photo a
// thumbnail reads. Goals: without an embedded thumbnail at least 30 a second,
// with one at least 200 a second; photos with embedded thumbnails read under
// a tenth of their bytes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/pictures/picture_load_order.h"
#include "core/pictures/thumbnail_cache.h"
#include "core/pictures/thumbnail_maker.h"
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

}  // namespace

BENCHMARK_MAIN();
