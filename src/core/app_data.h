#ifndef GLIDEPATH_CORE_APP_DATA_H
#define GLIDEPATH_CORE_APP_DATA_H

#include <cstdint>

#include <wx/thread.h>

#include "core/browse/public_list_view_copy.h"
#include "core/device/communication.h"
#include "core/device/device_context.h"

/// Process-wide state shared by the windows and the worker threads. Members
/// are constructed in declaration order before the application starts and
/// destroyed in reverse order at exit, the device service last.
class AppData {
 public:
  AppData() = delete;

  static bool Init();

  static DeviceService device_service_;
  static PublicListViewCopy public_list_view_copy_;
  static DeviceContextList current_device_list_;
  static wxMutex current_device_list_lock_;
  static int32_t load_camera_roll_picture_count_;
  static wxMutex load_camera_roll_picture_count_lock_;
  static wxMutex load_camera_roll_picture_begin_lock_;
  static wxCondition load_camera_roll_picture_begin_cond_;
  static wxMutex load_camera_roll_picture_end_lock_;
  static wxCondition load_camera_roll_picture_end_cond_;
  static int32_t load_photo_picture_count_;
  static wxMutex load_photo_picture_count_lock_;
  static wxMutex load_photo_picture_begin_lock_;
  static wxCondition load_photo_picture_begin_cond_;
  static wxMutex load_photo_picture_end_lock_;
  static wxCondition load_photo_picture_end_cond_;
  static bool stop_export_device_file_;
  static wxMutex stop_export_device_file_lock_;
  static wxMutex show_file_exist_dialog_lock_;
  static wxCondition show_file_exist_dialog_cond_;
  static wxMutex update_current_export_file_lock_;
  static wxCondition update_current_export_file_cond_;
  static wxMutex update_current_progress_step_lock_;
  static wxCondition update_current_progress_step_cond_;
  static wxMutex export_complete_lock_;
  static wxCondition export_complete_cond_;
};

#endif
