// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the JPEG pictures that heif-enc turns into the HEIF fixtures:
//   write_heif_sources FOLDER
// banded.jpg      1024 x 768, noisy, so that its HEIF is far larger than its
//                 thumbnail item
// banded-small.jpg 320 x 240
#include <cstdio>
#include <string>

#include "picture_fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  picture_test::WriteBytes(folder + "/banded.jpg",
                           picture_test::Jpeg(picture_test::Banded(1024, 768, 40), 95));
  picture_test::WriteBytes(folder + "/banded-small.jpg",
                           picture_test::Jpeg(picture_test::Banded(320, 240), 95));
  return 0;
}
