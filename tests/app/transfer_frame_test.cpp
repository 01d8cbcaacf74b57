// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/transfer_frame.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/splitter.h>

#include "app/transfer_app.h"
#include "core/util/zl_app_path.h"
#include "support/gui_test_support.h"
#include "support/test_support.h"
#include "window/left_pane.h"
#include "window/right_pane.h"

namespace {

// The main window is a top-level window on the heap that no test deletes; TearDown takes it down
// after each test, even one stopped early by a failed ASSERT.
class TransferFrameTest : public testing::Test {
 protected:
  void SetUp() override {
    // The temporary documents folder comes first, so the services and the window that follow start
    // with it in place.
    glidepath_test::UseTemporaryDocuments();
    ASSERT_TRUE(TransferApp::InitServices());
  }
  void TearDown() override { EXPECT_TRUE(glidepath_test::TakeDownMainWindow()); }
  TransferFrame* Build() {
    auto* frame = new TransferFrame(nullptr, wxID_ANY, TransferApp::GetTitle(), wxDefaultPosition,
                                    wxDefaultSize);
    // The tests reach the window's parts through the application object. The window is not shown
    // here, so a test that needs layout or detection calls Show itself.
    wxGetApp().frame_ = frame;
    return frame;
  }
};

TEST_F(TransferFrameTest, BuildsEveryRegisteredPart) {
  TransferFrame* frame = Build();
  EXPECT_EQ(frame->GetTitle(), "Ardentix Glidepath");
  EXPECT_EQ(frame->GetName(), "frame");
  const TransferApp& app = wxGetApp();
  EXPECT_NE(app.title_bar_, nullptr);
  EXPECT_NE(app.tool_bar_, nullptr);
  EXPECT_NE(app.status_bar_, nullptr);
  EXPECT_NE(app.left_pane_, nullptr);
  EXPECT_NE(app.right_pane_, nullptr);
  EXPECT_NE(app.device_combo_box_, nullptr);
  EXPECT_NE(app.refresh_button_, nullptr);
  EXPECT_NE(app.navigation_tree_, nullptr);
  EXPECT_NE(app.no_device_view_, nullptr);
  EXPECT_NE(app.device_info_view_, nullptr);
  EXPECT_NE(app.device_content_view_, nullptr);
  EXPECT_NE(app.public_list_view_, nullptr);
  EXPECT_EQ(app.progress_dialog_, nullptr);
}

TEST_F(TransferFrameTest, WithoutALanguageFileTheWindowIsEnglishAndStoresIt) {
  // Without this precondition a file already holding 58 would let the later check pass with
  // nothing written.
  ASSERT_FALSE(wxFileExists(ZLAppPath::GetLanguageFilePath()));
  Build();
  EXPECT_EQ(glidepath_test::ReadFile(ZLAppPath::GetLanguageFilePath()), "58");
}

TEST_F(TransferFrameTest, ClientAreaKeepsItsMinimumAndSplit) {
  TransferFrame* frame = Build();
  // Deliberately smaller than the 800 by 450 checked below, so the client area can pass only if
  // its minimum holds against the window's size.
  frame->SetSize(300, 200);
  frame->Show();
  ASSERT_TRUE(glidepath_test::PumpUntilIdle());
  auto* client = wxDynamicCast(wxGetApp().left_pane_->GetParent(), wxSplitterWindow);
  ASSERT_NE(client, nullptr);
  EXPECT_GE(client->GetSize().x, 800);
  EXPECT_GE(client->GetSize().y, 450);
  // 200 pixels unless the selector and the refresh button need more.
  EXPECT_GE(client->GetSashPosition(), 200);
  // The button's position is relative to its parent, so its right edge is compared with that
  // pane's client width: past it, the button would be cut off.
  const wxWindow* refresh = wxGetApp().refresh_button_;
  EXPECT_LE(refresh->GetPosition().x + refresh->GetSize().x,
            wxGetApp().left_pane_->GetClientSize().x);
  // Of a change in width, the left side takes a fifth: 100 pixels more give it 20.
  EXPECT_DOUBLE_EQ(client->GetSashGravity(), 0.2);
}

TEST_F(TransferFrameTest, FirstDetectionWaitsUntilTheWindowIsShown) {
  TransferFrame* frame = Build();
  // Nothing must start: everything queued and every idle turn is handled.
  ASSERT_TRUE(glidepath_test::PumpUntilIdle());
  EXPECT_FALSE(frame->detection_started());
  frame->Show();
  EXPECT_TRUE(glidepath_test::WaitUntil([frame] { return frame->detection_started(); },
                                        "the detection to start"));
  EXPECT_TRUE(frame->detection_started());
}

}  // namespace
