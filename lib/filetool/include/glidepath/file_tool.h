// SPDX-License-Identifier: GPL-3.0-or-later
// File helpers shared by the program's workers.
#ifndef GLIDEPATH_FILE_TOOL_H
#define GLIDEPATH_FILE_TOOL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/// The size in bytes of the regular file at `path` (UTF-8), following links;
/// 0 when there is no such file.
uint64_t HMGetFileSize(const char* path);

#ifdef __cplusplus
}
#endif

#endif
