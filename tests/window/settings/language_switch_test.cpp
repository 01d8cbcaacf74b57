// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/translation.h>

#include <string>

#include "app/transfer_app.h"
#include "app/transfer_frame.h"
#include "core/util/zl_app_path.h"
#include "support/gui_test_support.h"
#include "support/test_support.h"
#include "window/base/zl_menu_bar.h"
#include "window/base/zl_menu_button.h"
#include "window/base/zl_title_bar.h"
#include "window/option_dialog.h"
#include "window/tool_bar.h"

namespace {

// What the user sees of a few texts in each language.
struct Looks {
  int code;
  const char* file_menu;
  const char* check_all;
  const char* refresh;
  const char* getting_started;
  const char* ask_me;
};

const Looks kLooks[] = {
    {46, "文件(F)", "全选", "刷新", "快速入门", "询问我"},
    {47, "檔案(F)", "全選", "重新整理", "快速入門", "詢問我"},
    {89, "Datei", "Alle markieren", "Aktualisieren", "Erste Schritte", "Nachfragen"},
    {58, "File", "Check All", "Refresh", "Getting Started", "Ask me"},
    {80, "Fichier", "Tout cocher", "Actualiser", "Prise en main", "Me demander"},
    {110, "File", "Seleziona tutto", "Aggiorna", "Per iniziare", "Chiedi"},
    {112, "ファイル(F)", "すべてチェック", "更新", "はじめに", "確認する"},
};

const Looks& LooksOf(int code) {
  for (const Looks& looks : kLooks) {
    if (looks.code == code) return looks;
  }
  return kLooks[3];
}

bool HasStaticText(wxWindow* window, const wxString& label) {
  for (wxWindow* child : window->GetChildren()) {
    if (wxDynamicCast(child, wxStaticText) != nullptr && child->GetLabel() == label) return true;
    if (HasStaticText(child, label)) return true;
  }
  return false;
}

// Every control with a text, at any depth, is at least as large as its text
// needs; a line that shortens its text in the middle is meant to be
// narrower, but never lower.
void ExpectLabelsWhole(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    ExpectLabelsWhole(child);
    if (child->GetLabel().empty()) continue;
    const bool shortened =
        wxDynamicCast(child, wxStaticText) != nullptr && child->HasFlag(wxST_ELLIPSIZE_MIDDLE);
    child->InvalidateBestSize();
    const wxSize need = child->GetBestSize();
    if (!shortened) {
      EXPECT_GE(child->GetSize().x, need.x) << child->GetLabel();
    }
    EXPECT_GE(child->GetSize().y, need.y) << child->GetLabel();
  }
}

class LanguageSwitchTest : public testing::Test {
 protected:
  void SetUp() override {
    glidepath_test::UseTemporaryDocuments();
    ASSERT_TRUE(TransferApp::InitServices());
    // The catalogues as the build stages them; the test program does not
    // live in the application folder.
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(GLIDEPATH_STAGE_DIR "/Language");
  }
  void TearDown() override {
    EXPECT_TRUE(glidepath_test::TakeDownMainWindow());
    wxTheApp->SetTopWindow(nullptr);
  }

  TransferFrame* Build() {
    auto* frame = new TransferFrame(nullptr, wxID_ANY, TransferApp::GetTitle(), wxDefaultPosition,
                                    wxDefaultSize);
    wxGetApp().frame_ = frame;
    wxTheApp->SetTopWindow(frame);
    frame->Show();
    EXPECT_TRUE(glidepath_test::PumpUntilIdle());
    return frame;
  }

  // Picks a language item of the Advanced menu, as a click on it does.
  static void Choose(int code) {
    wxCommandEvent pick(wxEVT_MENU, code);
    wxGetApp().tool_bar_->GetEventHandler()->ProcessEvent(pick);
    // The switch is queued behind the menu's own events.
    EXPECT_TRUE(glidepath_test::PumpUntilIdle());
  }

  // Everything that shows the language `code`, checked as the user sees it.
  static void ExpectShown(int code) {
    SCOPED_TRACE(code);
    const Looks& looks = LooksOf(code);
    const TransferApp& app = wxGetApp();
    ASSERT_NE(app.tool_bar_, nullptr);

    wxMenu* languages = app.tool_bar_->language_menu();
    ASSERT_NE(languages, nullptr);
    for (wxMenuItem* item : languages->GetMenuItems()) {
      EXPECT_EQ(item->IsChecked(), item->GetId() == code) << item->GetItemLabelText();
    }
    const auto& buttons = app.tool_bar_->menu_bar()->buttons();
    ASSERT_FALSE(buttons.empty());
    EXPECT_EQ(buttons.front()->GetLabel().utf8_string(), looks.file_menu);
    ASSERT_NE(app.edit_menu_, nullptr);
    EXPECT_EQ(app.edit_menu_->GetLabelText(kCheckAllId).utf8_string(), looks.check_all);
    EXPECT_EQ(app.refresh_button_->GetLabel().utf8_string(), looks.refresh);
    EXPECT_TRUE(HasStaticText(reinterpret_cast<wxWindow*>(app.no_device_view_),
                              wxString::FromUTF8(looks.getting_started)));
    EXPECT_EQ(app.title_bar_->title_text()->GetLabel(), "Ardentix Glidepath");
  }
};

TEST_F(LanguageSwitchTest, StartsInTheLanguageOfTheFile) {
  const struct {
    std::string file;
    int code;
  } cases[] = {{"89", 89}, {"  110abc", 110}, {"112", 112}};
  for (const auto& c : cases) {
    glidepath_test::WriteFile(ZLAppPath::GetLanguageFilePath(), c.file);
    Build();
    ExpectShown(c.code);
    EXPECT_TRUE(glidepath_test::TakeDownMainWindow());
  }
}

TEST_F(LanguageSwitchTest, ChoosingALanguageRelabelsEveryViewAndIsStored) {
  Build();
  ExpectShown(58);
  // Every language in menu order, then the current one again.
  for (int code : {46, 47, 89, 58, 80, 110, 112, 112}) {
    Choose(code);
    EXPECT_EQ(glidepath_test::ReadFile(ZLAppPath::GetLanguageFilePath()), std::to_string(code));
    ExpectShown(code);
  }
}

// The Options dialog in each language: translated, and every control at
// least as large as its text needs.
TEST_F(LanguageSwitchTest, OptionsDialogShowsEveryLabelWhole) {
  Build();
  for (const Looks& looks : kLooks) {
    SCOPED_TRACE(looks.code);
    wxGetApp().frame_->SelectLanguage(looks.code);
    OptionDialog dialog(wxGetApp().frame_, wxID_ANY, _("Option"));
    dialog.Show();
    ASSERT_TRUE(glidepath_test::PumpUntilIdle());
    auto* rules = wxDynamicCast(dialog.FindWindow(kCopyRuleRadioBoxId), wxRadioBox);
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->GetString(0).utf8_string(), looks.ask_me);
    ExpectLabelsWhole(&dialog);
    dialog.Hide();
  }
}

}  // namespace
