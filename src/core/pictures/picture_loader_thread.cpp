// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/pictures/picture_loader_thread.h"

#include <utility>

#include "core/events.h"

int32_t PictureGeneration::Read() const {
  if (count == nullptr) return 0;
  if (lock == nullptr) return *count;
  wxMutexLocker locker(*lock);
  return *count;
}

DoLoadPicture::DoLoadPicture(int request_id, int result_id, Setup setup)
    : request_id_(request_id),
      result_id_(result_id),
      setup_(std::move(setup)),
      generation_(setup_.generation.Read()) {
  if (setup_.loader != nullptr) {
    // The loader lives in this object: the guard never outlives it.
    setup_.loader->Guard([this](const std::function<bool()>& call) { return ReadDevice(call); });
  }
}

DoLoadCameraRollPicture::DoLoadCameraRollPicture(Setup setup)
    : DoLoadPicture(kThreadEventGetLoadCameraRollPictureInfo, kThreadEventUpdateCameraRollIconView,
                    std::move(setup)) {}

DoLoadPhotoPicture::DoLoadPhotoPicture(Setup setup)
    : DoLoadPicture(kThreadEventGetLoadPhotoPictureInfo, kThreadEventUpdatePhotoIconView,
                    std::move(setup)) {}

bool DoLoadPicture::Stopped() const {
  return setup_.token.StopRequested() || setup_.generation.Read() != generation_;
}

void DoLoadPicture::Entry(const StopToken& stop) {
  stop_ = stop;
  setup_.token.set_stop(stop);
  const auto stopped = [this] { return Stopped(); };
  while (!Stopped()) {
    if (setup_.pause != nullptr && !setup_.pause->WaitWhilePaused(stop_, stopped)) break;
    // Shared with the window, which may still hold it after a stop.
    auto info = std::make_shared<LoadPictureInfo>(generation_);
    if (setup_.token.Ask(request_id_, info) != HandshakeResult::kAnswered) break;
    if (info->all_shown || info->no_item || Stopped()) break;
    LoadOnePictureFromDevice(*info);
    if (info->outcome == pictures::LoadOutcome::kStopped) break;
    if (setup_.token.Ask(result_id_, info) != HandshakeResult::kAnswered) break;
  }
}

bool DoLoadPicture::ReadDevice(const std::function<bool()>& call) {
  // Paused before the lock is taken: an export waits for nothing of ours.
  if (setup_.pause != nullptr &&
      !setup_.pause->WaitWhilePaused(stop_, [this] { return Stopped(); }))
    return false;
  if (setup_.device_lock == nullptr) return !Stopped() && call();
  wxMutexLocker lock(*setup_.device_lock);
  // A detection moves the generation on before it frees the devices, so a
  // loader that sees its own generation here reads a device that stays
  // while the lock is held; only then may a late stop break its read off.
  if (Stopped()) return false;
  StopCallback interrupt(
      stop_,
      [device = setup_.device] {
        if (device != nullptr && device->Interrupt != nullptr) device->Interrupt(device);
      },
      StopCallback::kInterrupt);
  return call();
}

void DoLoadPicture::LoadOnePictureFromDevice(LoadPictureInfo& info) {
  const pictures::StopCheck stop = [this] { return Stopped(); };
  pictures::LoadResult result;
  if (setup_.loader == nullptr) {
    result.outcome = pictures::LoadOutcome::kFailed;
  } else {
    result = setup_.loader->Load(info.source.empty() ? info.path : info.source, info.size,
                                 info.date, stop);
    // A read refused for a stop looks like a failed one: the result is not
    // the view's to keep.
    if (Stopped()) result.outcome = pictures::LoadOutcome::kStopped;
  }
  info.outcome = result.outcome;
  info.loaded = (result.outcome == pictures::LoadOutcome::kMade ||
                 result.outcome == pictures::LoadOutcome::kCached) &&
                !result.thumbnail.empty();
  info.thumbnail = std::move(result.thumbnail);
  info.duration_ms = result.duration_ms;
}
