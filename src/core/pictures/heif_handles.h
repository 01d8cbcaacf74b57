// SPDX-License-Identifier: GPL-3.0-or-later
// Owning handles of libheif's objects.
#ifndef GLIDEPATH_CORE_PICTURES_HEIF_HANDLES_H
#define GLIDEPATH_CORE_PICTURES_HEIF_HANDLES_H

#include <libheif/heif.h>

#include <memory>

namespace pictures {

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
