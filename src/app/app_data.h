#ifndef GLIDEPATH_APP_APP_DATA_H
#define GLIDEPATH_APP_APP_DATA_H

#include <cstdint>

#include <plist/plist.h>
#include <wx/string.h>
#include <wx/thread.h>

#include "device/communication.h"
#include "window/public_list_view_copy.h"

/// One opened device. The device handle and the twelve property lists belong
/// to the record; the lists are valid only while `connected` is true.
struct DeviceContext {
  bool connected = false;
  Device* device = nullptr;
  wxString id;
  wxString type;
  wxString name;
  plist_t info = nullptr;
  plist_t music_list = nullptr;
  plist_t movie_list = nullptr;
  plist_t tv_show_list = nullptr;
  plist_t podcast_list = nullptr;
  plist_t audiobook_list = nullptr;
  plist_t book_list = nullptr;
  plist_t ringtone_list = nullptr;
  plist_t playlist_list = nullptr;
  plist_t voice_memo_list = nullptr;
  plist_t camera_roll_list = nullptr;
  plist_t photo_list = nullptr;
};

constexpr int kMaxDeviceCount = 10;

struct DeviceContextList {
  DeviceContext items[kMaxDeviceCount];
  int32_t current_index = 0;
  int32_t count = 0;
};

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
