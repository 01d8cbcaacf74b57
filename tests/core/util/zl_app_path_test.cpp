#include "core/util/zl_app_path.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include "support/test_support.h"

namespace {

class ZLAppPathTest : public testing::Test {
 protected:
  void SetUp() override { documents_ = glidepath_test::UseTemporaryDocuments(); }
  wxString documents_;
};

TEST_F(ZLAppPathTest, IdentityTexts) {
  EXPECT_EQ(ZLAppPath::GetCorporation(), "Ardentix");
  EXPECT_EQ(ZLAppPath::GetProductAlias(), "Ardentix Glidepath");
  EXPECT_EQ(ZLAppPath::GetWholeProductAlias(), ZLAppPath::GetProductAlias());
}

TEST_F(ZLAppPathTest, OptionsPathCreatesTheWorkingFoldersButNotTheFile) {
  const wxString working = documents_ + "/Ardentix files/Ardentix Glidepath";
  ASSERT_FALSE(wxDirExists(documents_ + "/Ardentix files"));
  EXPECT_EQ(ZLAppPath::GetOptionsFilePath(), working + "/options/options.xml");
  EXPECT_TRUE(wxDirExists(working + "/options"));
  EXPECT_FALSE(wxFileExists(working + "/options/options.xml"));
  EXPECT_EQ(ZLAppPath::GetLanguageFilePath(), working + "/language.txt");
  EXPECT_FALSE(wxFileExists(working + "/language.txt"));
}

TEST_F(ZLAppPathTest, DataAndWorkingFoldersAreSiblingsUnderTheDocuments) {
  EXPECT_EQ(ZLAppPath::GetDataDir(), documents_ + "/Ardentix/Ardentix Glidepath");
  EXPECT_EQ(ZLAppPath::GetTemporaryDir(), documents_ + "/Ardentix files/Ardentix Glidepath");
  EXPECT_TRUE(wxDirExists(documents_ + "/Ardentix/Ardentix Glidepath"));
  // A second call on existing folders changes nothing and gives the same path.
  glidepath_test::WriteFile(ZLAppPath::GetDataDir() + "/keep", "x");
  EXPECT_EQ(ZLAppPath::GetDataDir(), documents_ + "/Ardentix/Ardentix Glidepath");
  EXPECT_EQ(glidepath_test::ReadFile(ZLAppPath::GetDataDir() + "/keep"), "x");
}

TEST_F(ZLAppPathTest, ApplicationFilesLieAboveTheExecutablesFolder) {
  const wxString app = ZLAppPath::GetAppDir();
  EXPECT_EQ(ZLAppPath::GetExecutionDir().BeforeLast('/'), app);
  EXPECT_EQ(ZLAppPath::GetThemesDir(), app + "/Themes");
  EXPECT_EQ(ZLAppPath::GetUrlFilePath(), app + "/option.cfg");
  EXPECT_EQ(ZLAppPath::MacGetThemesDir(), ZLAppPath::GetExecutionDir() + "/Themes");
}

}  // namespace
