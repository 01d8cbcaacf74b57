// SPDX-License-Identifier: GPL-3.0-or-later
#include <glidepath/device_events.h>
#include <libimobiledevice/libimobiledevice.h>

#include <mutex>

#include "afc_mounts.h"
#include "usb_device.h"

namespace glidepath {
namespace {

// The library keeps one subscriber; this guards the callback against an
// unsubscribe that runs meanwhile.
std::mutex subscription_mutex;

}  // namespace

std::vector<std::string> AttachedUsbDevices() { return ListUsbDevices(); }

std::vector<std::string> MountedDevices(const std::string& mount_table) {
  return FindAfcMounts(mount_table);
}

std::string MountedDeviceUdid(const std::string& folder) { return GvfsMountUdid(folder); }

UsbDeviceEvents::~UsbDeviceEvents() { Unsubscribe(); }

bool UsbDeviceEvents::Subscribe(std::function<void()> changed) {
  std::lock_guard<std::mutex> lock(subscription_mutex);
  if (subscribed_) return false;
  changed_ = std::move(changed);
  auto on_event = [](const idevice_event_t* event, void* user) { OnEvent(event, user); };
#if GLIDEPATH_IMOBILEDEVICE_NUMBER >= 10400
  // 1.4 gives each subscription a context of its own; the one-subscriber
  // calls of 1.3 stay there only for older callers.
  idevice_subscription_context_t context = nullptr;
  subscribed_ = idevice_events_subscribe(&context, on_event, this) == IDEVICE_E_SUCCESS;
  context_ = context;
#else
  subscribed_ = idevice_event_subscribe(on_event, this) == IDEVICE_E_SUCCESS;
#endif
  return subscribed_;
}

void UsbDeviceEvents::Unsubscribe() {
  {
    std::lock_guard<std::mutex> lock(subscription_mutex);
    if (!subscribed_) return;
    subscribed_ = false;
  }
  // Joins the library's listener thread, which may be inside OnEvent waiting
  // for the lock: not held here.
#if GLIDEPATH_IMOBILEDEVICE_NUMBER >= 10400
  idevice_events_unsubscribe(static_cast<idevice_subscription_context_t>(context_));
  context_ = nullptr;
#else
  idevice_event_unsubscribe();
#endif
}

void UsbDeviceEvents::OnEvent(const void* event, void* user) {
  const auto* notice = static_cast<const idevice_event_t*>(event);
  if (notice == nullptr || notice->conn_type != CONNECTION_USBMUXD) return;
  auto* self = static_cast<UsbDeviceEvents*>(user);
  std::lock_guard<std::mutex> lock(subscription_mutex);
  if (self->subscribed_ && self->changed_) self->changed_();
}

}  // namespace glidepath
