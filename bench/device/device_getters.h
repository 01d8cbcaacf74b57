// SPDX-License-Identifier: GPL-3.0-or-later
// The eleven catalogue getters of a device table, in detection's order.
#ifndef GLIDEPATH_BENCH_DEVICE_GETTERS_H
#define GLIDEPATH_BENCH_DEVICE_GETTERS_H

#include <glidepath/pod_device.h>

using Getter = plist_t (*)(PodDevice*, uint32_t, uint32_t);
inline const Getter PodDevice::*const kGetters[] = {
    &PodDevice::GetMusicList,      &PodDevice::GetMovieList,     &PodDevice::GetTVShowList,
    &PodDevice::GetPodcastList,    &PodDevice::GetAudiobookList, &PodDevice::GetBookList,
    &PodDevice::GetRingtoneList,   &PodDevice::GetPlaylistList,  &PodDevice::GetVoiceMemoList,
    &PodDevice::GetCameraRollList, &PodDevice::GetPhotoList};

#endif
