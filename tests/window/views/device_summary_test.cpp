// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "window/base/zl_histogram_ctrl.h"
#include "window/device_info_view.h"

namespace {

using PlistPtr = std::unique_ptr<void, decltype(&plist_free)>;

// Builds the device dictionary that the tests pass to the view. Each value node belongs to the
// dictionary once it is set, so the one plist_free in the returned pointer releases them all. The
// kinds are fixed shares of the capacity: 16 GB gives 4 GB Audio, 2 GB Video, no Photos and 2 GB
// Others. `available` is passed separately and need not add up with them.
PlistPtr Info(const char* type, uint64_t capacity, uint64_t available) {
  plist_t info = plist_new_dict();
  plist_dict_set_item(info, "DeviceName", plist_new_string("Kitchen iPad"));
  plist_dict_set_item(info, "Type", plist_new_string(type));
  plist_dict_set_item(info, "Catacity", plist_new_uint(capacity));
  plist_dict_set_item(info, "Version", plist_new_string("17.5.1"));
  plist_dict_set_item(info, "SerialNumber", plist_new_string("SN123"));
  plist_dict_set_item(info, "Audio", plist_new_uint(capacity / 4));
  plist_dict_set_item(info, "Video", plist_new_uint(capacity / 8));
  plist_dict_set_item(info, "Photos", plist_new_uint(0));
  plist_dict_set_item(info, "Others", plist_new_uint(capacity / 8));
  plist_dict_set_item(info, "Available", plist_new_uint(available));
  return PlistPtr(info, &plist_free);
}

// Looks at direct children only, in child order; a text nested in a panel would not be found.
std::vector<wxString> Labels(wxWindow* window) {
  std::vector<wxString> labels;
  for (wxWindow* child : window->GetChildren()) {
    if (auto* text = wxDynamicCast(child, wxStaticText)) labels.push_back(text->GetLabel());
  }
  return labels;
}

// Compares whole labels, so "4.00GB" is not found inside a longer text.
bool Shows(wxWindow* window, const wxString& label) {
  const auto labels = Labels(window);
  return std::find(labels.begin(), labels.end(), label) != labels.end();
}

TEST(DeviceSummaryTest, DevicePictureFollowsTheProductType) {
  const struct {
    const char* type;
    int expected;
  } cases[] = {
      {"iPad13,4", 0},    {"iPad mini", 0}, {"iPhone14,2", 1}, {"iPod9,1", 2},
      {"iPhone iPad", 0}, {"ipad", 3},      {"", 3},           {"AppleTV", 3},
  };
  for (const auto& c : cases) {
    // The temporary dictionary lives until the end of the full expression, long enough for the
    // call. The cases pin a case-sensitive match in which iPad wins over iPhone when both words
    // occur.
    EXPECT_EQ(DeviceInfoView::GetDeviceType(Info(c.type, 1, 0).get()), c.expected) << c.type;
  }
  EXPECT_EQ(DeviceInfoView::GetDeviceType(nullptr), 3);
}

TEST(DeviceSummaryTest, ShowsTheValuesAndSplitsTheBar) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "summary", wxDefaultPosition, wxSize(900, 600));
  auto* view = new DeviceInfoView(nullptr, frame, wxID_ANY, wxDefaultPosition, wxDefaultSize);
  frame->Show();
  // 16ULL << 30 is 17179869184 bytes, shown as 16.00GB; the ULL keeps the shift from overflowing
  // an int.
  view->UpdateDeviceInfo(Info("iPad13,4", 16ULL << 30, 0).get());
  EXPECT_TRUE(Shows(view, "Kitchen iPad"));
  EXPECT_TRUE(Shows(view, "iPad13,4"));
  EXPECT_TRUE(Shows(view, "16.00GB"));  // capacity and the total beside the bar
  const auto labels = Labels(view);
  // Shows() is content with one match, so the two places are counted here.
  EXPECT_EQ(std::count(labels.begin(), labels.end(), wxString("16.00GB")), 2);
  EXPECT_TRUE(Shows(view, "4.00GB"));
  EXPECT_TRUE(Shows(view, "0KB"));
  EXPECT_TRUE(Shows(view, "SN123"));

  ZLHistogramCtrl* bar = nullptr;
  for (wxWindow* child : view->GetChildren()) {
    if (auto* found = dynamic_cast<ZLHistogramCtrl*>(child)) bar = found;
  }
  ASSERT_NE(bar, nullptr);
  // Fatal on purpose: the lines below index up to part 4.
  ASSERT_EQ(bar->parts().size(), 5u);
  // 4 GB of 16 GB is 0.25, and 2 GB of 16 GB is 0.125.
  EXPECT_DOUBLE_EQ(bar->parts()[0].ratio, 0.25);
  EXPECT_DOUBLE_EQ(bar->parts()[1].ratio, 0.125);
  EXPECT_DOUBLE_EQ(bar->parts()[4].ratio, 0.0);

  // A device reporting no capacity leaves an empty bar instead of dividing by zero.
  view->UpdateDeviceInfo(Info("iPhone", 0, 0).get());
  for (const ZlHistogramPart& part : bar->parts()) EXPECT_DOUBLE_EQ(part.ratio, 0.0);
  // A null dictionary leaves the labels of the device shown before in place.
  view->UpdateDeviceInfo(nullptr);
  EXPECT_TRUE(Shows(view, "iPhone"));
  frame->Destroy();
}

TEST(DeviceSummaryTest, SegmentsAreTruncatedFractionsOfTheWidth) {
  // Only the ratios matter to the spans, so the first member stays null.
  auto parts = [](std::initializer_list<double> ratios) {
    std::vector<ZlHistogramPart> list;
    for (double r : ratios) list.push_back(ZlHistogramPart{nullptr, r});
    return list;
  };
  using Spans = std::vector<std::pair<int, int>>;
  // A span is a start and a width. On 400 pixels, 0.25 gives 100 from 0, 0.1 gives 40 from 100, 0
  // gives an empty span at 140 and 0.05 gives 20 from there. The last part, 0.9, gets no span.
  EXPECT_EQ(ZLHistogramCtrl::SegmentSpans(parts({0.25, 0.1, 0, 0.05, 0.9}), 400),
            (Spans{{0, 100}, {100, 40}, {140, 0}, {140, 20}}));
  // 0.0025 * 399 is 0.9975, which is cut to 0 and not rounded to 1.
  EXPECT_EQ(ZLHistogramCtrl::SegmentSpans(parts({0.0025, 1}), 399), (Spans{{0, 0}}));
  // Past the end: the segments run on and the bar's edge cuts them.
  EXPECT_EQ(ZLHistogramCtrl::SegmentSpans(parts({0.75, 0.5, 0}), 200),
            (Spans{{0, 150}, {150, 100}}));
  // A device that reports more in one kind than its whole capacity: that
  // segment fills the bar and the next ones start at its end.
  EXPECT_EQ(ZLHistogramCtrl::SegmentSpans(parts({1e12, 1.8e19, 0.5, 0}), 200),
            (Spans{{0, 200}, {200, 200}, {400, 100}}));
  // A single part is also the last one, so it yields no span.
  EXPECT_TRUE(ZLHistogramCtrl::SegmentSpans(parts({0.5}), 200).empty());
  EXPECT_TRUE(ZLHistogramCtrl::SegmentSpans({}, 200).empty());
}

}  // namespace
