// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/device/communication.h"

DeviceService::~DeviceService() {
  // The service owns its table, so one handed to the constructor or Swap must not be freed
  // elsewhere.
  if (table_ != nullptr) FreePodDeviceService(table_);
}

PodDeviceService* DeviceService::Swap(PodDeviceService* table) {
  PodDeviceService* old = table_;
  table_ = table;
  return old;
}

plist_t DeviceService::GetDeviceList() {
  return table_ != nullptr ? table_->GetDeviceList(table_) : nullptr;
}

bool DeviceService::UsbmuxdAnswered() {
  // A null table counts as answered too, so false only ever comes from the library's own reply.
  return table_ == nullptr || table_->UsbmuxdAnswered == nullptr ||
         table_->UsbmuxdAnswered(table_) != 0;
}

Device* DeviceService::CreateDevice(const char* value, const char* type) {
  if (table_ == nullptr) return nullptr;
  PodDevice* device = table_->CreateDevice(table_, value, type);
  return device != nullptr ? new Device(device) : nullptr;
}

void DeviceService::FreeDevice(Device* device) {
  if (device == nullptr) return;
  // Deleting the wrapper does not release its PodDevice, so the library frees that first, while
  // `device` can still name it.
  if (table_ != nullptr) table_->FreeDevice(table_, device->table());
  delete device;
}
