// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_CORE_BROWSE_UTF8_TEXT_H
#define GLIDEPATH_CORE_BROWSE_UTF8_TEXT_H

#include <string>
#include <string_view>

#include <wx/string.h>

/// Texts of the lists are kept as UTF-8: a quarter of the memory of wide
/// strings, and a substring of characters is a substring of bytes.
namespace browse {

/// Whether `text` is valid UTF-8: no overlong forms, surrogates or values
/// past U+10FFFF (the toolkit's own decoder lets some of these through, and
/// GTK then cannot draw them).
bool IsWellFormedUtf8(std::string_view text);

/// Lower-cases valid UTF-8 character by character with Unicode's simple
/// mapping, whatever locale the process runs in; nothing else is normalised.
std::string FoldCase(std::string_view utf8);
/// The same into `folded`, whose memory is reused.
void FoldCase(std::string_view utf8, std::string* folded);

std::string ToUtf8(const wxString& text);

}  // namespace browse

#endif
