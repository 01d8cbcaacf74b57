// The Camera Roll and Photos thumbnail loaders: detached threads that ask
// their view for the next picture, make its thumbnail away from the window
// thread and hand it back, one picture at a time, until every picture was
// tried or a new generation (another device, a detection) ends them.
#ifndef GLIDEPATH_CORE_PICTURES_PICTURE_LOADER_THREAD_H
#define GLIDEPATH_CORE_PICTURES_PICTURE_LOADER_THREAD_H

#include <cstdint>
#include <memory>

#include <wx/thread.h>

#include "core/pictures/picture_items.h"
#include "core/pictures/thumbnail_loader.h"
#include "core/thread/handshake.h"

/// A generation count of the shared state and its lock: a loader ends once
/// the count differs from the one it was started with.
struct PictureGeneration {
  int32_t* count = nullptr;
  wxMutex* lock = nullptr;

  int32_t Read() const;
};

/// The thread of one loader. Requests and results go through the handshake
/// with the event ids of its category; a request answered with `all_shown`
/// or `no_item`, a stop of the handshake, a changed generation or a window
/// that went away ends it.
class DoLoadPicture : public wxThread {
 public:
  struct Setup {
    HandshakeToken token;
    PictureGeneration generation;
    /// Held while the device is read, so that the device cannot be freed
    /// meanwhile; may be null.
    wxMutex* device_lock = nullptr;
    std::unique_ptr<pictures::ThumbnailLoader> loader;
  };

  /// Makes the thumbnail of the picture the window chose, into `info`.
  void LoadOnePictureFromDevice(LoadPictureInfo& info);
  /// The program closes, a new handshake generation began or the
  /// generation count moved on.
  bool Stopped() const;
  int32_t generation() const { return generation_; }

 protected:
  DoLoadPicture(int request_id, int result_id, Setup setup);
  ExitCode Entry() override;

 private:
  const int request_id_;
  const int result_id_;
  Setup setup_;
  const int32_t generation_;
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
