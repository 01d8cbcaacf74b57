// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/browse/utf8_text.h"

#include <glib.h>

namespace browse {

bool IsWellFormedUtf8(std::string_view text) {
  // The explicit length means the view needs no terminating NUL; a NUL byte inside it makes the
  // text invalid.
  return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) != FALSE;
}

std::string FoldCase(std::string_view utf8) {
  std::string folded;
  FoldCase(utf8, &folded);
  return folded;
}

void FoldCase(std::string_view utf8, std::string* folded) {
  folded->clear();
  const char* p = utf8.data();
  const char* const end = p + utf8.size();
  while (p < end) {
    // A byte below 0x80 is a whole character, so ASCII skips the decoder.
    if (static_cast<unsigned char>(*p) < 0x80) {
      const char c = *p++;
      *folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      continue;
    }
    // The lower-case form can differ in length: the Kelvin sign takes three bytes, its "k" one. So
    // `p` advances by the source character, not by `length`.
    char bytes[6];
    const gint length = g_unichar_to_utf8(g_unichar_tolower(g_utf8_get_char(p)), bytes);
    folded->append(bytes, static_cast<size_t>(length));
    p = g_utf8_next_char(p);
  }
}

std::string ToUtf8(const wxString& text) {
  const wxScopedCharBuffer bytes = text.utf8_str();
  return std::string(bytes.data(), bytes.length());
}

}  // namespace browse
