// SPDX-License-Identifier: GPL-3.0-or-later
// The loaders' choice of the next picture: first untried at or after the
// first visible one, else the first untried; nothing tried twice.
#include "core/pictures/picture_load_order.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using pictures::PictureLoadOrder;

TEST(PictureLoadOrderTest, ChoosesFromTheVisiblePictureOnThenFromTheFirst) {
  PictureLoadOrder order(10);
  for (size_t tried : {0, 1, 4, 5, 6, 9}) order.MarkTried(tried, true);
  struct Case {
    long first_visible;
    long next;
  };
  const Case cases[] = {
      {-1, 2},  // nothing visible: from the first
      {0, 2},  {2, 2}, {3, 3}, {4, 7},
      {7, 7},  {8, 8}, {9, 2},  // nothing untried below: the first untried above
      {10, 2},                  // past the end counts as nothing visible
  };
  for (const Case& c : cases) EXPECT_EQ(order.Next(c.first_visible), c.next) << c.first_visible;
  EXPECT_EQ(order.FirstUntriedFrom(9), -1);
  EXPECT_EQ(order.FirstUntriedFrom(-1), -1);
  EXPECT_EQ(order.FirstUntriedFrom(10), -1);
  EXPECT_EQ(order.untried_count(), 4u);
}

TEST(PictureLoadOrderTest, TriesEveryPictureOnceAndKeepsFailuresFailed) {
  PictureLoadOrder order(3);
  EXPECT_TRUE(order.MarkTried(1, false));
  EXPECT_FALSE(order.MarkTried(1, true));  // never retried, never made shown later
  EXPECT_TRUE(order.failed(1));
  EXPECT_FALSE(order.MarkTried(3, true));
  EXPECT_EQ(order.Next(1), 2);
  order.MarkTried(2, true);
  order.MarkTried(0, true);
  EXPECT_TRUE(order.AllTried());
  EXPECT_EQ(order.Next(0), -1);
  EXPECT_FALSE(order.failed(0));
  EXPECT_TRUE(order.tried(2));

  order.Reset(2);
  EXPECT_FALSE(order.tried(1));
  EXPECT_FALSE(order.failed(1));
  EXPECT_EQ(order.Next(1), 1);
}

// Several loaders of one view: a picture given to one is passed over by the
// others, yet counts as untried until its result comes.
TEST(PictureLoadOrderTest, APictureBeingLoadedIsGivenToNoOtherLoader) {
  PictureLoadOrder order(3);
  EXPECT_TRUE(order.MarkLoading(1));
  EXPECT_FALSE(order.MarkLoading(1));
  EXPECT_EQ(order.Next(1), 2);
  EXPECT_TRUE(order.MarkLoading(2));
  EXPECT_TRUE(order.MarkLoading(0));
  EXPECT_EQ(order.Next(0), -1) << "the rest are with other loaders";
  EXPECT_FALSE(order.AllTried());
  EXPECT_FALSE(order.tried(1));
  EXPECT_TRUE(order.loading(1));
  for (size_t i : {2, 0, 1}) EXPECT_TRUE(order.MarkTried(i, i != 0));
  EXPECT_TRUE(order.AllTried());
  EXPECT_TRUE(order.failed(0));
  EXPECT_FALSE(order.MarkLoading(0)) << "a tried picture is never loaded again";
}

TEST(PictureLoadOrderTest, AnEmptyViewIsAllTried) {
  PictureLoadOrder order;
  EXPECT_TRUE(order.AllTried());
  EXPECT_EQ(order.Next(-1), -1);
  EXPECT_EQ(order.Next(0), -1);
}

// The same answers as a scan of every flag, over a long random session of
// scrolling and loading.
TEST(PictureLoadOrderTest, AgreesWithAScanOfEveryPicture) {
  const size_t count = 2000;
  PictureLoadOrder order(count);
  std::vector<bool> tried(count, false);
  auto scan = [&](long start) -> long {
    if (start < 0 || static_cast<size_t>(start) >= count) return -1;
    for (size_t i = static_cast<size_t>(start); i < count; ++i) {
      if (!tried[i]) return static_cast<long>(i);
    }
    return -1;
  };
  std::mt19937 random(7);
  std::uniform_int_distribution<long> visible(-1, static_cast<long>(count) + 5);
  for (size_t step = 0; step < count; ++step) {
    const long first_visible = visible(random);
    long expected = scan(first_visible);
    if (expected < 0) expected = scan(0);
    ASSERT_EQ(order.Next(first_visible), expected) << "step " << step;
    if (expected < 0) break;
    // Most answers are loaded; sometimes a picture elsewhere fails first.
    const size_t chosen = random() % 4 == 0 ? random() % count : static_cast<size_t>(expected);
    EXPECT_EQ(order.MarkTried(chosen, chosen % 3 != 0), !tried[chosen]);
    tried[chosen] = true;
  }
  for (size_t i = 0; i < count; ++i) order.MarkTried(i, true);
  EXPECT_TRUE(order.AllTried());
}

}  // namespace
