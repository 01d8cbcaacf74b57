// SPDX-License-Identifier: GPL-3.0-or-later
// glidepath-demo-ipod --out FOLDER [--songs N]: writes the demo iPod classic
// that the run script offers beside the demo phone, or with --songs a large
// player (its database only) for the benchmark.
#include <glidepath/local_files.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ipod_writer.h"

int main(int argc, char** argv) {
  const bool large = argc == 5 && strcmp(argv[3], "--songs") == 0;
  if ((argc != 3 && !large) || strcmp(argv[1], "--out") != 0) {
    fputs("usage: glidepath-demo-ipod --out FOLDER [--songs N]\n", stderr);
    return 2;
  }
  const std::string folder = argv[2];
  // Written afresh, so that no file of an older demo stays behind.
  glidepath::RemoveTree(folder);
  std::string error;
  const demo_ipod::PlayerContent content =
      large ? demo_ipod::LargePlayer(strtoul(argv[4], nullptr, 10)) : demo_ipod::DemoPlayer();
  if (!demo_ipod::WritePlayer(folder, content, &error)) {
    fprintf(stderr, "glidepath-demo-ipod: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
