#include "core/app_data.h"

// All shared state is defined in this one file so that it is built in this
// order and torn down in the reverse one.
DeviceService AppData::device_service_(CreatePodDeviceService());
PublicListViewCopy AppData::public_list_view_copy_;
DeviceContextList AppData::current_device_list_;
wxMutex AppData::current_device_list_lock_;
int32_t AppData::load_camera_roll_picture_count_ = 0;
wxMutex AppData::load_camera_roll_picture_count_lock_;
wxMutex AppData::load_camera_roll_picture_begin_lock_;
wxCondition AppData::load_camera_roll_picture_begin_cond_(load_camera_roll_picture_begin_lock_);
wxMutex AppData::load_camera_roll_picture_end_lock_;
wxCondition AppData::load_camera_roll_picture_end_cond_(load_camera_roll_picture_end_lock_);
int32_t AppData::load_photo_picture_count_ = 0;
wxMutex AppData::load_photo_picture_count_lock_;
wxMutex AppData::load_photo_picture_begin_lock_;
wxCondition AppData::load_photo_picture_begin_cond_(load_photo_picture_begin_lock_);
wxMutex AppData::load_photo_picture_end_lock_;
wxCondition AppData::load_photo_picture_end_cond_(load_photo_picture_end_lock_);
bool AppData::stop_export_device_file_ = false;
wxMutex AppData::stop_export_device_file_lock_;
wxMutex AppData::show_file_exist_dialog_lock_;
wxCondition AppData::show_file_exist_dialog_cond_(show_file_exist_dialog_lock_);
wxMutex AppData::update_current_export_file_lock_;
wxCondition AppData::update_current_export_file_cond_(update_current_export_file_lock_);
wxMutex AppData::update_current_progress_step_lock_;
wxCondition AppData::update_current_progress_step_cond_(update_current_progress_step_lock_);
wxMutex AppData::export_complete_lock_;
wxCondition AppData::export_complete_cond_(export_complete_lock_);

bool AppData::Init() {
  // The copy owns its rows through unique_ptr; nothing to switch on.
  return true;
}
