// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/device/device_use.h"

#include <utility>

// Counts the leases held on the devices and lets a thread block until the count is zero. A lease
// enters when constructed and leaves when destroyed or overwritten; the last one out wakes the
// waiters, then calls the listeners.
bool DeviceUse::busy() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return users_ > 0;
}

int DeviceUse::waiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_;
}

bool DeviceUse::WaitUntilIdle(const StopToken& stop) {
  // Registered before mutex_ is taken, since the callback locks it too. Passing through the lock
  // puts the notice either before the waiter tests its condition or after it sleeps, so it is not
  // lost.
  StopCallback wake(stop, [this] {
    { std::lock_guard<std::mutex> lock(mutex_); }
    idle_.notify_all();
  });
  std::unique_lock<std::mutex> lock(mutex_);
  ++waiting_;
  idle_.wait(lock, [this, &stop] { return users_ == 0 || stop.stop_requested(); });
  --waiting_;
  // A stop wins even when the count reached zero as well.
  return !stop.stop_requested();
}

int DeviceUse::AddIdleListener(std::function<void()> listener) {
  std::lock_guard<std::mutex> lock(listeners_mutex_);
  listeners_.emplace(next_key_, std::move(listener));
  return next_key_++;
}

void DeviceUse::RemoveIdleListener(int key) {
  std::lock_guard<std::mutex> lock(listeners_mutex_);
  listeners_.erase(key);
}

void DeviceUse::Enter() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++users_;
}

void DeviceUse::Leave() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (--users_ > 0) return;
  }
  idle_.notify_all();
  // Under their own lock, so that a listener being removed is not called
  // after its removal returned; a listener may still ask busy().
  std::lock_guard<std::mutex> lock(listeners_mutex_);
  for (const auto& entry : listeners_) entry.second();
}

DeviceUseLease::DeviceUseLease(DeviceUse& use) : use_(&use) { use_->Enter(); }

DeviceUseLease::~DeviceUseLease() {
  if (use_ != nullptr) use_->Leave();
}

// The source is left null, so its destructor does not give the same lease back twice.
DeviceUseLease::DeviceUseLease(DeviceUseLease&& other) noexcept
    : use_(std::exchange(other.use_, nullptr)) {}

DeviceUseLease& DeviceUseLease::operator=(DeviceUseLease&& other) noexcept {
  if (this != &other) {
    if (use_ != nullptr) use_->Leave();
    use_ = std::exchange(other.use_, nullptr);
  }
  return *this;
}
