// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/util/zl_app_path.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "support/test_support.h"

namespace {

// Checks the paths the program derives from the documents folder and from its executable, and how
// the documents folder itself is found. The fixture points the documents at a temporary folder
// before each test, so the folders that the path getters create land there and expected paths can
// be built from `documents_`. The last test needs no fixture: it hands the home folder, the
// configuration folder and the variable's value straight to the lookup.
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
  // Must come before the first getter: it shows that the folders found below were made by the call
  // and were not there already.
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
  // The file written between the two calls would be lost if the getter emptied or made the folder
  // anew.
  EXPECT_EQ(ZLAppPath::GetDataDir(), documents_ + "/Ardentix/Ardentix Glidepath");
  EXPECT_EQ(glidepath_test::ReadFile(ZLAppPath::GetDataDir() + "/keep"), "x");
}

TEST_F(ZLAppPathTest, ApplicationFilesLieAboveTheExecutablesFolder) {
  const wxString app = ZLAppPath::GetAppDir();
  // Cutting the last path component gives the parent: an executable in /x/bin would give /x.
  EXPECT_EQ(ZLAppPath::GetExecutionDir().BeforeLast('/'), app);
  EXPECT_EQ(ZLAppPath::GetThemesDir(), app + "/Themes");
  EXPECT_EQ(ZLAppPath::GetUrlFilePath(), app + "/option.cfg");
  EXPECT_EQ(ZLAppPath::MacGetThemesDir(), ZLAppPath::GetExecutionDir() + "/Themes");
}

// The documents folder as `xdg-user-dir DOCUMENTS` finds it: what
// user-dirs.dirs names, else XDG_DOCUMENTS_DIR, else the home folder.
TEST(XdgDocumentsTest, FoundAsTheUserDirsToolFindsIt) {
  const wxString config = glidepath_test::MakeTempFolder();
  const std::string home = "/home/ada";
  struct Case {
    const char* what;
    // Differs from an empty text, which would still write a file.
    const char* file;  // nullptr: no user-dirs.dirs
    const char* variable;
    std::string folder;
  };
  // A value from the file wins over the variable, and the last of several lines counts. A slash at
  // the end is dropped, so "$HOME/" gives /home/ada.
  const Case cases[] = {
      {"the file, relative to home", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "/elsewhere",
       home + "/Dokumente"},
      {"the file, absolute and quoted", "# comment\nXDG_DOCUMENTS_DIR=\"/data/My \\\"Docs\\\"/\"\n",
       "", "/data/My \"Docs\""},
      {"the file, its last line",
       "XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"${HOME}/B\"\n", "", home + "/B"},
      {"the file without the folder", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", "/from/environment",
       "/from/environment"},
      {"a relative value is not a folder", "XDG_DOCUMENTS_DIR=\"Documents\"\n", "", home},
      {"no file, the variable", nullptr, "/from/environment", "/from/environment"},
      {"nothing: the home folder", nullptr, "", home},
      {"the home folder as the value", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "", home},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const wxString file = config + "/user-dirs.dirs";
    if (c.file != nullptr) {
      glidepath_test::WriteFile(file, c.file);
    } else {
      // All cases share one folder, so the file of the case before would otherwise still be found
      // here.
      wxRemoveFile(file);
    }
    EXPECT_EQ(ZLAppPath::XdgDocumentsDir(home, config.utf8_string(), c.variable), c.folder);
  }
  // Without XDG_CONFIG_HOME the file is in ~/.config.
  const std::string other_home = (config + "/home").utf8_string();
  // Neither the home folder nor .config exists yet, so the full path is made.
  wxFileName::Mkdir(wxString::FromUTF8(other_home + "/.config"), wxS_DIR_DEFAULT,
                    wxPATH_MKDIR_FULL);
  glidepath_test::WriteFile(wxString::FromUTF8(other_home + "/.config/user-dirs.dirs"),
                            "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
  // The empty second argument stands for an unset XDG_CONFIG_HOME; $HOME in the file then expands
  // to the home folder passed in.
  EXPECT_EQ(ZLAppPath::XdgDocumentsDir(other_home, "", ""), other_home + "/Docs");
}

}  // namespace
