// SPDX-License-Identifier: GPL-3.0-or-later
// The thumbnail of a video (MOV, MP4, M4V; HEVC, H.264 and whatever else the
// system's FFmpeg decodes): its first key frame, read through FFmpeg's
// demuxer over the device's ranged reads, so that only the file's index and
// that frame cross the link, never the clip.
#ifndef GLIDEPATH_CORE_PICTURES_VIDEO_THUMBNAIL_H
#define GLIDEPATH_CORE_PICTURES_VIDEO_THUMBNAIL_H

#include <cstdint>

#include "core/pictures/file_reader.h"
#include "core/pictures/rgb_image.h"
#include "core/pictures/thumbnail_maker.h"

namespace pictures {

/// Fitted into the square of `side` pixels and turned as the video is shown;
/// `duration_ms` (when given) gets the video's length, 0 when unknown.
MakeOutcome MakeVideoThumbnail(FileReader& file, RgbImage* thumbnail, uint64_t* duration_ms,
                               int side = kThumbnailSide);

}  // namespace pictures

#endif
