// SPDX-License-Identifier: GPL-3.0-or-later
// HEIC photos converted to JPEG and video thumbnails, the two costs a camera
// roll of today adds.
// - Conversion of 12-megapixel HEIC photos (4032 x 3024, written at start
//   through libheif): at least 3 a second with one worker whose libheif
//   decodes on one thread; the pool of two workers beside it. HeicDecode
//   is libheif's decode alone (libde265, libheif's own turn to RGB planes
//   and the file's transform), the part of a conversion that is not the
//   program's own.
// - Video thumbnails from a folder device of 10-second 1080p HEVC clips
//   (made at start with ffmpeg), one worker, no cache: at least 20 a second.
#include <benchmark/benchmark.h>
#include <libheif/heif.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/pictures/heic_to_jpeg.h"
#include "core/pictures/heif_handles.h"
#include "core/pictures/thumbnail_loader.h"
#include "core/thread/worker_pool.h"
#include "demo_photos.h"
#include "heic_fixtures.h"
#include "picture_fixtures.h"

namespace {

const std::string kFolder = std::string(GLIDEPATH_BENCH_FOLDER) + "/photo-formats";

const std::string& Heic() {
  static const std::string path = [] {
    mkdir(kFolder.c_str(), 0755);
    const std::string heic = kFolder + "/12mp.heic";
    struct stat st;
    if (stat(heic.c_str(), &st) != 0) {
      picture_test::HeicPhoto photo;
      photo.orientation = 6;
      photo.exif = picture_test::ExifTiff(6, "2024:06:01 12:00:00");
      photo.quality = 60;
      picture_test::WriteHeic(heic, picture_test::PhotoLike(4032, 3024), photo);
    }
    return heic;
  }();
  return path;
}

// Converts photos per iteration with `workers` conversions at a time.
void Convert(benchmark::State& state) {
  const int workers = static_cast<int>(state.range(0));
  const std::string& heic = Heic();
  for (auto _ : state) {
    WorkerPool pool(workers);
    std::atomic<int> failed{0};
    for (int i = 0; i < workers * 2; ++i) {
      pool.Submit([&, i](bool run) {
        if (!run) return;
        const std::string out = kFolder + "/out-" + std::to_string(i) + ".jpg";
        if (!pictures::ConvertHeicToJpeg(heic, out)) ++failed;
      });
    }
    pool.WaitIdle();
    if (failed != 0) {
      state.SkipWithError("a conversion failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * workers * 2);
}
// Time is the process's CPU time, the conversions' threads included: on a loaded machine
// the wall clock says little of what an idle core does.
BENCHMARK(Convert)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void HeicDecode(benchmark::State& state) {
  const std::string& heic = Heic();
  for (auto _ : state) {
    std::unique_ptr<heif_context, pictures::ContextFree> context(heif_context_alloc());
    heif_context_set_max_decoding_threads(context.get(), 1);
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    if (heif_context_read_from_file(context.get(), heic.c_str(), nullptr).code != heif_error_Ok ||
        heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok) {
      state.SkipWithError("the photo does not open");
      return;
    }
    const heif_error decoded =
        heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_444, nullptr);
    heif_image_release(image);
    heif_image_handle_release(handle);
    if (decoded.code != heif_error_Ok) {
      state.SkipWithError("the photo does not decode");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(HeicDecode)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

constexpr int kClips = 12;

// A folder device of 10-second 1080p HEVC clips, made once.
std::vector<std::string> Clips() {
  std::vector<std::string> names;
  const std::string first = kFolder + "/clip-0.mov";
  struct stat st;
  const bool have =
      stat(first.c_str(), &st) == 0 || demo::WriteClip(first, true, false, 10, 1920, 1080);
  if (!have) return names;
  const std::string bytes = picture_test::ReadBytes(first);
  for (int i = 0; i < kClips; ++i) {
    const std::string name = "clip-" + std::to_string(i) + ".mov";
    if (i > 0 && stat((kFolder + "/" + name).c_str(), &st) != 0) {
      picture_test::WriteBytes(kFolder + "/" + name, bytes);
    }
    names.push_back(name);
  }
  return names;
}

void VideoThumbnails(benchmark::State& state) {
  static const std::vector<std::string> clips = Clips();
  if (clips.empty()) {
    state.SkipWithError("no clips: ffmpeg with libx265 is missing");
    return;
  }
  pictures::DeviceFileAccess access;
  access.read = [](const std::string& path, uint64_t offset, uint32_t length, uint8_t* buffer,
                   uint32_t* got) {
    return pictures::LocalFileRead(kFolder + "/" + path)(offset, length, buffer, got);
  };
  // No cache: every thumbnail is made from its clip.
  pictures::ThumbnailLoader loader(access, nullptr, kFolder + "/downloads");
  uint64_t read = 0, size = 0;
  size_t next = 0;
  for (auto _ : state) {
    const std::string& name = clips[next++ % clips.size()];
    struct stat st;
    stat((kFolder + "/" + name).c_str(), &st);
    const pictures::LoadResult result =
        loader.Load(name, static_cast<uint64_t>(st.st_size), "2024-06-01 12:00", {});
    if (result.outcome != pictures::LoadOutcome::kMade) {
      state.SkipWithError("no thumbnail");
      return;
    }
    read += result.bytes_read;
    size += static_cast<uint64_t>(st.st_size);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["share_read"] = static_cast<double>(read) / static_cast<double>(size);
}
BENCHMARK(VideoThumbnails)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
