// SPDX-License-Identifier: GPL-3.0-or-later
// Property lists from a device are parsed only when their shape is harmless:
// the parser recurses once per level and copies a shared object once per
// reference, so deep nesting or heavy sharing in a small file would end the
// program or exhaust memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plist_values.h"

namespace {

std::string BigEndian(uint64_t value, int bytes) {
  std::string out;
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
    out.push_back(static_cast<char>(value >> shift));
  }
  return out;
}

// A binary property list of the given objects, with four-byte references.
std::string Binary(const std::vector<std::string>& objects, uint64_t top = 0) {
  std::string out = "bplist00", table;
  for (const std::string& object : objects) {
    table += BigEndian(out.size(), 4);
    out += object;
  }
  uint64_t table_offset = out.size();
  out += table + std::string(6, '\0') + '\4' + '\4';
  return out + BigEndian(objects.size(), 8) + BigEndian(top, 8) + BigEndian(table_offset, 8);
}

std::string Array(const std::vector<uint32_t>& refs) {
  std::string out(1, static_cast<char>(0xa0 | refs.size()));
  for (uint32_t ref : refs) out += BigEndian(ref, 4);
  return out;
}

std::string Dict(uint32_t key, uint32_t value) {
  return "\xd1" + BigEndian(key, 4) + BigEndian(value, 4);
}

const std::string kKey =
    "\x55"
    "Books";

// {"Books": [[[...]]]} nested `depth` arrays deep, or with each level
// referring twice to the next one.
std::string BinaryChain(size_t depth, bool twice) {
  std::vector<std::string> objects = {Dict(1, 2), kKey};
  for (size_t i = 0; i < depth; ++i) {
    uint32_t next = static_cast<uint32_t>(objects.size() + 1);
    objects.push_back(twice ? Array({next, next}) : Array({next}));
  }
  objects.push_back(Array({}));
  return Binary(objects);
}

std::string XmlChain(size_t depth) {
  std::string open, close;
  for (size_t i = 0; i < depth; ++i) {
    open += "<array>";
    close += "</array>";
  }
  return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Books</key>" + open + close +
         "</dict></plist>";
}

std::string LibplistBinary() {
  plist_t root = plist_new_dict();
  plist_t books = plist_new_array();
  for (int i = 0; i < 3; ++i) {
    plist_t book = plist_new_dict();
    plist_dict_set_item(book, "Genre", plist_new_string("Fiction"));  // shared when written
    plist_dict_set_item(book, "Path", plist_new_string(("b" + std::to_string(i)).c_str()));
    plist_array_append_item(books, book);
  }
  plist_dict_set_item(root, "Books", books);
  char* data = nullptr;
  uint32_t length = 0;
  plist_to_bin(root, &data, &length);
  std::string out(data, length);
  free(data);
  plist_free(root);
  return out;
}

TEST(PlistShapeTest, OnlyHarmlessShapesAreParsed) {
  struct Case {
    const char* name;
    std::string data;
    bool parsed;
  };
  const Case cases[] = {
      {"xml", XmlChain(3), true},
      {"xml_comment",
       "<?xml version=\"1.0\"?><!-- <array><array> --><plist version=\"1.0\">"
       "<array><dict/><array/></array></plist>",
       true},
      {"binary", LibplistBinary(), true},
      {"binary_chain", BinaryChain(3, false), true},
      {"xml_deep", XmlChain(300), false},
      {"xml_deep_enough_to_overflow_the_stack", XmlChain(200000), false},
      {"binary_deep", BinaryChain(300, false), false},
      {"binary_deep_enough_to_overflow_the_stack", BinaryChain(300000, false), false},
      {"binary_shared_children", BinaryChain(20, true), false},
      {"binary_cycle", Binary({Dict(1, 2), kKey, Array({2})}), false},
      {"binary_reference_out_of_range", Binary({Dict(1, 7), kKey}), false},
      {"binary_top_out_of_range", Binary({Array({})}, 5), false},
      {"binary_truncated", BinaryChain(3, false).substr(0, 40), false},
  };
  for (const Case& c : cases) {
    glidepath::PlistHandle parsed(glidepath::ParsePlist(c.data));
    EXPECT_EQ(parsed != nullptr, c.parsed) << c.name;
  }
}

}  // namespace

TEST(PlistValuesTest, AStringWithANulByteEndsThere) {
  // {"Name": "ab\0cd"}: libplist's own string getter asserts on it.
  const std::string list = Binary({Dict(1, 2),
                                   "\x54"
                                   "Name",
                                   std::string("\x55"
                                               "ab\0cd",
                                               6)});
  glidepath::PlistHandle root(glidepath::ParsePlist(list));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(glidepath::DictString(root.get(), "Name"), "ab");
}
