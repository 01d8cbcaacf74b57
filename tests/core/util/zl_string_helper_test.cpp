// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/util/zl_string_helper.h"

#include <gtest/gtest.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "core/util/app_util.h"
#include "core/util/string_util.h"

namespace {

// Feeds fixed inputs to text and path helpers and compares the exact strings that come back. This
// capacity table serves two tests, one under the default locale and one under German, so both
// expect the same text. The unit is chosen from the raw byte count before rounding: 1048575 is
// below 1048576, so it is divided by 1024 to 1023.999 and prints as 1024.00KB. Zero has no
// decimals, and sizes past GB stay in GB, as 5120.00GB shows.
const struct {
  uint64_t bytes;
  const char* text;
} kCapacityCases[] = {
    {0, "0KB"},
    {1, "0.00KB"},
    {1023, "1.00KB"},
    {1024, "1.00KB"},
    {1536, "1.50KB"},
    {1048575, "1024.00KB"},
    {1048576, "1.00MB"},
    {1073741823, "1024.00MB"},
    {1073741824, "1.00GB"},
    {17179869184ULL, "16.00GB"},
    {5ULL << 40, "5120.00GB"},
};

TEST(ZLStringHelperTest, CapacityUsesBinaryUnitsAndTwoDecimals) {
  for (const auto& c : kCapacityCases) {
    EXPECT_EQ(ZLStringHelper::GetCapacityFromBytes(c.bytes).ToStdString(), c.text) << c.bytes;
  }
}

// Choosing German switches the C library's number format to a decimal comma;
// sizes keep the point in every language.
TEST(ZLStringHelperTest, CapacityKeepsThePointUnderAGermanLocale) {
  // Declared outside the inner block because the locale lasts as long as this object; its
  // destructor puts the previous one back.
  wxLocale german;
  {
    wxLogNull quiet;
    // Init succeeding is not enough: a trial format must yield a comma, or the loop below would
    // pass without testing anything.
    if (!german.Init(wxLANGUAGE_GERMAN, wxLOCALE_DONT_LOAD_DEFAULT) ||
        wxString::Format("%.2f", 1.5) != "1,50") {
      GTEST_SKIP() << "no German locale here (locale-gen de_DE.UTF-8 provides one)";
    }
  }
  for (const auto& c : kCapacityCases) {
    EXPECT_EQ(ZLStringHelper::GetCapacityFromBytes(c.bytes).ToStdString(), c.text) << c.bytes;
  }
}

// Fractions of a second are cut, not rounded (999 ms is 0:0:0), and hours run past 24: 360000000
// ms is 100:0:0.
TEST(ZLStringHelperTest, DurationIsUnpaddedHoursMinutesSeconds) {
  const struct {
    uint64_t ms;
    const char* text;
  } cases[] = {
      {0, "0:0:0"},       {999, "0:0:0"},     {59999, "0:0:59"},
      {3600000, "1:0:0"}, {3725000, "1:2:5"}, {360000000, "100:0:0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ZLStringHelper::GetTimeFromMilliseconds(c.ms), c.text) << c.ms;
  }
}

TEST(ZLStringHelperTest, FileNameReplacesUnsafeCharactersInPlace) {
  const struct {
    const char* title;
    const char* name;
  } cases[] = {
      {"AC/DC: Live?", "AC_DC_ Live_"},
      {"a\\b|c>d<e?f*g\"h:i\tj", "a_b_c_d_e_f_g_h_i_j"},
      {"  Trailing dots...  ", "  Trailing dots...  "},
      {"", ""},
      // A name of only dots would point at the folder itself or its parent.
      {".", "_"},
      {"..", "__"},
      {"...", "___"},
  };
  for (const auto& c : cases) {
    wxString name = wxString::FromUTF8(c.title);
    // MakeFileName edits its argument and also returns the result, so both are checked after one
    // call.
    const wxString returned = ZLStringHelper::MakeFileName(name);
    EXPECT_EQ(name, wxString::FromUTF8(c.name)) << c.title;
    EXPECT_EQ(returned, name);
  }
  wxString japanese = wxString::FromUTF8("夜に駆ける/YOASOBI");
  ZLStringHelper::MakeFileName(japanese);
  EXPECT_EQ(japanese, wxString::FromUTF8("夜に駆ける_YOASOBI"));
}

TEST(ZLStringHelperTest, MultiLineTextBreaksAtFixedWidths) {
  const wxString a140(140, 'a');
  // A break follows each full width, even at the end of the text; width 0 leaves the text whole.
  EXPECT_EQ(ZLStringHelper::MakeMultiLinesText(a140, 70),
            wxString(70, 'a') + "\n" + wxString(70, 'a') + "\n");
  const wxString a141(141, 'a');
  EXPECT_EQ(ZLStringHelper::MakeMultiLinesText(a141, 70),
            wxString(70, 'a') + "\n" + wxString(70, 'a') + "\na");
  EXPECT_EQ(ZLStringHelper::MakeMultiLinesText("short", 70), "short");
  EXPECT_EQ(ZLStringHelper::MakeMultiLinesText("abcdef", 4), "abcd\nef");
  EXPECT_EQ(ZLStringHelper::MakeMultiLinesText("abc", 0), "abc");
}

TEST(StringUtilTest, CompileYearIsTheBuildDatesYear) {
  const std::string year = StringUtil::GetCompileYear();
  ASSERT_EQ(year.size(), 4u);
  // __DATE__ has the form Mmm dd yyyy, so the year starts at index 7.
  EXPECT_EQ(year, std::string(__DATE__).substr(7));
}

// A backslash is an ordinary character of a local file name, never a separator.
TEST(AppUtilTest, ParentOfDropsThePartAfterTheLastSlash) {
  // Without a slash the parent is empty, and so it is for /glidepath, whose slash is its first
  // character.
  const struct {
    const char* path;
    const char* parent;
  } cases[] = {
      {"/opt/ardentix-glidepath/bin/glidepath", "/opt/ardentix-glidepath/bin"},
      {"/home/ann/back\\slash/App/bin/glidepath", "/home/ann/back\\slash/App/bin"},
      {"/home/ann/App\\bin\\glidepath", "/home/ann"},
      {"/srv/apps\\", "/srv"},
      {"C:/Program Files/App/bin", "C:/Program Files/App"},
      {"/glidepath", ""},
      {"glidepath", ""},
      {"a\\b", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AppUtil::ParentOf(c.path), c.parent) << c.path;
}

}  // namespace
