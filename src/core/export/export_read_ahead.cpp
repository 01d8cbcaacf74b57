// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/export/export_read_ahead.h"

#include <chrono>
#include <utility>

ExportReadAhead::ExportReadAhead(PodDevice* device)
    : device_(device != nullptr && device->ReadAhead != nullptr ? device : nullptr),
      group_("export read-ahead") {}

ExportReadAhead::~ExportReadAhead() {
  if (device_ != nullptr) {
    // A reading under way ends at its next request: dropped until the worker
    // is idle, since one may begin just after a drop. A device that stopped
    // answering is left to the group's stop, which breaks its connections.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    std::unique_lock<std::mutex> lock(mutex_);
    next_.clear();
    while (reading_ && std::chrono::steady_clock::now() < until) {
      lock.unlock();
      device_->ReadAhead(device_, nullptr);
      lock.lock();
      wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return !reading_; });
    }
  }
  group_.RequestStop();
  group_.Join();
}

void ExportReadAhead::Ask(const std::string& device_path) {
  if (device_ == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    next_ = device_path;
    if (!started_) started_ = group_.Start([this](const StopToken& stop) { Loop(stop); });
  }
  wake_.notify_all();
}

void ExportReadAhead::Loop(const StopToken& stop) {
  StopCallback wake(stop, [this] {
    device_->ReadAhead(device_, nullptr);
    { std::lock_guard<std::mutex> lock(mutex_); }
    wake_.notify_all();
  });
  // A device that stopped answering holds the reading in a call that reads
  // no flag: its connections are broken off.
  StopCallback interrupt(
      stop,
      [device = device_] {
        if (device->Interrupt != nullptr) device->Interrupt(device);
      },
      StopCallback::kInterrupt);
  for (;;) {
    std::string path;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stop.stop_requested() || !next_.empty(); });
      if (stop.stop_requested()) return;
      path = std::move(next_);
      next_.clear();
      reading_ = true;
    }
    device_->ReadAhead(device_, path.c_str());
    {
      std::lock_guard<std::mutex> lock(mutex_);
      reading_ = false;
    }
    wake_.notify_all();
  }
}
