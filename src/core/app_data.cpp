// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app_data.h"

// All shared state is defined in this one file so that it is built in this
// order and torn down in the reverse one.
DeviceService AppData::device_service_(CreatePodDeviceService());
DeviceContextList AppData::current_device_list_;
wxMutex AppData::current_device_list_lock_;
DeviceUse AppData::device_use_;
int32_t AppData::load_camera_roll_picture_count_ = 0;
wxMutex AppData::load_camera_roll_picture_count_lock_;
int32_t AppData::load_photo_picture_count_ = 0;
wxMutex AppData::load_photo_picture_count_lock_;

bool AppData::Init() {
  // Everything above is ready before main; nothing to switch on.
  return true;
}
