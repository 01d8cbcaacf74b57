// SPDX-License-Identifier: GPL-3.0-or-later
// Owning handles of libheif's objects.
#ifndef GLIDEPATH_CORE_PICTURES_HEIF_HANDLES_H
#define GLIDEPATH_CORE_PICTURES_HEIF_HANDLES_H

#include <libheif/heif.h>

#include <memory>
#include <mutex>

namespace pictures {

// Registers libheif's decoders and colour conversions once, before two
// threads (thumbnail loaders, export conversions) can race to fill them.
inline void StartHeif() {
  static std::once_flag started;
  std::call_once(started, [] { heif_init(nullptr); });
}

struct ContextFree {
  void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleFree {
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageFree {
  void operator()(heif_image* image) const { heif_image_release(image); }
};

}  // namespace pictures

#endif
