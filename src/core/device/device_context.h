// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_CORE_DEVICE_DEVICE_CONTEXT_H
#define GLIDEPATH_CORE_DEVICE_DEVICE_CONTEXT_H

#include <cstdint>

#include <plist/plist.h>
#include <wx/string.h>

class Device;

/// One opened device. The device handle and the twelve property lists belong
/// to the record; the lists are valid only while `connected` is true.
struct DeviceContext {
  bool connected = false;
  /// The PodDeviceStatus the opening left; for a device waiting for trust,
  /// `name` is the one it tells before it is paired.
  int status = 0;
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

#endif
