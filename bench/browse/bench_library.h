// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_BENCH_BROWSE_BENCH_LIBRARY_H
#define GLIDEPATH_BENCH_BROWSE_BENCH_LIBRARY_H

#include <cstddef>

#include <plist/plist.h>

namespace browse_bench {

constexpr size_t kSongs = 50000;

/// The number of songs to browse: GLIDEPATH_BENCH_SONGS when set (the large
/// libraries people have: 200000), else kSongs.
size_t Songs();

/// A Music catalogue of `songs` songs as the device library hands it over,
/// with many distinct artists and albums (the case that made filter lists
/// quadratic) and some non-ASCII text. The caller frees it.
plist_t MakeMusicCatalogue(size_t songs = Songs());

/// Resident memory of this process in bytes.
size_t ResidentBytes();

}  // namespace browse_bench

#endif
