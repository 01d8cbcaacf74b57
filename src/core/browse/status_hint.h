// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_CORE_BROWSE_STATUS_HINT_H
#define GLIDEPATH_CORE_BROWSE_STATUS_HINT_H

#include <cstdint>

#include <wx/string.h>

namespace browse {

/// The status line's text about ticked rows or selected thumbnails, in the
/// interface language: how many, and their total size when it is not 0.
/// Empty for none.
wxString StatusHint(int count, uint64_t total_size);

}  // namespace browse

#endif
