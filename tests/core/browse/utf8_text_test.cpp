// SPDX-License-Identifier: GPL-3.0-or-later
// The rows keep UTF-8 and lower-case it themselves, for filters and the search.
#include "core/browse/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8TextTest, OnlyValidUtf8IsText) {
  const struct {
    const char* bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"Caf\xc3\xa9", true},
      {"\xe3\x83\x96\xe3\x83\x83\xe3\x82\xaf", true},  // ブック
      {"\xf0\x9f\x8e\xb5", true},                      // U+1F3B5
      {"\xef\xbf\xbf", true},                          // U+FFFF
      {"\xf4\x8f\xbf\xbf", true},                      // U+10FFFF
      {"\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", true},      // right-to-left text
      {"\x01\x1b[31m", true},                          // control characters are text
      {"\xc0\xaf", false},                             // overlong "/"
      {"\xe0\x80\xaf", false},
      {"\xf0\x80\x80\xaf", false},
      {"\xed\xa0\x80", false},      // a surrogate
      {"\xf4\x90\x80\x80", false},  // past U+10FFFF
      {"\xf5\x80\x80\x80", false},
      {"\xff", false},
      {"\x80", false},
      {"Caf\xc3", false},  // cut short
      {"\xe3\x83", false},
      {"\xc3\x28", false},
  };
  for (const auto& c : cases) {
    const std::string bytes = c.bytes;
    EXPECT_EQ(browse::IsWellFormedUtf8(bytes), c.valid) << bytes;
    // What is taken for text, the toolkit converts for display.
    if (c.valid && !bytes.empty()) {
      EXPECT_FALSE(wxString::FromUTF8(bytes.data(), bytes.size()).empty()) << bytes;
    }
  }
}

TEST(Utf8TextTest, FoldingLowersEachCharacterInAnyLocale) {
  const struct {
    const char* text;
    const char* folded;
  } cases[] = {
      {"", ""},
      {"ABC xyz 123 (All)", "abc xyz 123 (all)"},
      {"Ärger ÖL Übel", "ärger öl übel"},
      {"ÉLECTRO", "électro"},
      {"ΣΊΣΥΦΟΣ", "σίσυφοσ"},  // character by character: no final sigma
      {"Kōji ARAKAWA", "kōji arakawa"},
      {"ЖУРНАЛ", "журнал"},
      {"ブック プレイリスト", "ブック プレイリスト"},
      {"İ", "i"},
      {"\x01TAB\tEND", "\x01tab\tend"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(browse::FoldCase(c.text), c.folded) << c.text;
  }
}

}  // namespace
