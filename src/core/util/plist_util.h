// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_CORE_UTIL_PLIST_UTIL_H
#define GLIDEPATH_CORE_UTIL_PLIST_UTIL_H

#include <cstdint>

#include <plist/plist.h>
#include <wx/string.h>

/// Reading the catalogues and device information the device library hands
/// over. A missing key, a value of another type or a node that is not a
/// dictionary reads as absent: null, empty text or 0.
namespace plist_util {

plist_t Item(plist_t dict, const char* key);
/// The UTF-8 string under `key`; false when there is none.
bool ReadString(plist_t dict, const char* key, wxString* text);
wxString String(plist_t dict, const char* key);
uint64_t Unsigned(plist_t dict, const char* key);
/// The place of `node` in the array that holds it, from 0; -1 when no array
/// holds it.
int32_t IndexInArray(plist_t node);

}  // namespace plist_util

#endif
