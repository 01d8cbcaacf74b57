// SPDX-License-Identifier: GPL-3.0-or-later
// Which workers are inside calls on the devices of the records, so that a
// detection, which frees those devices, waits until the last one has left.
#ifndef GLIDEPATH_CORE_DEVICE_DEVICE_USE_H
#define GLIDEPATH_CORE_DEVICE_DEVICE_USE_H

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

#include "core/thread/worker_group.h"

/// A count of the workers using a record's device. A worker that may still be
/// inside a device call after it was told to stop (a cancelled export) holds
/// a DeviceUseLease for its whole run; the detection worker waits for none to
/// be left before it frees the records. Any thread.
class DeviceUse {
 public:
  DeviceUse() = default;
  DeviceUse(const DeviceUse&) = delete;
  DeviceUse& operator=(const DeviceUse&) = delete;

  bool busy() const;
  /// Threads blocked in WaitUntilIdle, for tests.
  int waiting() const;
  /// Blocks until no lease is held; false, at once, once `stop` is asked. Only
  /// on a worker thread: a lease may be held by a worker that waits for the
  /// window thread.
  bool WaitUntilIdle(const StopToken& stop = StopToken());
  /// `listener` is called, on the thread that returned the last lease, each
  /// time the count drops to none; it must not take a lease nor add or
  /// remove a listener. Returns a key for RemoveIdleListener, after which it
  /// is no longer called.
  int AddIdleListener(std::function<void()> listener);
  void RemoveIdleListener(int key);

 private:
  friend class DeviceUseLease;
  void Enter();
  void Leave();

  mutable std::mutex mutex_;
  std::condition_variable idle_;
  int users_ = 0;
  int waiting_ = 0;
  std::mutex listeners_mutex_;
  int next_key_ = 0;
  std::map<int, std::function<void()>> listeners_;
};

/// One worker's use of the devices, from the window thread that starts it to
/// the worker's end; a moved-from or default lease holds nothing.
class DeviceUseLease {
 public:
  DeviceUseLease() = default;
  explicit DeviceUseLease(DeviceUse& use);
  ~DeviceUseLease();
  DeviceUseLease(DeviceUseLease&& other) noexcept;
  DeviceUseLease& operator=(DeviceUseLease&& other) noexcept;
  DeviceUseLease(const DeviceUseLease&) = delete;
  DeviceUseLease& operator=(const DeviceUseLease&) = delete;

 private:
  DeviceUse* use_ = nullptr;
};

#endif
