// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <memory>
#include <vector>

#include "support/gui_test_support.h"
#include "window/base/dh_word_button.h"
#include "window/base/zl_button.h"
#include "window/shell/shell_test_support.h"

namespace {

using glidepath_test::PumpUntilIdle;
using glidepath_test::WaitUntil;
using shell_test::Grab;
using shell_test::MoveTo;
using shell_test::Press;
using shell_test::Release;
using shell_test::Solid;

// Checks two button classes drawn from bitmaps: which pointer steps count as a click, which state
// and look follow, how large a button gets and what is reported when its look is missing. Each
// test puts a button on the panel of a shared fixture, which collects button events as ids in
// clicks_. Pointer steps go through the shell_test helpers, and the event queue is pumped or the
// window grabbed before results are read, because state and painting change only as events are
// handled. Looks are flat colours, so one sampled pixel tells which bitmap was drawn.
const wxColour kNormal(200, 40, 40);
const wxColour kCurrent(40, 200, 40);
const wxColour kPressed(40, 40, 200);
const wxColour kMiddle(0, 250, 0);
const wxColour kRightCap(0, 0, 250);

// A look cut as the export button's: left cap 10 (in the look's own colour),
// middle slice 2, right cap 8.
wxBitmap SlicedLook(int height, const wxColour& cap) {
  wxImage image(20, height);
  image.SetRGB(wxRect(0, 0, 10, height), cap.Red(), cap.Green(), cap.Blue());
  image.SetRGB(wxRect(10, 0, 2, height), kMiddle.Red(), kMiddle.Green(), kMiddle.Blue());
  image.SetRGB(wxRect(12, 0, 8, height), kRightCap.Red(), kRightCap.Green(), kRightCap.Blue());
  // SetAlpha without an argument only allocates the channel, so its values mean nothing until the
  // fill below makes the 20 by height pixels opaque.
  image.SetAlpha();
  std::fill_n(image.GetAlpha(), 20 * height, 255);
  return wxBitmap(image, 32);
}

// Compares channel by channel and accepts a difference of up to 8 either way: for kNormal, a red
// from 192 to 208 passes. The test colours lie much further apart, so a match still tells them
// from one another. The point must lie inside the image.
bool Near(const wxImage& image, const wxPoint& at, const wxColour& colour) {
  const int tolerance = 8;
  return std::abs(image.GetRed(at.x, at.y) - colour.Red()) <= tolerance &&
         std::abs(image.GetGreen(at.x, at.y) - colour.Green()) <= tolerance &&
         std::abs(image.GetBlue(at.x, at.y) - colour.Blue()) <= tolerance;
}

// Gives each test a borderless frame with one panel as parent for its buttons. The buttons are
// children of the panel and are deleted with the frame, so tests create them with new and do not
// delete them.
class ButtonsTest : public testing::Test {
 protected:
  void SetUp() override {
    shell_test::Park();
    frame_ = new wxFrame(nullptr, wxID_ANY, "buttons", wxPoint(100, 100), wxSize(400, 200),
                         wxBORDER_NONE);
    panel_ = new wxPanel(frame_, wxID_ANY, wxPoint(0, 0), wxSize(400, 200));
    // Command events climb from a button to its parent, so one handler on the panel hears whatever
    // button a test adds and notes its id in click order.
    panel_->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { clicks_.push_back(event.GetId()); });
    frame_->Show();
    ASSERT_TRUE(PumpUntilIdle());
  }
  void TearDown() override {
    // Destroy only schedules a top-level window for deletion, hence the check that the frame has
    // really gone before the next test opens its own.
    frame_->Destroy();
    EXPECT_TRUE(glidepath_test::Gone(frame_));
  }

  // Looks of the picture buttons; they outlive the buttons.
  wxBitmap background_ = Solid(wxSize(8, 8), *wxLIGHT_GREY);
  // The 40 by 24 size is what the ZLButton test expects the button to take on.
  wxBitmap normal_ = Solid(wxSize(40, 24), kNormal);
  wxBitmap current_ = Solid(wxSize(40, 24), kCurrent);
  wxBitmap pressed_ = Solid(wxSize(40, 24), kPressed);
  wxFrame* frame_ = nullptr;
  wxPanel* panel_ = nullptr;
  std::vector<int> clicks_;
};

// Pointer steps of one scenario, relative to the button.
enum Step { kIn, kOut, kDown, kUp };

// One row of the scenario table: the steps, the clicks they must produce and the state each button
// class must end in. The states are kept apart because the classes differ: after a plain click
// ZLButton ends in 1 and DhWordButton in 3.
struct ClickCase {
  const char* name;
  std::vector<Step> steps;
  int clicks;
  int zl_state;
  int dh_state;
};

class ClickRuleTest : public ButtonsTest, public testing::WithParamInterface<ClickCase> {
 protected:
  // Plays the steps of the current parameter on the button, emptying the event queue after each
  // one so that the button has handled a step before the next begins. A failed assertion in here
  // leaves only this helper; the calling test goes on to its own checks.
  void Play(wxWindow* button) {
    for (Step step : GetParam().steps) {
      switch (step) {
        case kIn:
          MoveTo(shell_test::CentreOf(button));
          break;
        case kOut:
          // For a button at (50, 40) this is (20, 130) on the panel: left of the button and below
          // it, yet still inside the frame.
          MoveTo(button->ClientToScreen(wxPoint(0, 0)) + wxPoint(-30, 90));
          break;
        case kDown:
          Press();
          break;
        case kUp:
          Release();
          break;
      }
      ASSERT_TRUE(PumpUntilIdle());
    }
  }
};

// Runs a scenario on the picture button and checks click count, final state and what is on screen.
TEST_P(ClickRuleTest, ZLButton) {
  auto* button =
      new ZLButton(&background_, &normal_, &current_, &pressed_, panel_, 102, wxPoint(50, 40));
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_EQ(button->GetSize(), wxSize(40, 24));
  Play(button);
  // Builds a vector with the id repeated once per expected click; zero clicks gives an empty
  // vector, so a stray click fails too.
  EXPECT_EQ(clicks_, std::vector<int>(GetParam().clicks, 102));
  EXPECT_EQ(button->state(), GetParam().zl_state);
  // Only the kCurrent state shows the hover look at the end of a scenario; the other end state,
  // after a release outside, must be back to the normal look. The sample point is the centre of
  // the 40 by 24 button.
  const wxColour& look = GetParam().zl_state == ZLButton::kCurrent ? kCurrent : kNormal;
  EXPECT_TRUE(Near(Grab(button), wxPoint(20, 12), look));
}

// Runs the same scenarios on the word button, which is created in two steps and gets its look, cut
// at 10 and 2 pixels, before its text.
TEST_P(ClickRuleTest, DhWordButton) {
  auto* button = new DhWordButton;
  button->Create(panel_, 101, wxPoint(50, 40));
  button->SetStatusBitmap(SlicedLook(28, kNormal), 10, 2, SlicedLook(28, kCurrent),
                          SlicedLook(28, kPressed));
  button->SetText("Export", button->GetFont());
  ASSERT_TRUE(PumpUntilIdle());
  Play(button);
  EXPECT_EQ(clicks_, std::vector<int>(GetParam().clicks, 101));
  EXPECT_EQ(button->state(), GetParam().dh_state);
}

// Dragging off cancels the press: coming back and releasing inside gives 0 clicks and leaves both
// buttons in state 1, just as if nothing had been pressed. The lambda turns the name field into
// the test name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, ClickRuleTest,
    testing::Values(ClickCase{"PressAndReleaseInside", {kIn, kDown, kUp}, 1, 1, 3},
                    ClickCase{"DraggedOffAndReleasedOutside", {kIn, kDown, kOut, kUp}, 0, 0, 4},
                    ClickCase{"DraggedOffAndBack", {kIn, kDown, kOut, kIn, kUp}, 0, 1, 1},
                    ClickCase{"ReleaseWithoutPress", {kIn, kUp}, 0, 1, 1}),
    [](const testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

struct SizeCase {
  const char* text;
};

class WordButtonSizeTest : public ButtonsTest, public testing::WithParamInterface<const char*> {};

// The width must be left cap, text and right cap: a text 30 pixels wide gives 10 + 30 + 8 = 48,
// with the right cap starting at 40 and sampled at 44. An empty text leaves just the two caps, 18
// pixels, and the loop over the middle does not run.
TEST_P(WordButtonSizeTest, CapsAroundTheTextWithTheMiddleSliceUnderIt) {
  auto* button = new DhWordButton;
  button->Create(panel_, 101, wxPoint(10, 10));
  button->SetStatusBitmap(SlicedLook(28, kNormal), 10, 2, wxNullBitmap, wxNullBitmap);
  button->set_text_y(6);
  const wxString text = wxString::FromUTF8(GetParam());
  button->SetText(text, button->GetFont());
  const int text_width = text.empty() ? 0 : button->GetTextExtent(text).x;

  EXPECT_EQ(button->GetSize(), wxSize(10 + text_width + 8, 28));
  EXPECT_EQ(button->GetBestSize(), button->GetSize());
  EXPECT_EQ(button->text_position(), wxPoint(10, 6));
  const wxImage look = button->normal_look().ConvertToImage();
  EXPECT_TRUE(Near(look, wxPoint(4, 14), kNormal));
  EXPECT_TRUE(Near(look, wxPoint(10 + text_width + 4, 14), kRightCap));
  // The slice is 2 pixels wide in the source, so finding its colour every 7 pixels shows that it
  // was carried on under the whole text.
  for (int x = 10; x < 10 + text_width; x += 7) {
    EXPECT_TRUE(Near(look, wxPoint(x, 14), kMiddle)) << "x " << x;
  }
}

// The last two literals have no comma between them and join into one text, so four cases run. That
// text is given as UTF-8 bytes, which is why the test converts its parameter with FromUTF8.
INSTANTIATE_TEST_SUITE_P(Texts, WordButtonSizeTest,
                         testing::Values("", "Export", "Exportieren",
                                         "\xe3\x82\xa8\xe3\x82\xaf\xe3\x82\xb9\xe3\x83\x9d"
                                         "\xe3\x83\xbc\xe3\x83\x88"));

// Follows one button through hover, press, release, disabling and enabling, comparing state and
// painted look at each stage.
TEST_F(ButtonsTest, WordButtonLooksPerState) {
  auto* button = new DhWordButton;
  button->Create(panel_, 101, wxPoint(50, 40));
  // No pressed look: pressing shows the normal one.
  button->SetStatusBitmap(SlicedLook(28, kNormal), 10, 2, SlicedLook(28, kCurrent), wxNullBitmap);
  button->SetText("Export", button->GetFont());
  // Lies in the left cap, the one part whose colour differs between the looks.
  const wxPoint cap(4, 14);

  // Grab waits until the windows are at rest: the input handled and the
  // button painted.
  EXPECT_TRUE(Near(Grab(button), cap, kNormal));
  MoveTo(shell_test::CentreOf(button));
  EXPECT_TRUE(Near(Grab(button), cap, kCurrent));
  EXPECT_EQ(button->state(), DhWordButton::kCurrent);
  Press();
  EXPECT_TRUE(Near(Grab(button), cap, kNormal));
  EXPECT_EQ(button->state(), DhWordButton::kPressed);
  Release();
  ASSERT_TRUE(PumpUntilIdle());
  // Released after a click: normal until the pointer leaves and comes back.
  EXPECT_EQ(button->state(), DhWordButton::kReleased);
  EXPECT_TRUE(Near(Grab(button), cap, kNormal));

  button->Disable();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(button->state(), DhWordButton::kDisabled);
  // The disabled look is the normal one dimmed towards grey.
  const wxImage disabled = Grab(button);
  const int red = disabled.GetRed(cap.x, cap.y);
  // Dimming pulls the channels together: red must fall below 180 from 200, and green must rise
  // above 50 from 40. Checking both tells dimming from mere darkening.
  EXPECT_LT(red, kNormal.Red() - 20);
  EXPECT_GT(disabled.GetGreen(cap.x, cap.y), kNormal.Green() + 10);
  button->Enable();
  ASSERT_TRUE(PumpUntilIdle());
  // The pointer has not moved off the button, yet enabling brings back the normal state and not
  // the hover one.
  EXPECT_EQ(button->state(), DhWordButton::kNormal);
  EXPECT_TRUE(Near(Grab(button), cap, kNormal));
}

TEST_F(ButtonsTest, StripBackgroundTakesTheBandAtTheButtonsOffset) {
  // A 42-pixel strip whose every row has its own red.
  wxImage strip(8, 42);
  // Row 41 gets 205, so the reds still fit in a byte.
  for (int row = 0; row < 42; ++row) strip.SetRGB(wxRect(0, row, 8, 1), row * 5, 0, 0);
  panel_->SetBackgroundColour(*wxBLACK);
  auto* button = new DhWordButton;
  button->Create(panel_, 101, wxPoint(60, 6));
  // A look that is transparent everywhere shows only the background.
  wxImage clear(20, 30);
  clear.SetAlpha();
  std::fill_n(clear.GetAlpha(), 20 * 30, 0);
  button->SetStatusBitmap(wxBitmap(clear, 32), 10, 2, wxNullBitmap, wxNullBitmap);
  button->SetBackgroundMode(wxBitmap(strip), BgModeStrip);
  button->SetText("", button->GetFont());
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_EQ(button->GetRect(), wxRect(60, 6, 18, 30));
  const wxImage shot = Grab(button);
  // The button starts at y 6 and is 30 high, so it must show strip rows 6 to 35: red 30 at its top
  // and 175 at its bottom. The tolerance of 3 is below the step of 5 between rows, so a band
  // shifted by one row fails.
  EXPECT_NEAR(shot.GetRed(3, 0), 6 * 5, 3);
  EXPECT_NEAR(shot.GetRed(3, 29), 35 * 5, 3);
}

// Collects wxWidgets assertion messages in a list, so that a test can count the reports a button
// makes.
class MissingLookTest : public ButtonsTest {
 protected:
  void SetUp() override {
    ButtonsTest::SetUp();
    // The handler is a plain function pointer, so the lambda can capture nothing and reaches the
    // list through the static Reports().
    wxSetAssertHandler([](const wxString&, int, const wxString&, const wxString&,
                          const wxString& message) { Reports().push_back(message); });
    // The list outlives a single test, so whatever an earlier one left is dropped here.
    Reports().clear();
  }
  void TearDown() override {
    // The frame goes first, while messages are still being collected; from then on an assertion
    // counts as a test failure again.
    ButtonsTest::TearDown();
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func,
                          const wxString& cond, const wxString& msg) {
      ADD_FAILURE_AT(file.utf8_str(), line) << func << ": " << cond << " " << msg;
    });
  }
  static std::vector<wxString>& Reports() {
    static std::vector<wxString> reports;
    return reports;
  }
  int Count(const wxString& message) const {
    return static_cast<int>(std::count(Reports().begin(), Reports().end(), message));
  }
};

TEST_F(MissingLookTest, AbsentNormalLookIsReportedAndDrawsNothing) {
  auto* button = new ZLButton(nullptr, nullptr, nullptr, nullptr, panel_, 102, wxPoint(5, 5));
  button->GetBestSize();
  // Refresh only marks the button for painting; OnPaint runs later from the event loop, hence the
  // wait.
  button->Refresh();
  ASSERT_TRUE(WaitUntil([this] { return Count("ZLButton::OnPaint():normal != NULL failed") > 0; },
                        "the button to be painted"));
  // Painted a second time: PumpUntilIdle paints whatever waits for it.
  button->Refresh();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(Count("ZLButton::Create():normal != NULL failed"), 1);
  EXPECT_GE(Count("ZLButton::DoGetBestSize():normal != NULL failed"), 1);
  // Reported once, not on every repaint.
  EXPECT_EQ(Count("ZLButton::OnPaint():normal != NULL failed"), 1);
  // Even without a look to measure, the button must end up with some width.
  EXPECT_GT(button->GetSize().x, 0);
}

// A default-constructed bitmap is not null but fails IsOk(), so it gets past the null check and
// must be caught by the second one.
TEST_F(MissingLookTest, InvalidNormalLookIsReported) {
  wxBitmap invalid;
  new ZLButton(nullptr, &invalid, nullptr, nullptr, panel_, 102, wxPoint(5, 5));
  ASSERT_TRUE(WaitUntil([this] { return Count("ZLButton::OnPaint():normal->IsOk() failed") > 0; },
                        "the button to be painted"));
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(Count("ZLButton::Create():normal->IsOk() failed"), 1);
  EXPECT_EQ(Count("ZLButton::OnPaint():normal->IsOk() failed"), 1);
}

}  // namespace
