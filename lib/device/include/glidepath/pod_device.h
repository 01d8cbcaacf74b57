// SPDX-License-Identifier: GPL-3.0-or-later
// Device access library: a service table that lists and creates devices, and a
// device table per device. Results are libplist objects owned by the caller
// (release with plist_free); strings taken out of them are released with free.
#ifndef GLIDEPATH_POD_DEVICE_H
#define GLIDEPATH_POD_DEVICE_H

#include <stdint.h>

#include <plist/plist.h>

#ifdef __cplusplus
extern "C" {
#endif

/// Progress of one ExportFile: state 0 while copying, 1 once finished.
/// Return 0 to go on, -1 to abandon the copy.
typedef int (*PodProgressCallback)(uint64_t total, uint64_t done, uint8_t state, void* user);

/// What ExportFile and ExportDirectory return.
enum PodExportResult {
  kPodExportOk = 0,
  kPodExportBadPath = 1,   /* the device path was refused */
  kPodExportNoSource = 2,  /* missing or unreadable on the device */
  kPodExportNoTarget = 3,  /* the local file could not be written */
  kPodExportBroken = 4,    /* the transfer failed or came out short */
  kPodExportAbandoned = 5, /* the progress callback asked to stop */
  kPodExportNoSpace = 6,   /* the local file system is full */
  kPodExportExists = 7,    /* ExportFileExclusive: the name was taken */
};

typedef struct PodDevice PodDevice;

/// Why Init gave the result it gave, and whether the device went away since.
typedef enum PodDeviceStatus {
  POD_STATUS_READY = 0,
  POD_STATUS_FAILED = 1,         // not opened yet, or failed for another reason
  POD_STATUS_GONE = 2,           // not present, or unplugged since it was opened
  POD_STATUS_PASSCODE = 3,       // locked with its passcode
  POD_STATUS_TRUST_PENDING = 4,  // "Trust This Computer?" not answered, or our pairing forgotten
  POD_STATUS_TRUST_DENIED = 5,   // the user answered "Don't Trust"
  POD_STATUS_SECURE_SESSION_FAILED = 6,  // paired, but the session's TLS handshake failed
} PodDeviceStatus;

/// How much of a file ReadAhead reads: a photo or a song whole, the start
/// of a film (its rest streams as it would anyway).
#define POD_READ_AHEAD_BYTES (8u << 20)

struct PodDevice {
  /// Opens the device with an existing, empty working folder (UTF-8).
  /// 0 success, 3 no device present, 4 locked by passcode or not trusted, other: failure.
  /// A USB device without a pair record is not asked to pair: 4, with
  /// POD_STATUS_TRUST_PENDING; pairing is DevicePairing's (usb_stack.h).
  int (*Init)(PodDevice* self, const char* folder);
  plist_t (*GetInfo)(PodDevice* self);
  int (*ExportFile)(PodDevice* self, const char* source, const char* destination,
                    PodProgressCallback callback);
  /// As ExportFile, but the copy takes the destination's name only while
  /// nothing has it; kPodExportExists otherwise, and nothing is left behind.
  int (*ExportFileExclusive)(PodDevice* self, const char* source, const char* destination,
                             PodProgressCallback callback);
  int (*ExportDirectory)(PodDevice* self, const char* source, const char* destination);
  /// As ExportDirectory, asking `callback` before each file (total and done
  /// 0) and while each file is copied; -1 from it abandons the copy.
  int (*ExportDirectoryWithProgress)(PodDevice* self, const char* source, const char* destination,
                                     PodProgressCallback callback);
  /// Catalogue getters: null when the device holds nothing of that category.
  plist_t (*GetMusicList)(PodDevice* self, uint32_t first, uint32_t count);
  plist_t (*GetPlaylistList)(PodDevice* self, uint32_t first, uint32_t count);
  plist_t (*GetMovieList)(PodDevice* self, uint32_t first, uint32_t count);
  plist_t (*GetPodcastList)(PodDevice* self, uint32_t first, uint32_t count);
  plist_t (*GetTVShowList)(PodDevice* self, uint32_t first, uint32_t count);
  plist_t (*GetAudiobookList)(PodDevice* self, uint32_t first, uint32_t count);
  plist_t (*GetVoiceMemoList)(PodDevice* self, uint32_t first, uint32_t count);
  plist_t (*GetRingtoneList)(PodDevice* self, uint32_t first, uint32_t count);
  plist_t (*GetPhotoList)(PodDevice* self, uint32_t first, uint32_t count);
  plist_t (*GetBookList)(PodDevice* self, uint32_t first, uint32_t count);
  plist_t (*GetCameraRollList)(PodDevice* self, uint32_t first, uint32_t count);
  /// A PodDeviceStatus: Init's result 4 is POD_STATUS_PASSCODE or one of the
  /// trust cases, result 3 POD_STATUS_GONE.
  int (*GetStatus)(PodDevice* self);
  /// Reads up to `length` bytes from `offset` of a device file into `buffer`;
  /// fewer only where the file ends. 0 when every byte arrived (count in `got`),
  /// other values: failure, and `got` is 0.
  int (*ReadFileRange)(PodDevice* self, const char* source, uint64_t offset, uint32_t length,
                       void* buffer, uint32_t* got);
  /// Copies a device file into `fd`, a file the caller opened for writing,
  /// from its current offset; `written` gets the number of bytes written.
  /// As with ExportFile, only a clean end with the full byte count is 0; on
  /// failure the caller removes what was written. The caller closes `fd`.
  int (*ExportFileToDescriptor)(PodDevice* self, const char* source, int fd,
                                PodProgressCallback callback, uint64_t* written);
  /// From any thread: breaks off the calls on the device that wait for it to
  /// answer (its connection is shut down; nothing is freed). Later calls
  /// fail and the device counts as gone. Null: nothing to break off.
  void (*Interrupt)(PodDevice* self);
  /// While an export writes one file: reads the first bytes of the next one
  /// (`source`, all of a small file) on a connection of its own, so that the
  /// next ExportFileToDescriptor of it finds them at once and the link never
  /// idles between files. Blocks until read; one file at a time (a new one
  /// drops the last). A copy of that file meanwhile waits for its reading.
  /// Null `source` drops what was read and breaks off a reading at its next
  /// request. Null: the device reads nothing ahead.
  int (*ReadAhead)(PodDevice* self, const char* source);
  void* impl;
};

typedef struct PodDeviceService PodDeviceService;

struct PodDeviceService {
  /// Array of dictionaries with string keys "type" and "value".
  plist_t (*GetDeviceList)(PodDeviceService* self);
  PodDevice* (*CreateDevice)(PodDeviceService* self, const char* value, const char* type);
  void (*FreeDevice)(PodDeviceService* self, PodDevice* device);
  /// Whether usbmuxd answered when GetDeviceList last asked it for the USB
  /// devices (1) or not (0: it is not running, or not installed).
  int (*UsbmuxdAnswered)(PodDeviceService* self);
  void* impl;
};

PodDeviceService* CreatePodDeviceService(void);
void FreePodDeviceService(PodDeviceService* service);

/// Adds a folder device (an ifuse or desktop mount, the demo device, a mirror)
/// that GetDeviceList reports after the USB devices.
void PodDeviceServiceAddFolder(PodDeviceService* service, const char* folder);

#ifdef __cplusplus
}
#endif

#endif
