// SPDX-License-Identifier: GPL-3.0-or-later
// Which picture of a thumbnail view the loader takes next, and which were
// tried already.
#ifndef GLIDEPATH_CORE_PICTURES_PICTURE_LOAD_ORDER_H
#define GLIDEPATH_CORE_PICTURES_PICTURE_LOAD_ORDER_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pictures {

/// The pictures of one view, each untried until a load was attempted: then
/// shown, or failed (it keeps its placeholder). No picture is tried twice;
/// one given to a loader is loading until its result comes, so that the
/// other loaders of the view pass over it.
///
/// The next picture is the first untried one at or after the first visible
/// picture, else the first untried one of all. Each untried picture is found
/// through links to the next untried one that are shortened as they are
/// followed, so a choice costs amortised near-constant time and a full load
/// of n pictures about n steps, not n times n.
class PictureLoadOrder {
 public:
  explicit PictureLoadOrder(size_t count = 0) { Reset(count); }

  /// Forgets every attempt: `count` untried pictures.
  void Reset(size_t count);

  size_t count() const { return state_.size(); }
  /// Pictures without a result yet, the loading ones included.
  size_t untried_count() const { return untried_; }
  bool AllTried() const { return untried_ == 0; }
  bool loading(size_t index) const { return index < count() && state_[index] == kLoading; }
  bool tried(size_t index) const {
    return index < count() && (state_[index] == kShown || state_[index] == kFailed);
  }
  bool failed(size_t index) const { return index < count() && state_[index] == kFailed; }

  /// The first untried picture not loading at or after `start`; -1 when
  /// there is none or `start` is negative or not below count().
  long FirstUntriedFrom(long start);
  /// The next picture to load; `first_visible` is -1 while the view shows
  /// none. -1 when every picture was tried or is loading.
  long Next(long first_visible);
  /// Gives an untried picture to a loader: no later Next chooses it.
  /// False when it was tried or given already, or does not exist.
  bool MarkLoading(size_t index);

  /// Records the attempt of a load: `shown` false keeps the placeholder.
  /// False when the picture was tried already or does not exist.
  bool MarkTried(size_t index, bool shown);

 private:
  enum State : uint8_t { kUntried, kShown, kFailed, kLoading };

  /// The first untried index at or after `index`; count() when none.
  size_t Find(size_t index);

  std::vector<State> state_;
  // link_[i] == i while i is untried and not loading; otherwise a later index no further
  // than the next untried one. link_[count()] == count() ends every chain.
  std::vector<size_t> link_;
  size_t untried_ = 0;
};

}  // namespace pictures

#endif
