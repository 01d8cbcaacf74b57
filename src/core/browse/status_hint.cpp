// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/browse/status_hint.h"

#include <wx/intl.h>

#include "core/util/zl_string_helper.h"

namespace browse {

wxString StatusHint(int count, uint64_t total_size) {
  wxString hint;
  if (count == 1) {
    // TRANSLATORS: %d is 1, the number of ticked items.
    hint = wxString::Format(_("Select %d file"), count);
  } else if (count > 1) {
    // TRANSLATORS: %d is the number of ticked items, more than one.
    hint = wxString::Format(_("Select %d files"), count);
  }
  if (total_size != 0) {
    // TRANSLATORS: follows the number of ticked items; %s is their total
    // size, such as 4.50MB.
    hint += wxString::Format(_(", total %s"), ZLStringHelper::GetCapacityFromBytes(total_size));
  }
  return hint;
}

}  // namespace browse
