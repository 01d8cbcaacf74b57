#include "core/util/zl_string_helper.h"

#include <gtest/gtest.h>

#include "core/util/app_util.h"
#include "core/util/string_util.h"

namespace {

TEST(ZLStringHelperTest, CapacityUsesBinaryUnitsAndTwoDecimals) {
  const struct {
    uint64_t bytes;
    const char* text;
  } cases[] = {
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
  for (const auto& c : cases) {
    EXPECT_EQ(ZLStringHelper::GetCapacityFromBytes(c.bytes), c.text) << c.bytes;
  }
}

TEST(ZLStringHelperTest, DurationIsUnpaddedHoursMinutesSeconds) {
  const struct {
    uint64_t ms;
    const char* text;
  } cases[] = {
      {0, "0:0:0"}, {999, "0:0:0"}, {59999, "0:0:59"}, {3600000, "1:0:0"},
      {3725000, "1:2:5"}, {360000000, "100:0:0"},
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
  EXPECT_EQ(year, std::string(__DATE__).substr(7));
}

TEST(AppUtilTest, ParentOfTurnsBackslashesAndDropsTheLastPart) {
  const struct {
    const char* path;
    const char* parent;
  } cases[] = {
      {"C:\\Program Files\\App\\bin\\app.exe", "C:/Program Files/App/bin"},
      {"C:/Program Files/App/bin", "C:/Program Files/App"},
      {"/opt/ardentix-glidepath/bin/glidepath", "/opt/ardentix-glidepath/bin"},
      {"/glidepath", ""},
      {"glidepath", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AppUtil::ParentOf(c.path), c.parent) << c.path;
}

}  // namespace
