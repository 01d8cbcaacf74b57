// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_WINDOW_SELECTION_COMBO_BOX_DATA_H
#define GLIDEPATH_WINDOW_SELECTION_COMBO_BOX_DATA_H

#include <cstdint>

#include <wx/clntdata.h>

#include "core/device/device_context.h"

/// Client object of one device-selector item. The strings are its own; the
/// device handle and the property lists are borrowed from the device record,
/// which outlives the item because a detection clears the selector before
/// it frees the records.
class SelectionComboBoxData : public wxClientData {
 public:
  SelectionComboBoxData(const DeviceContext& record, int32_t record_index)
      : context(record), index(record_index) {}

  DeviceContext context;
  /// Index of the record in AppData::current_device_list_.items.
  int32_t index;
};

#endif
