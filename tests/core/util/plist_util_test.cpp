// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/util/plist_util.h"

#include <gtest/gtest.h>

#include <string>

TEST(PlistUtilTest, AStringWithANulByteEndsThere) {
  // {"DeviceName": "ab\0cd"} as a device may send it; libplist's own string
  // getter asserts on it.
  const std::string list(
      "bplist00\xd1\x00\x00\x00\x01\x00\x00\x00\x02\x5a"
      "DeviceName\x55"
      "ab\x00"
      "cd\x00\x00\x00\x08\x00\x00\x00\x11\x00\x00\x00\x1c\x00\x00\x00\x00\x00\x00\x04\x04"
      "\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x22",
      78);
  plist_t root = nullptr;
  plist_from_bin(list.data(), static_cast<uint32_t>(list.size()), &root);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(plist_util::String(root, "DeviceName"), "ab");
  wxString name;
  EXPECT_TRUE(plist_util::ReadString(root, "DeviceName", &name));
  plist_free(root);
}
