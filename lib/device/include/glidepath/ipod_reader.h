// SPDX-License-Identifier: GPL-3.0-or-later
// Players in disk mode have their database read by a program of its own,
// installed beside the program that uses the device library.
#ifndef GLIDEPATH_IPOD_READER_H
#define GLIDEPATH_IPOD_READER_H

#define kIpodReaderName "glidepath-ipod-reader"

/// Device-information key, true for a player whose database could not be
/// read: its music is then listed from the files' own tags.
#define kPodInfoDatabaseUnreadable "DatabaseUnreadable"

/// Device-list entry type of a player in disk mode.
#define kPodEntryTypeIpod "ipod"

#ifdef __cplusplus
extern "C" {
#endif

/// Uses `program` as the reader from now on, in place of the one beside the
/// running program (for programs that run from elsewhere, such as tests);
/// "" goes back to that one.
void PodDeviceSetIpodReader(const char* program);

#ifdef __cplusplus
}
#endif

#endif
