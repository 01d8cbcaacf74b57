// SPDX-License-Identifier: GPL-3.0-or-later
// The Camera Roll and Photos thumbnail loaders: workers that ask their view
// for the next picture, make its thumbnail away from the window
// thread and hand it back, one picture at a time, until every picture was
// tried or a new generation (another device, a detection) ends them. A view
// runs several, one a core: their reads of the device take turns under the
// device lock, their decoding does not.
#ifndef GLIDEPATH_CORE_PICTURES_PICTURE_LOADER_THREAD_H
#define GLIDEPATH_CORE_PICTURES_PICTURE_LOADER_THREAD_H

#include <cstdint>
#include <memory>

#include <wx/thread.h>

#include "core/pictures/picture_items.h"
#include "core/pictures/picture_loader_pause.h"
#include "core/pictures/thumbnail_loader.h"
#include "core/thread/handshake.h"
#include "core/thread/worker_group.h"

/// A generation count of the shared state and its lock: a loader ends once
/// the count differs from the one it was started with.
struct PictureGeneration {
  int32_t* count = nullptr;
  wxMutex* lock = nullptr;

  int32_t Read() const;
};

/// One loader, run by the navigation pane's WorkerGroup. Requests and results
/// go through the handshake with the event ids of its category; a request
/// answered with `all_shown` or `no_item`, a stop of the handshake or of the
/// worker, a changed generation or a window that went away ends it.
class DoLoadPicture {
 public:
  struct Setup {
    HandshakeToken token;
    PictureGeneration generation;
    /// Held during each read of the device, so that the device cannot be
    /// freed meanwhile and its reads take turns; may be null.
    wxMutex* device_lock = nullptr;
    /// The device read, broken off when a stop is late; may be null.
    PodDevice* device = nullptr;
    std::unique_ptr<pictures::ThumbnailLoader> loader;
    /// Holds the loader before each request and each read; may be null.
    std::shared_ptr<pictures::PictureLoaderPause> pause;
  };

  virtual ~DoLoadPicture() = default;

  /// The worker's body.
  void Entry(const StopToken& stop);
  /// Makes the thumbnail of the picture the window chose, into `info`.
  void LoadOnePictureFromDevice(LoadPictureInfo& info);
  /// The program closes, a new handshake generation began, the worker was
  /// told to stop or the generation count moved on.
  bool Stopped() const;
  int32_t generation() const { return generation_; }

 protected:
  DoLoadPicture(int request_id, int result_id, Setup setup);

 private:
  /// One read or download of the device: after a pause, under the device
  /// lock, never once the loader is to stop.
  bool ReadDevice(const std::function<bool()>& call);

  const int request_id_;
  const int result_id_;
  Setup setup_;
  const int32_t generation_;
  StopToken stop_;
};

/// Events 205 (request) and 206 (result).
class DoLoadCameraRollPicture : public DoLoadPicture {
 public:
  explicit DoLoadCameraRollPicture(Setup setup);
};

/// Events 207 (request) and 208 (result).
class DoLoadPhotoPicture : public DoLoadPicture {
 public:
  explicit DoLoadPhotoPicture(Setup setup);
};

#endif
