// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/pictures/picture_load_order.h"

#include <numeric>

namespace pictures {

// Hands out untried pictures by a union-find over their indices: a picture that can still be
// chosen links to itself, a marked one to its successor, and the extra last entry ends every
// chain. Reset must run before any search, because it builds these links.
void PictureLoadOrder::Reset(size_t count) {
  state_.assign(count, kUntried);
  link_.resize(count + 1);
  std::iota(link_.begin(), link_.end(), size_t{0});
  untried_ = count;
}

size_t PictureLoadOrder::Find(size_t index) {
  size_t root = index;
  while (link_[root] != root) root = link_[root];
  // Every index passed on the way now links straight to the answer.
  while (link_[index] != root) {
    const size_t next = link_[index];
    link_[index] = root;
    index = next;
  }
  return root;
}

long PictureLoadOrder::FirstUntriedFrom(long start) {
  if (start < 0 || static_cast<size_t>(start) >= count()) return -1;
  const size_t found = Find(static_cast<size_t>(start));
  return found == count() ? -1 : static_cast<long>(found);
}

long PictureLoadOrder::Next(long first_visible) {
  const long from_visible = FirstUntriedFrom(first_visible);
  return from_visible >= 0 ? from_visible : FirstUntriedFrom(0);
}

bool PictureLoadOrder::MarkLoading(size_t index) {
  if (index >= count() || state_[index] != kUntried) return false;
  state_[index] = kLoading;
  // Of 3 pictures with 1 marked, a search from 1 gives 2; with 2 marked as well it gives 3, which
  // is count(): none.
  link_[index] = index + 1;
  return true;
}

bool PictureLoadOrder::MarkTried(size_t index, bool shown) {
  if (index >= count() || (state_[index] != kUntried && state_[index] != kLoading)) return false;
  state_[index] = shown ? kShown : kFailed;
  // May lengthen a link that Find shortened, but never points past an untried picture.
  link_[index] = index + 1;
  --untried_;
  return true;
}

}  // namespace pictures
