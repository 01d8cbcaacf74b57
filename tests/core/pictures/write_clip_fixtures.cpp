// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the video fixtures with ffmpeg; a missing encoder is said and the
// clips it would make are left out (their tests skip):
//   write_clip_fixtures FOLDER
// hevc-index-at-end.mov   2 s, 320 x 180, HEVC, index after the pictures
// h264-index-at-start.mp4 2 s, 320 x 180, H.264, index first
// hevc-portrait.mov       1 s, 320 x 180 shown turned a quarter
// large-index-at-end.mov  the first with 310 MB of free space (a hole) before
//                         its index
// cut.mov, not-a-clip.mov broken files
#include <cstdio>
#include <string>

#include "demo_photos.h"
#include "picture_fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const std::string hevc = folder + "/hevc-index-at-end.mov";
  if (demo::WriteClip(hevc, true, false, 2, 320, 180)) {
    const std::string whole = picture_test::ReadBytes(hevc);
    picture_test::WriteBytes(folder + "/cut.mov", whole.substr(0, whole.size() / 2));
    if (!picture_test::PadBeforeIndex(hevc, folder + "/large-index-at-end.mov", 310ull << 20)) {
      std::fprintf(stderr, "write_clip_fixtures: the large clip could not be written\n");
    }
  } else {
    std::fprintf(stderr, "write_clip_fixtures: no HEVC clips (ffmpeg with libx265 missing)\n");
  }
  if (!demo::WriteClip(folder + "/hevc-portrait.mov", true, false, 1, 320, 180, 90)) {
    std::fprintf(stderr, "write_clip_fixtures: no turned clip (ffmpeg with libx265 missing)\n");
  }
  if (!demo::WriteClip(folder + "/h264-index-at-start.mp4", false, true, 2, 320, 180)) {
    std::fprintf(stderr, "write_clip_fixtures: no H.264 clip (ffmpeg with libx264 missing)\n");
  }
  picture_test::WriteBytes(folder + "/not-a-clip.mov", "this is not a clip");
  return 0;
}
