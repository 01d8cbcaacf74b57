// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_CORE_APP_DATA_H
#define GLIDEPATH_CORE_APP_DATA_H

#include <cstdint>

#include <wx/thread.h>

#include "core/device/communication.h"
#include "core/device/device_context.h"
#include "core/device/device_use.h"

/// Process-wide state shared by the windows and the worker threads. Members
/// are constructed in declaration order before the application starts and
/// destroyed in reverse order at exit, the device service last. Questions
/// between a worker and the windows go through a Handshake, not through here.
class AppData {
 public:
  AppData() = delete;

  static bool Init();

  static DeviceService device_service_;
  static DeviceContextList current_device_list_;
  static wxMutex current_device_list_lock_;
  /// Workers that may be inside calls on the records' devices; a detection
  /// frees the devices only once none is.
  static DeviceUse device_use_;
  static int32_t load_camera_roll_picture_count_;
  static wxMutex load_camera_roll_picture_count_lock_;
  static int32_t load_photo_picture_count_;
  static wxMutex load_photo_picture_count_lock_;
};

#endif
