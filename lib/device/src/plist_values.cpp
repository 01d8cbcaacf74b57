// SPDX-License-Identifier: GPL-3.0-or-later
#include "plist_values.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace glidepath {

plist_t DictItem(plist_t dict, const char* key) {
  if (dict == nullptr || plist_get_node_type(dict) != PLIST_DICT) return nullptr;
  return plist_dict_get_item(dict, key);
}

std::string DictString(plist_t dict, const char* key) {
  plist_t node = DictItem(dict, key);
  if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return std::string();
  // A string of a binary list may hold a NUL byte, on which libplist's own
  // getter asserts and so ends the program; the text ends there instead.
  uint64_t length = 0;
  const char* value = plist_get_string_ptr(node, &length);
  return value != nullptr ? std::string(value, strnlen(value, length)) : std::string();
}

uint64_t DictUint(plist_t dict, const char* key, bool* found) {
  plist_t node = DictItem(dict, key);
  uint64_t value = 0;
  bool ok = node != nullptr && plist_get_node_type(node) == PLIST_UINT;
  if (ok) plist_get_uint_val(node, &value);
  if (found != nullptr) *found = ok;
  return value;
}

namespace {

// The parser recurses once per level of nesting; property lists of the
// device nest a few levels.
constexpr int kMaxNesting = 256;

// Nesting of arrays and dictionaries in an XML property list, counted without
// parsing. Comments are skipped; anything else that looks like a container
// tag counts, which errs on the safe side.
bool XmlNestingWithin(const std::string& data, int limit) {
  int depth = 0;
  for (size_t at = data.find('<'); at != std::string::npos; at = data.find('<', at + 1)) {
    if (data.compare(at, 4, "<!--") == 0) {
      at = data.find("-->", at);
      if (at == std::string::npos) break;
      continue;
    }
    bool closing = data.compare(at, 2, "</") == 0;
    size_t name = at + (closing ? 2 : 1);
    size_t length = data.compare(name, 5, "array") == 0  ? 5
                    : data.compare(name, 4, "dict") == 0 ? 4
                                                         : 0;
    if (length == 0 || name + length >= data.size() ||
        std::string(">/ \t\r\n").find(data[name + length]) == std::string::npos) {
      continue;
    }
    size_t end = data.find('>', name);
    if (end == std::string::npos) break;
    if (closing) {
      --depth;
    } else if (data[end - 1] != '/' && ++depth > limit) {
      return false;
    }
  }
  return true;
}

uint64_t BigEndian(const std::string& data, uint64_t at, unsigned bytes) {
  uint64_t value = 0;
  for (unsigned i = 0; i < bytes; ++i) value = value << 8 | static_cast<uint8_t>(data[at + i]);
  return value;
}

// The object graph of a binary property list, checked before it is parsed:
// every reference in range, no cycle, nesting within `limit`, and the tree it
// unfolds into (the parser copies a shared object once per reference) no
// larger in nodes than the file is in bytes, as a file without sharing is.
bool BinaryShapeWithin(const std::string& data, int limit) {
  const uint64_t size = data.size();
  if (size < 8 + 32) return false;
  const uint64_t trailer = size - 32;
  const unsigned offset_size = static_cast<uint8_t>(data[trailer + 6]);
  const unsigned ref_size = static_cast<uint8_t>(data[trailer + 7]);
  const uint64_t count = BigEndian(data, trailer + 8, 8);
  const uint64_t top = BigEndian(data, trailer + 16, 8);
  const uint64_t table = BigEndian(data, trailer + 24, 8);
  if (offset_size < 1 || offset_size > 8 || ref_size < 1 || ref_size > 8 || count == 0 ||
      top >= count || table > trailer || count > (trailer - table) / offset_size) {
    return false;
  }
  // Where the references of object `index` lie; false when it is malformed.
  auto children = [&](uint64_t index, uint64_t* first, uint64_t* number) {
    uint64_t at = BigEndian(data, table + index * offset_size, offset_size);
    if (at < 8 || at >= table) return false;
    unsigned type = static_cast<uint8_t>(data[at]) >> 4;
    uint64_t n = static_cast<uint8_t>(data[at]) & 0xf;
    *number = 0;
    if (type != 0xa && type != 0xc && type != 0xd) return true;  // not a container
    ++at;
    if (n == 0xf) {  // the count follows as an integer object
      if (at >= table || static_cast<uint8_t>(data[at]) >> 4 != 1) return false;
      unsigned bytes = 1u << (data[at] & 0xf);
      if (bytes > 8 || at + 1 + bytes > table) return false;
      n = BigEndian(data, at + 1, bytes);
      at += 1 + bytes;
    }
    if (type == 0xd) {
      if (n > UINT64_MAX / 2) return false;
      n *= 2;
    }
    if (n > (table - at) / ref_size) return false;
    *first = at;
    *number = n;
    return true;
  };
  // Depth-first, without recursion: `nodes` of a finished object is the size
  // of its unfolded tree, `depth` its nesting.
  enum : uint8_t { kNew, kOpen, kDone };
  std::vector<uint8_t> state(count, kNew);
  std::vector<uint16_t> depth(count, 0);
  std::vector<uint64_t> nodes(count, 0);
  struct Frame {
    uint64_t index, first, number, next;
  };
  std::vector<Frame> stack;
  auto enter = [&](uint64_t index) {
    Frame frame = {index, 0, 0, 0};
    if (!children(index, &frame.first, &frame.number)) return false;
    state[index] = kOpen;
    nodes[index] = 1;
    depth[index] = 1;
    stack.push_back(frame);
    return static_cast<int>(stack.size()) <= limit;
  };
  auto fold = [&](uint64_t parent, uint64_t child) {
    nodes[parent] = std::min(size + 1, nodes[parent] + nodes[child]);
    depth[parent] = std::max<uint16_t>(depth[parent], depth[child] + 1);
  };
  if (!enter(top)) return false;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.number) {
      uint64_t done = frame.index;
      state[done] = kDone;
      stack.pop_back();
      if (!stack.empty()) fold(stack.back().index, done);
      continue;
    }
    uint64_t child = BigEndian(data, frame.first + frame.next * ref_size, ref_size);
    ++frame.next;
    if (child >= count || state[child] == kOpen) return false;
    if (state[child] == kNew) {
      if (!enter(child)) return false;
      continue;
    }
    // A shared object met again: its tree counts once more, at this depth.
    fold(frame.index, child);
    if (stack.size() - 1 + depth[frame.index] > static_cast<size_t>(limit)) return false;
  }
  return nodes[top] <= size;
}

}  // namespace

plist_t ParsePlist(const std::string& data) {
  if (data.empty() || data.size() > UINT32_MAX) return nullptr;
  plist_t root = nullptr;
  uint32_t length = static_cast<uint32_t>(data.size());
  // Both calls keep their shape across library versions, unlike the
  // format-guessing one.
  if (plist_is_binary(data.data(), length)) {
    if (BinaryShapeWithin(data, kMaxNesting)) plist_from_bin(data.data(), length, &root);
  } else {
    if (XmlNestingWithin(data, kMaxNesting)) plist_from_xml(data.data(), length, &root);
  }
  return root;
}

bool ReadDeviceFile(MediaSource& source, const std::string& path, size_t limit, std::string* data) {
  data->clear();
  std::unique_ptr<SourceFile> file = source.Open(path);
  if (!file) return false;
  bool ok = file->size() <= limit;
  char buffer[65536];
  while (ok) {
    uint32_t got = 0;
    if (!file->Read(buffer, sizeof buffer, &got)) ok = false;
    if (!ok || got == 0) break;
    data->append(buffer, got);
    if (data->size() > limit) ok = false;
  }
  return file->Close() && ok;
}

plist_t ReadDevicePlist(MediaSource& source, const std::string& path, size_t limit) {
  std::string data;
  if (!ReadDeviceFile(source, path, limit, &data)) return nullptr;
  return ParsePlist(data);
}

}  // namespace glidepath
