// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/browse/status_hint.h"

#include <gtest/gtest.h>

#include <wx/translation.h>

namespace {

// Checks the text describing a selection: first a table of counts and sizes against the English
// text, then the same function with a German catalogue loaded. The translations are global to the
// process, so the second test takes its own down when it ends.
TEST(StatusHintTest, TellsHowManyItemsAndTheirTotalSize) {
  const struct {
    int count;
    // In bytes, scaled by 1024: 6 / 1024 is 0.0059, shown as 0.01KB. Zero leaves the total out.
    uint64_t size;
    const char* hint;
  } cases[] = {
      {0, 0, ""},
      {1, 5242880, "Select 1 file, total 5.00MB"},
      {1, 0, "Select 1 file"},
      {2, 0, "Select 2 files"},  // two books: they have no size
      {3, 6, "Select 3 files, total 0.01KB"},
      {50000, 250ULL << 30, "Select 50000 files, total 250.00GB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(browse::StatusHint(c.count, c.size), c.hint) << c.count;
  }
}

TEST(StatusHintTest, SpeaksTheInterfaceLanguage) {
  wxFileTranslationsLoader::AddCatalogLookupPathPrefix(GLIDEPATH_STAGE_DIR "/Language");
  auto* translations = new wxTranslations;
  wxTranslations::Set(translations);
  translations->SetLanguage("de_DE");
  ASSERT_TRUE(translations->AddCatalog("language"));
  EXPECT_EQ(browse::StatusHint(1, 1536).utf8_string(), "1 Datei ausgewählt, insgesamt 1.50KB");
  EXPECT_EQ(browse::StatusHint(4, 0).utf8_string(), "4 Dateien ausgewählt");
  wxTranslations::Set(nullptr);
}

}  // namespace
