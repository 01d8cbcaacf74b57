// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/pictures/video_thumbnail.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>
#include <memory>

namespace pictures {
namespace {

// FFmpeg reads through a buffer of this size: the index box is read in
// pieces, and the frame's bytes with few requests.
constexpr int kReadBuffer = 64 * 1024;
// A key frame is looked for among this many packets of the video.
constexpr int kMaxPackets = 64;
// Frames wider or higher than this are refused before a decoder is opened for them.
constexpr int kMaxSide = 16384;

// FFmpeg reads as from a stream, while FileReader takes an offset with each call; `position` is
// what joins the two. ReadPacket advances it and Seek sets it.
struct Reader {
  FileReader* file;
  uint64_t position = 0;
};

// FFmpeg's read callback: gives up to `size` bytes, fewer near the end of the file. The end has
// its own code, because a return of 0 does not mean end of file to FFmpeg.
int ReadPacket(void* opaque, uint8_t* buffer, int size) {
  auto* reader = static_cast<Reader*>(opaque);
  FileReader& file = *reader->file;
  if (file.stopped()) return AVERROR_EXIT;
  if (reader->position >= file.size()) return AVERROR_EOF;
  const uint64_t length =
      std::min<uint64_t>(static_cast<uint64_t>(size), file.size() - reader->position);
  if (!file.Read(reader->position, length, buffer)) {
    // Read can also fail because the stop came during it, so the check is repeated to tell a stop
    // from a broken read.
    return file.stopped() ? AVERROR_EXIT : AVERROR(EIO);
  }
  reader->position += length;
  return static_cast<int>(length);
}

// FFmpeg's seek callback, which moves only `position` and reads nothing. A target past the end is
// accepted, and the next ReadPacket then reports the end of the file.
int64_t Seek(void* opaque, int64_t offset, int whence) {
  auto* reader = static_cast<Reader*>(opaque);
  const int64_t size = static_cast<int64_t>(reader->file->size());
  int64_t target;
  // FFmpeg may add AVSEEK_FORCE to any mode; it is masked out so that the cases still match.
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      // A question about the size only: the position must not move.
      return size;
    case SEEK_SET:
      target = offset;
      break;
    case SEEK_CUR:
      target = static_cast<int64_t>(reader->position) + offset;
      break;
    case SEEK_END:
      target = size + offset;
      break;
    default:
      return AVERROR(EINVAL);
  }
  if (target < 0) return AVERROR(EINVAL);
  reader->position = static_cast<uint64_t>(target);
  return target;
}

struct IoFree {
  void operator()(AVIOContext* io) const {
    // avio_context_free does not release the buffer. It is freed through the context and not
    // through the first pointer, since FFmpeg may have replaced it by another.
    if (io != nullptr) av_freep(&io->buffer);
    avio_context_free(&io);
  }
};
struct FormatFree {
  // With custom I/O this leaves the AVIOContext alone, which IoFree releases.
  void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct CodecFree {
  void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScaleFree {
  void operator()(SwsContext* scale) const { sws_freeContext(scale); }
};

// The EXIF orientation that shows the picture as the video's display
// matrix turns it.
int OrientationOf(const AVStream* stream) {
  size_t size = 0;
  const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  // A display matrix has nine 32-bit numbers; a shorter block is not read, and the picture counts
  // as upright.
  if (matrix == nullptr || size < 9 * sizeof(int32_t)) return 1;
  // FFmpeg gives the angle counterclockwise and EXIF turns clockwise, hence the minus. A result of
  // -90 becomes 90, one quarter turn, orientation 6.
  const double angle = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
  if (std::isnan(angle)) return 1;
  const long turns = std::lround(angle / 90.0);
  // Brings negative turns into 0 to 3, as % keeps the sign in C++: -1 becomes 3, orientation 8.
  switch (((turns % 4) + 4) % 4) {
    case 1:
      return 6;
    case 2:
      return 3;
    case 3:
      return 8;
    default:
      return 1;
  }
}

// The frame shrunk to the thumbnail's size, proportions kept, sample aspect
// taken into account.
bool Shrink(const AVFrame* frame, const AVRational& aspect, bool turned, int side,
            RgbImage* image) {
  // The width as shown, for pixels that are not square: 1440 with an aspect of 4:3 becomes 1920.
  // An unset aspect leaves it as it is.
  double width = frame->width;
  if (aspect.num > 0 && aspect.den > 0) width = width * aspect.num / aspect.den;
  // Fitted as it will be shown, turned or not.
  const Size shown = turned ? FitSize(frame->height, static_cast<int>(width + 0.5), side)
                            : FitSize(static_cast<int>(width + 0.5), frame->height, side);
  // Back to the frame's own axes, because the scaling comes before the turn. A turned frame shown
  // upright takes its width from the shown height.
  const int target_width = turned ? shown.height : shown.width;
  const int target_height = turned ? shown.width : shown.height;
  std::unique_ptr<SwsContext, ScaleFree> scale(sws_getContext(
      frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), target_width,
      target_height, AV_PIX_FMT_RGB24, SWS_AREA, nullptr, nullptr, nullptr));
  if (!scale) return false;
  RgbImage out(target_width, target_height);
  uint8_t* planes[4] = {out.pixels.data(), nullptr, nullptr, nullptr};
  // Rows of three bytes a pixel without padding: 300 bytes for a width of 100.
  int strides[4] = {target_width * 3, 0, 0, 0};
  if (sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) <=
      0) {
    return false;
  }
  *image = std::move(out);
  return true;
}

}  // namespace

// Opens the file through the callbacks above, decodes one key frame, shrinks it and turns it
// upright. The duration is set before the decoding, so it can be known even where no picture is
// made.
MakeOutcome MakeVideoThumbnail(FileReader& file, RgbImage* thumbnail, uint64_t* duration_ms,
                               int side) {
  if (duration_ms != nullptr) *duration_ms = 0;
  // Must outlive `io`, which keeps its address, and `io` must outlive `input`, which reads through
  // it. The order of declaration ensures both, as destruction runs backwards.
  Reader reader{&file};
  auto* buffer = static_cast<uint8_t*>(av_malloc(kReadBuffer));
  if (buffer == nullptr) return MakeOutcome::kFailed;
  std::unique_ptr<AVIOContext, IoFree> io(
      avio_alloc_context(buffer, kReadBuffer, 0, &reader, ReadPacket, nullptr, Seek));
  if (!io) {
    // Without a context nothing has taken the buffer over, so it is freed here.
    av_free(buffer);
    return MakeOutcome::kFailed;
  }
  // Allocated by hand, so that the custom I/O is in place before the file is opened.
  AVFormatContext* opened = avformat_alloc_context();
  if (opened == nullptr) return MakeOutcome::kFailed;
  opened->pb = io.get();
  opened->flags |= AVFMT_FLAG_CUSTOM_IO;
  // The files of a phone's camera are all of the QuickTime family: no
  // probing, and the demuxer goes from box to box by seeking.
  const AVInputFormat* format = av_find_input_format("mov");
  // On failure FFmpeg frees the context itself, so it passes to a unique_ptr only after success.
  if (avformat_open_input(&opened, nullptr, format, nullptr) < 0) {
    return file.stopped() ? MakeOutcome::kStopped : MakeOutcome::kFailed;
  }
  std::unique_ptr<AVFormatContext, FormatFree> input(opened);
  const AVCodec* decoder = nullptr;
  const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (index < 0 || decoder == nullptr) return MakeOutcome::kFailed;
  AVStream* stream = input->streams[index];
  if (duration_ms != nullptr) {
    // FFmpeg counts the file's duration in microseconds, so 12,345,678 gives 12345 ms. The
    // stream's own duration, in its own time base, stands in when the file has none.
    if (input->duration > 0) {
      *duration_ms = static_cast<uint64_t>(input->duration / (AV_TIME_BASE / 1000));
    } else if (stream->duration > 0) {
      *duration_ms = static_cast<uint64_t>(
          av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000}));
    }
  }
  const AVCodecParameters* parameters = stream->codecpar;
  if (parameters->width <= 0 || parameters->height <= 0 || parameters->width > kMaxSide ||
      parameters->height > kMaxSide) {
    return MakeOutcome::kFailed;
  }
  // Only this stream's packets are read, never the sound's.
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    if (static_cast<int>(i) != index) input->streams[i]->discard = AVDISCARD_ALL;
  }
  std::unique_ptr<AVCodecContext, CodecFree> codec(avcodec_alloc_context3(decoder));
  // Passes on what the container says of the stream, such as its size and the codec's setup data,
  // which the decoder may need before the first packet.
  if (!codec || avcodec_parameters_to_context(codec.get(), parameters) < 0) {
    return MakeOutcome::kFailed;
  }
  codec->thread_count = 1;
  // A thumbnail needs no deblocking.
  codec->skip_loop_filter = AVDISCARD_ALL;
  if (avcodec_open2(codec.get(), decoder, nullptr) < 0) return MakeOutcome::kFailed;

  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  if (!packet || !frame) return MakeOutcome::kFailed;
  bool sent = false;
  // Every packet read counts towards the limit, whether or not it is a key frame, which bounds the
  // work on a file without one.
  for (int read = 0; read < kMaxPackets && !sent; ++read) {
    if (av_read_frame(input.get(), packet.get()) < 0) break;
    // The first key frame alone decodes to a picture; the decoder is then
    // drained so that it gives that picture without waiting for more.
    if (packet->stream_index == index && (packet->flags & AV_PKT_FLAG_KEY) != 0) {
      // A key frame that the decoder refuses leaves `sent` false, and the search goes on to the
      // next.
      sent = avcodec_send_packet(codec.get(), packet.get()) >= 0;
    }
    // Each successful read hands over a reference to the packet's data, which is released before
    // the packet is used again.
    av_packet_unref(packet.get());
  }
  // A stop ends the loop as a read error does, so it is told apart here before a missing key frame
  // counts as failure.
  if (file.stopped()) return MakeOutcome::kStopped;
  if (!sent) return MakeOutcome::kFailed;
  avcodec_send_packet(codec.get(), nullptr);
  if (avcodec_receive_frame(codec.get(), frame.get()) < 0) return MakeOutcome::kFailed;

  const int orientation = OrientationOf(stream);
  // Orientations 6 and 8 are the quarter turns, which swap width and height; 3 is a half turn and
  // keeps them.
  const bool turned = orientation == 6 || orientation == 8;
  RgbImage small;
  if (!Shrink(frame.get(), frame->sample_aspect_ratio, turned, side, &small)) {
    return MakeOutcome::kFailed;
  }
  *thumbnail = Fitted(Oriented(small, orientation), side);
  return MakeOutcome::kMade;
}

}  // namespace pictures
