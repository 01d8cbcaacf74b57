// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench_library.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "catalog.h"

namespace browse_bench {
namespace {

// Builds a repeatable Music catalogue in memory and measures how much memory the process holds.
// MakeMusicCatalogue draws a pool of artist names and one of album names, then lets each song pick
// from them, all from one generator, and converts the result to a plist. Songs supplies the
// default size from the environment.
const char* const kWords[] = {"Silver",  "Hollow", "Bright", "Slow",   "Distant",  "Golden",
                              "Quiet",   "Broken", "Early",  "Last",   "Wild",     "Paper",
                              "Morning", "River",  "Lights", "Harbor", "Letters",  "Garden",
                              "Train",   "Season", "Window", "Coast",  "Echoes",   "Stairs",
                              "Über",    "Été",    "Kōji",   "夜明け", "Ласточка", "Ω"};

std::string Words(std::mt19937& random, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += kWords[random() % std::size(kWords)];
  }
  return text;
}

// The index keeps names distinct when the random words repeat: 30 words give only 900 pairs, fewer
// than either pool needs.
std::vector<std::string> Names(std::mt19937& random, size_t count) {
  std::vector<std::string> names;
  for (size_t i = 0; i < count; ++i) names.push_back(Words(random, 2) + " " + std::to_string(i));
  return names;
}

}  // namespace

size_t Songs() {
  const char* text = std::getenv("GLIDEPATH_BENCH_SONGS");
  // atol gives 0 for text that doesn't start with a number, so that, zero and negative values all
  // fall back to kSongs.
  const long songs = text != nullptr ? std::atol(text) : 0;
  return songs > 0 ? static_cast<size_t>(songs) : kSongs;
}

plist_t MakeMusicCatalogue(size_t songs) {
  // The fixed seed makes runs comparable. Adding or reordering a draw changes the data generated
  // after it.
  std::mt19937 random(7);
  const std::vector<std::string> artists = Names(random, 3000);
  const std::vector<std::string> albums = Names(random, 5000);
  glidepath::Catalogs catalogs;
  catalogs.music.reserve(songs);
  for (size_t i = 0; i < songs; ++i) {
    glidepath::MediaItem item;
    item.title = Words(random, 2 + random() % 3);
    item.genre = "Genre " + std::to_string(random() % 40);
    item.artist = artists[random() % artists.size()];
    item.album = albums[random() % albums.size()];
    item.time_ms = 60000 + random() % 540000;
    item.size = 1000000 + random() % 15000000;
    // Song 123 becomes F23/123.m4a: the folder repeats every 50 songs, while the full index keeps
    // paths unique.
    item.path =
        "iTunes_Control/Music/F" + std::to_string(i % 50) + "/" + std::to_string(i) + ".m4a";
    catalogs.music.push_back(std::move(item));
  }
  return glidepath::CatalogToPlist(catalogs, glidepath::Category::kMusic, 0, 0);
}

size_t ResidentBytes() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long pages = 0;
  unsigned long resident = 0;
  // The second field counts resident pages, so 1000 pages of 4096 bytes give 4,096,000. Unless
  // both fields parse, the result is 0.
  const int read = std::fscanf(statm, "%lu %lu", &pages, &resident);
  std::fclose(statm);
  return read == 2 ? resident * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace browse_bench
