// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/gbsizer.h>
#include <wx/stattext.h>

#include "support/gui_test_support.h"
#include "window/base/zl_border.h"
#include "window/base/zl_button.h"
#include "window/base/zl_fixed_dialog_base.h"
#include "window/base/zl_resizable_frame_base.h"
#include "window/base/zl_title_bar.h"
#include "window/shell/shell_test_support.h"

namespace {

using glidepath_test::Gone;
using glidepath_test::PumpUntilIdle;
using glidepath_test::WaitUntil;
using shell_test::MoveTo;
using shell_test::Press;
using shell_test::Release;
using shell_test::Solid;

// Drives borderless windows with pointer moves, presses and releases and compares the rectangles
// that result. WindowChromeTest shows a ChromeFrame at kStart before each test, and Drag carries
// out the gestures on its caption bar or border strips. The expected rectangles are absolute
// screen positions worked out from kStart, so changing kStart or the strip sizes means recomputing
// the case tables. FixedDialogTest makes its dialogs inside each test, since one test shows its
// dialog modeless and the other modal. The region test needs no window at all.
const wxRect kStart(100, 100, 900, 600);
// Two resize cases depend on this size: 900 - 600 leaves a width of 300, under 400, and 600 - 400
// leaves a height of 200, under 300.
const wxSize kMinimum(400, 300);

wxBitmap* Look(const wxSize& size, const wxColour& colour) {
  // Each call allocates a new bitmap, so no two arguments of a constructor share one.
  return new wxBitmap(Solid(size, colour));
}

// Presses at `from`, moves by `delta` and releases there, each step handled
// before the next.
void Drag(const wxPoint& from, const wxPoint& delta) {
  // The pointer has to be over the target before the press, or the press would go to whatever lies
  // under its old position.
  MoveTo(from);
  // A failed assertion returns from Drag alone. The calling test is marked as failed but still
  // runs the checks that follow.
  ASSERT_TRUE(PumpUntilIdle());
  Press();
  ASSERT_TRUE(PumpUntilIdle());
  MoveTo(from + delta);
  ASSERT_TRUE(PumpUntilIdle());
  Release();
  ASSERT_TRUE(PumpUntilIdle());
}

// A frame laid out like the main window: border strips around a caption bar
// and a client panel.
class ChromeFrame : public ZLResizableFrameBase {
 public:
  ChromeFrame() {
    Create(nullptr, wxID_ANY, "chrome", kStart.GetPosition(), kStart.GetSize(),
           wxBORDER_NONE | wxFRAME_SHAPED);
    // These are the same flag and radius that RoundRectRegionTest probes for its frame region.
    ZLSetRoundRectShape(false, 8.0);
    auto* sizer = new wxGridBagSizer(0, 0);
    const wxSize caption_look(28, 20);
    // The sizes here are the terms CaptionLayoutFromTheRightEdge adds up: a 16 x 16 icon, looks 28
    // wide for the buttons, margins of 5 and kButtonGap between buttons.
    title_bar = new ZLTitleBar(
        ZLTitleBar::kShowIcon | ZLTitleBar::kCentreVertically, Look(wxSize(8, 20), *wxBLUE),
        Look(wxSize(16, 16), *wxWHITE), Look(caption_look, *wxGREEN), Look(caption_look, *wxRED),
        Look(caption_look, *wxBLACK), Look(caption_look, *wxGREEN), Look(caption_look, *wxRED),
        Look(caption_look, *wxBLACK), Look(caption_look, *wxCYAN), Look(caption_look, *wxRED),
        Look(caption_look, *wxBLACK), Look(caption_look, *wxLIGHT_GREY), Look(caption_look, *wxRED),
        Look(caption_look, *wxBLACK), this, wxID_ANY, "Caption", wxDefaultPosition, wxSize(-1, 20),
        wxPoint(5, 5), wxPoint(5, 5), 5, kButtonGap);
    title_bar->set_frame(this);
    title_bar->set_attached(true);
    // Row and column of each side in a grid of four rows and three columns. Sides 0 to 2 are the
    // top left corner, top edge and top right corner, 3 and 4 the left and right edges, and 5 to 7
    // the bottom left corner, bottom edge and bottom right corner. ResizeCase uses the same
    // numbering.
    const int layout[8][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 2}, {3, 0}, {3, 1}, {3, 2}};
    for (int side = 0; side < 8; ++side) {
      const bool corner = side == 0 || side == 2 || side == 5 || side == 7;
      // Corners are fixed at 5 x 5. An edge fixes only its thickness and leaves its length at -1
      // for the sizer to stretch.
      const wxSize size =
          corner ? wxSize(5, 5) : (side == 1 || side == 6 ? wxSize(-1, 5) : wxSize(5, -1));
      borders[side] = new ZLBorder(side, this, size);
      borders[side]->SetBackgroundColour(*wxBLACK);
      borders[side]->set_attached(true);
      // The left and right strips run beside two rows, the caption in row 1 and the client panel
      // in row 2.
      const int span = side == 3 || side == 4 ? 2 : 1;
      sizer->Add(borders[side], wxGBPosition(layout[side][0], layout[side][1]), wxGBSpan(span, 1),
                 wxEXPAND);
    }
    sizer->Add(title_bar, wxGBPosition(1, 1), wxGBSpan(1, 1), wxEXPAND);
    sizer->Add(new wxPanel(this), wxGBPosition(2, 1), wxGBSpan(1, 1), wxEXPAND);
    // Spare room goes to the middle column and the client row, so the caption stays 20 high and
    // the strips 5 thick at any frame size.
    sizer->AddGrowableCol(1);
    sizer->AddGrowableRow(2);
    SetSizer(sizer);
    SetMinSize(kMinimum);
    SetSize(kStart);
    // The handler does not call Skip(), so the default handler cannot destroy the frame and the
    // test can still read the count. The veto makes Close() report a refusal. TearDown gets past
    // this because Destroy() sends no close event.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
      ++close_requests;
      event.Veto();
    });
  }

  static constexpr int kButtonGap = 2;
  ZLTitleBar* title_bar = nullptr;
  // Indexed by side number, 0 to 7. The frame is the parent of these windows and deletes them with
  // itself.
  ZLBorder* borders[8] = {};
  int close_requests = 0;
};

class WindowChromeTest : public testing::Test {
 protected:
  void SetUp() override {
    shell_test::Park();
    frame_ = new ChromeFrame;
    frame_->Show();
    ASSERT_TRUE(PumpUntilIdle());
    // Later expectations are absolute, so a frame placed elsewhere would make them meaningless. A
    // fatal failure here skips the test body, but TearDown still runs.
    ASSERT_EQ(frame_->GetRect(), kStart);
  }
  void TearDown() override {
    // Destroy() defers the deletion of a top-level window, so the check that follows has to wait
    // for it.
    frame_->Destroy();
    EXPECT_TRUE(Gone(frame_));
  }

  ChromeFrame* frame_ = nullptr;
};

// The name becomes part of the test's name, so it must be unique among the cases and hold only
// letters, digits or underscores. The expected point is the frame's top left corner after the
// drag.
struct DragCase {
  const char* name;
  wxPoint delta;
  wxPoint expected;
};

class CaptionDragTest : public WindowChromeTest, public testing::WithParamInterface<DragCase> {};

TEST_P(CaptionDragTest, MovesTheFrameOnlyWithinTheScreen) {
  const DragCase& c = GetParam();
  // With strips of 5 this point is at (305, 115) on the screen, far enough in that the pointer
  // stays on the screen in every case, even where the frame would leave it.
  const wxPoint grip = frame_->title_bar->ClientToScreen(wxPoint(200, 10));
  Drag(grip, c.delta);
  EXPECT_EQ(frame_->GetPosition(), c.expected);
  EXPECT_EQ(frame_->GetSize(), kStart.GetSize());
}

// A move that would leave the screen is refused as a whole, not clamped: (-150, 20) would put x at
// -50, and y stays at 100 too. The limit itself is allowed, as -100 lands on 0, while -101 would
// give -1 and is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptionDragTest,
    testing::Values(DragCase{"Within", wxPoint(50, 30), wxPoint(150, 130)},
                    DragCase{"ToTheCorner", wxPoint(-100, -100), wxPoint(0, 0)},
                    DragCase{"LeftOfTheScreen", wxPoint(-150, 20), wxPoint(100, 100)},
                    DragCase{"AboveTheScreen", wxPoint(20, -101), wxPoint(100, 100)}),
    [](const testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

TEST_F(WindowChromeTest, TheCaptionTextDragsTooAndAMaximizedFrameStays) {
  wxStaticText* title = frame_->title_bar->title_text();
  // The label is a window of its own and receives the mouse events over it, so dragging by the
  // text is a separate path from dragging by the bar.
  Drag(title->ClientToScreen(wxPoint(3, 3)), wxPoint(40, 10));
  EXPECT_EQ(frame_->GetPosition(), wxPoint(140, 110));

  frame_->Maximize(true);
  ASSERT_TRUE(PumpUntilIdle());
  const wxRect maximized = frame_->GetRect();
  Drag(frame_->title_bar->ClientToScreen(wxPoint(200, 10)), wxPoint(50, 50));
  EXPECT_EQ(frame_->GetRect(), maximized);
}

struct ResizeCase {
  int side;
  wxPoint delta;
  wxRect expected;
};

class BorderResizeTest : public WindowChromeTest, public testing::WithParamInterface<ResizeCase> {};

TEST_P(BorderResizeTest, DraggingASideMovesThatSideOnly) {
  const ResizeCase& c = GetParam();
  Drag(shell_test::CentreOf(frame_->borders[c.side]), c.delta);
  EXPECT_EQ(frame_->GetRect(), c.expected) << "side " << c.side;
}

// The edges that are not dragged stay put. Side 0 moved by (20, 10) goes to (120, 110) and shrinks
// to 880 x 590, which keeps the right edge at 1000 and the bottom at 700. In the last case the
// corner would land on (-50, -50).
INSTANTIATE_TEST_SUITE_P(
    Sides, BorderResizeTest,
    testing::Values(ResizeCase{0, wxPoint(20, 10), wxRect(120, 110, 880, 590)},
                    ResizeCase{1, wxPoint(0, -10), wxRect(100, 90, 900, 610)},
                    ResizeCase{2, wxPoint(30, -10), wxRect(100, 90, 930, 610)},
                    ResizeCase{3, wxPoint(20, 0), wxRect(120, 100, 880, 600)},
                    ResizeCase{4, wxPoint(30, 0), wxRect(100, 100, 930, 600)},
                    ResizeCase{5, wxPoint(-20, 10), wxRect(80, 100, 920, 610)},
                    ResizeCase{6, wxPoint(0, 25), wxRect(100, 100, 900, 625)},
                    ResizeCase{7, wxPoint(50, 30), wxRect(100, 100, 950, 630)},
                    // Below the minimum size or off the screen nothing changes.
                    ResizeCase{3, wxPoint(600, 0), kStart}, ResizeCase{6, wxPoint(0, -400), kStart},
                    ResizeCase{0, wxPoint(-150, -150), kStart}));

TEST_F(WindowChromeTest, MaximizeAndRestoreSwapTheButtonsAndTheRectangle) {
  ZLTitleBar* bar = frame_->title_bar;
  EXPECT_TRUE(bar->maximize_button()->IsShown());
  EXPECT_FALSE(bar->restore_button()->IsShown());

  ASSERT_TRUE(shell_test::ClickOn(bar->maximize_button()));
  EXPECT_TRUE(frame_->IsMaximized());
  EXPECT_EQ(frame_->GetRect(), wxDisplay(0u).GetClientArea());
  EXPECT_FALSE(bar->maximize_button()->IsShown());
  EXPECT_TRUE(bar->restore_button()->IsShown());
  // Both positions are read after the bar has grown with the frame, so the hidden button has to be
  // laid out along with the visible one.
  EXPECT_EQ(bar->restore_button()->GetPosition(), bar->maximize_button()->GetPosition());

  // Borders do not resize a maximized frame.
  Drag(shell_test::CentreOf(frame_->borders[7]) - wxPoint(2, 2), wxPoint(-40, -40));
  EXPECT_EQ(frame_->GetRect(), wxDisplay(0u).GetClientArea());

  ASSERT_TRUE(shell_test::ClickOn(bar->restore_button()));
  EXPECT_FALSE(frame_->IsMaximized());
  // This also shows that the drag tried while maximized left the remembered rectangle alone.
  EXPECT_EQ(frame_->GetRect(), kStart);
  EXPECT_TRUE(bar->maximize_button()->IsShown());
  EXPECT_FALSE(bar->restore_button()->IsShown());
}

TEST_F(WindowChromeTest, CaptionLayoutFromTheRightEdge) {
  ZLTitleBar* bar = frame_->title_bar;
  const int width = bar->GetClientSize().x;
  const int gap = ChromeFrame::kButtonGap;
  // On a bar 890 wide (900 less two strips of 5) the buttons start at 857, 827 and 797, each 28 +
  // 2 further left.
  EXPECT_EQ(bar->close_button()->GetPosition(), wxPoint(width - 5 - 28, 0));
  EXPECT_EQ(bar->maximize_button()->GetPosition(), wxPoint(width - 5 - 28 - 28 - gap, 0));
  EXPECT_EQ(bar->minimize_button()->GetPosition(), wxPoint(width - 5 - 28 - 2 * (28 + gap), 0));
  const wxRect title = bar->title_text()->GetRect();
  EXPECT_EQ(title.x, 5 + 16 + 5);
  EXPECT_EQ(title.y, (20 - title.height) / 2);
  // Three button widths and two gaps, not four and three, because maximize and restore share one
  // place.
  EXPECT_EQ(bar->GetBestSize().x,
            5 + 16 + 5 + bar->title_text()->GetBestSize().x + 3 * 28 + 2 * gap + 5);
}

TEST_F(WindowChromeTest, CloseButtonAsksTheFrameToClose) {
  ASSERT_TRUE(shell_test::ClickOn(frame_->title_bar->close_button()));
  EXPECT_EQ(frame_->close_requests, 1);
}

// The probe (2, 2) tells the radii apart. Its pixel centre is about 7.8 from the centre of an
// 8-pixel corner, so inside, but about 13.4 from that of a 12-pixel corner, so outside. The probes
// in row 58 tell square bottom corners from rounded ones.
TEST(RoundRectRegionTest, BottomCornersSquareUnlessAllAreRounded) {
  const wxSize size(100, 60);
  const wxRegion frame = ZLRoundRectRegion(size, false, 8.0);
  const wxRegion dialog = ZLRoundRectRegion(size, true, 12.0);
  struct Probe {
    wxPoint point;
    bool in_frame;
    bool in_dialog;
  } const probes[] = {
      {{1, 1}, false, false},  {{98, 1}, false, false}, {{1, 58}, true, false},
      {{98, 58}, true, false}, {{50, 0}, true, true},   {{0, 30}, true, true},
      {{50, 59}, true, true},  {{2, 2}, true, false},
  };
  for (const Probe& probe : probes) {
    EXPECT_EQ(frame.Contains(probe.point) == wxInRegion, probe.in_frame)
        << probe.point.x << "," << probe.point.y;
    EXPECT_EQ(dialog.Contains(probe.point) == wxInRegion, probe.in_dialog)
        << probe.point.x << "," << probe.point.y;
  }
}

class FixedDialogTest : public testing::Test {
 protected:
  void SetUp() override { shell_test::Park(); }
  ZLFixedDialogBase* Make() {
    // The first bitmap gives the dialog its size. The last pair, (10, 6), is the close button's
    // distance from the right and top edges: 400 - 20 - 10 = 370, hence the rectangle at (370, 6).
    return new ZLFixedDialogBase(Look(wxSize(400, 300), *wxWHITE), Look(wxSize(20, 20), *wxRED),
                                 Look(wxSize(20, 20), *wxGREEN), Look(wxSize(20, 20), *wxBLUE),
                                 nullptr, wxID_ANY, "Fixed", wxPoint(200, 200), true, 12.0,
                                 wxPoint(10, 5), wxPoint(10, 6));
  }
};

TEST_F(FixedDialogTest, SizedByItsBackgroundWithTheCloseButtonInTheCorner) {
  ZLFixedDialogBase* dialog = Make();
  dialog->Show();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(dialog->GetSize(), wxSize(400, 300));
  EXPECT_EQ(dialog->close_button()->GetRect(), wxRect(370, 6, 20, 20));
  EXPECT_EQ(dialog->close_button()->GetId(), 1001);

  // Dragging its surface moves it, without any screen test.
  Drag(dialog->ClientToScreen(wxPoint(200, 150)), wxPoint(-150, 30));
  EXPECT_EQ(dialog->GetPosition(), wxPoint(50, 230));

  // A modeless dialog goes away when closed.
  wxWindowID id = dialog->GetId();
  ASSERT_TRUE(shell_test::ClickOn(dialog->close_button()));
  EXPECT_TRUE(Gone(dialog));
  // The id was read before the click because the dialog can no longer be dereferenced here.
  EXPECT_EQ(wxWindow::FindWindowById(id), nullptr);
}

TEST_F(FixedDialogTest, TheCloseButtonEndsAModalLoopWith1001) {
  ZLFixedDialogBase* dialog = Make();
  int result = 0;
  shell_test::Script script;
  // ShowModal() does not return until the dialog ends, so the click has to be scripted beforehand
  // and played from inside the modal loop.
  script.When([&] { return dialog->IsModal(); }, "the dialog to be shown")
      .Then([&] { MoveTo(shell_test::CentreOf(dialog->close_button())); })
      .Then([] { Press(); })
      .Then([] { Release(); })
      // Runs once the release has been handled: never left hanging in its
      // modal loop if the click went astray.
      .Finally([&] {
        // Ending with 0 lets ShowModal() return, and the check for 1001 then fails instead of the
        // test hanging.
        if (dialog->IsModal()) dialog->EndModal(0);
      });
  EXPECT_TRUE(script.Run([&] { result = dialog->ShowModal(); }));
  EXPECT_EQ(result, 1001);
  // Ending a modal loop only hides the dialog, so unlike the modeless one it has to be destroyed
  // explicitly.
  dialog->Destroy();
  EXPECT_TRUE(Gone(dialog));
}

}  // namespace
