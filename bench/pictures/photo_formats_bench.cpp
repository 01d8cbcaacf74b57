// SPDX-License-Identifier: GPL-3.0-or-later
// HEIC photos converted to JPEG and video thumbnails, the two costs a camera
// roll of today adds.
// - Conversion of 12-megapixel HEIC photos (4032 x 3024, written at start
//   through libheif): at least 3 a second with one worker whose libheif
//   decodes on one thread; the pool of two workers beside it. HeicDecode
//   is libheif's decode alone (libde265, libheif's own turn to RGB planes
//   and the file's transform), the part of a conversion that is not the
//   program's own; HevcDecode is libde265 alone on the photo's HEVC
//   stream, one thread: what bounds any conversion through libheif.
// - Video thumbnails from a folder device of 10-second 1080p HEVC clips
//   (made at start with ffmpeg), one worker, no cache: at least 20 a second.
#include <benchmark/benchmark.h>
#include <libde265/de265.h>
#include <libheif/heif.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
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

uint64_t Big(const std::string& data, size_t at, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes && at + i < data.size(); ++i) {
    value = value << 8 | static_cast<uint8_t>(data[at + i]);
  }
  return value;
}

// The boxes directly inside [begin, end), by type.
std::vector<std::pair<std::string, std::pair<size_t, size_t>>> Boxes(const std::string& data,
                                                                     size_t begin, size_t end) {
  std::vector<std::pair<std::string, std::pair<size_t, size_t>>> boxes;
  while (begin + 8 <= end) {
    uint64_t size = Big(data, begin, 4);
    size_t header = 8;
    if (size == 1) size = Big(data, begin + 8, 8), header = 16;
    if (size < header || begin + size > end) break;
    boxes.push_back({data.substr(begin + 4, 4), {begin + header, begin + size}});
    begin += size;
  }
  return boxes;
}

std::pair<size_t, size_t> Find(const std::string& data, size_t begin, size_t end,
                               const std::string& type) {
  for (const auto& box : Boxes(data, begin, end)) {
    if (box.first == type) return box.second;
  }
  return {0, 0};
}

// The photo's HEVC stream in Annex B form, for libde265: the parameter sets
// of its hvcC box, then its item's NAL units (a file of one coded item, as
// the bench writes it).
std::string HevcStream(const std::string& heic) {
  auto [meta, meta_end] = Find(heic, 0, heic.size(), "meta");
  if (meta_end == 0) return {};
  meta += 4;  // a full box
  auto [iloc, iloc_end] = Find(heic, meta, meta_end, "iloc");
  auto [iprp, iprp_end] = Find(heic, meta, meta_end, "iprp");
  auto [ipco, ipco_end] = Find(heic, iprp, iprp_end, "ipco");
  auto [hvcc, hvcc_end] = Find(heic, ipco, ipco_end, "hvcC");
  if (iloc_end == 0 || hvcc_end == 0 || hvcc + 23 > hvcc_end) return {};
  const std::string start_code("\0\0\0\1", 4);
  std::string stream;
  size_t at = hvcc + 23;
  for (uint64_t array = 0, arrays = Big(heic, hvcc + 22, 1); array < arrays; ++array) {
    const uint64_t units = Big(heic, at + 1, 2);
    at += 3;
    for (uint64_t unit = 0; unit < units; ++unit) {
      const uint64_t length = Big(heic, at, 2);
      stream += start_code + heic.substr(at + 2, length);
      at += 2 + length;
    }
  }
  const int length_size = static_cast<int>(Big(heic, hvcc + 21, 1) & 3) + 1;
  // The first item's first extent (version 0 or 1 of iloc).
  const uint64_t version = Big(heic, iloc, 1);
  const uint64_t sizes = Big(heic, iloc + 4, 2);
  const int offset_size = static_cast<int>(sizes >> 12), extent_size = (sizes >> 8) & 15;
  const int base_size = (sizes >> 4) & 15, index_size = version >= 1 ? sizes & 15 : 0;
  if (index_size != 0) return {};
  // Item count, item, its method (version 1), data reference.
  at = iloc + 8 + 2 + (version >= 1 ? 2 : 0) + 2;
  const size_t base = Big(heic, at, base_size);
  at += base_size + 2;  // and the extent count
  const size_t offset = base + Big(heic, at, offset_size);
  const size_t size = Big(heic, at + offset_size, extent_size);
  if (offset + size > heic.size()) return {};
  for (size_t nal = offset; nal + length_size <= offset + size;) {
    const uint64_t length = Big(heic, nal, length_size);
    stream += start_code + heic.substr(nal + length_size, length);
    nal += length_size + length;
  }
  return stream;
}

void HevcDecode(benchmark::State& state) {
  const std::string stream = HevcStream(picture_test::ReadBytes(Heic()));
  if (stream.empty()) {
    state.SkipWithError("no HEVC stream found in the photo");
    return;
  }
  for (auto _ : state) {
    de265_decoder_context* decoder = de265_new_decoder();
    de265_push_data(decoder, stream.data(), static_cast<int>(stream.size()), 0, nullptr);
    de265_flush_data(decoder);
    int more = 1, pictures = 0;
    while (more != 0) {
      const de265_error error = de265_decode(decoder, &more);
      if (error != DE265_OK && error != DE265_ERROR_WAITING_FOR_INPUT_DATA) break;
      while (de265_get_next_picture(decoder) != nullptr) ++pictures;
    }
    de265_free_decoder(decoder);
    if (pictures != 1) {
      state.SkipWithError("the stream does not decode");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(HevcDecode)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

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
