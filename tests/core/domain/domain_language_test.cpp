// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/domain/domain_language.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filefn.h>
#include <wx/language.h>

#include <string>

#include "core/util/zl_app_path.h"
#include "support/test_support.h"

namespace {

// Checks how DomainLanguage parses a language code, keeps it in a file and maps it to wxWidgets
// language identifiers. SetDefaultLanguage writes the code as decimal text and ReadLanguageFile
// gets it back, its return value telling whether a file was there. The tests that touch the file
// call UseTemporaryDocuments before they ask for its path, and start with no language file.
TEST(DomainLanguageTest, LanguageFileCodeIsItsLeadingDigits) {
  const struct {
    std::string bytes;
    int code;
  } cases[] = {
      {"58", 58},        {"  110abc", 110},         {"+89", 89}, {"-46", -46}, {"abc", 0}, {"", 0},
      {" \t\n112", 112}, {"12345678901", 12345678}, {"5 8", 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        DomainLanguage::ParseLanguageCode(c.bytes.data(), std::min<size_t>(c.bytes.size(), 8)),
        c.code)
        << '"' << c.bytes << '"';
  }
}

TEST(DomainLanguageTest, StoredCodeRoundTripsThroughTheFile) {
  glidepath_test::UseTemporaryDocuments();
  int code = -1;
  EXPECT_FALSE(DomainLanguage::ReadLanguageFile(&code));
  DomainLanguage::SetDefaultLanguage(58);
  EXPECT_EQ(glidepath_test::ReadFile(ZLAppPath::GetLanguageFilePath()), "58");
  DomainLanguage::SetDefaultLanguage(112);
  // The shorter or longer new code replaces the old text; nothing of "58" remains.
  EXPECT_EQ(glidepath_test::ReadFile(ZLAppPath::GetLanguageFilePath()), "112");
  ASSERT_TRUE(DomainLanguage::ReadLanguageFile(&code));
  EXPECT_EQ(code, 112);
  glidepath_test::WriteFile(ZLAppPath::GetLanguageFilePath(), "  110abc");
  ASSERT_TRUE(DomainLanguage::ReadLanguageFile(&code));
  EXPECT_EQ(code, 110);
}

// A language file that is there but cannot be read gives English, not the
// system's language that a code of 0 would choose.
TEST(DomainLanguageTest, AnUnreadableLanguageFileGivesEnglish) {
  glidepath_test::UseTemporaryDocuments();
  const wxString path = ZLAppPath::GetLanguageFilePath();
  // A file that opens but fails to read: the process's own memory, read at
  // an address nothing is mapped to.
  ASSERT_EQ(symlink("/proc/self/mem", path.fn_str()), 0);
  // No language has the code -1, so a call that left the variable alone would show.
  int code = -1;
  EXPECT_TRUE(DomainLanguage::ReadLanguageFile(&code));
  EXPECT_EQ(code, DomainLanguage::kEnglish) << "read error";
  // The link has to go first, or the write below would follow it into /proc/self/mem.
  ASSERT_TRUE(wxRemoveFile(path));

  // Permissions do not hold the superuser back.
  if (geteuid() != 0) {
    glidepath_test::WriteFile(path, "89");
    ASSERT_EQ(chmod(path.fn_str(), 0), 0);
    // Reset so that the English left by the read above cannot pass for this one's answer.
    code = -1;
    EXPECT_TRUE(DomainLanguage::ReadLanguageFile(&code));
    EXPECT_EQ(code, DomainLanguage::kEnglish) << "no read permission";
  }
}

TEST(DomainLanguageTest, CodesMapToTheToolkitsIdentifiersAndBack) {
  const struct {
    int code;
    int toolkit;
    const char* canonical;
  } cases[] = {
      {46, wxLANGUAGE_CHINESE_SIMPLIFIED, "zh_CN"},
      {47, wxLANGUAGE_CHINESE_TRADITIONAL, "zh_TW"},
      {58, wxLANGUAGE_ENGLISH, "en_GB"},
      {80, wxLANGUAGE_FRENCH, "fr_FR"},
      {89, wxLANGUAGE_GERMAN, "de_DE"},
      {110, wxLANGUAGE_ITALIAN, "it_IT"},
      {112, wxLANGUAGE_JAPANESE, "ja_JP"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DomainLanguage::ToToolkitLanguage(c.code), c.toolkit) << c.code;
    EXPECT_EQ(DomainLanguage::FromToolkitLanguage(c.toolkit), c.code) << c.code;
    EXPECT_EQ(DomainLanguage::CanonicalName(c.code), c.canonical) << c.code;
  }
  // Codes outside the table give the default, even 57, right next to 58; there is no nearest
  // match.
  for (int other : {0, 1, 57, 373, -5}) {
    EXPECT_EQ(DomainLanguage::ToToolkitLanguage(other), wxLANGUAGE_DEFAULT) << other;
  }
  // The same seven codes as in the table above but in another order, which is compared too, so
  // reordering the array fails here.
  EXPECT_EQ(DomainLanguage::match_la_, (std::array<int, 7>{89, 58, 80, 110, 112, 46, 47}));
}

}  // namespace
