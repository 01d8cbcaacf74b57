// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/pictures/file_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace pictures {

namespace {

// Reads byte ranges of one file, in pieces and with a small memory of kept ranges. LocalFile
// supplies ranges from a local descriptor, and LocalFileRead wraps it as a RangeRead. FileReader
// takes such a function and sends every uncached byte through Fetch, which checks bounds, asks for
// a stop and counts the traffic. Keep stores what it fetched, and Read and ReadAll look there
// before fetching.
class LocalFile {
 public:
  explicit LocalFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~LocalFile() {
    if (fd_ >= 0) close(fd_);
  }
  LocalFile(const LocalFile&) = delete;
  LocalFile& operator=(const LocalFile&) = delete;

  bool Read(uint64_t offset, uint32_t length, uint8_t* buffer, uint32_t* got) const {
    *got = 0;
    if (fd_ < 0) return false;
    // pread may return fewer bytes than asked, so the loop goes on until the range is full or the
    // file ends; an early end still returns true with a smaller got.
    while (*got < length) {
      const ssize_t n = pread(fd_, buffer + *got, length - *got, static_cast<off_t>(offset + *got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) break;
      *got += static_cast<uint32_t>(n);
    }
    return true;
  }

 private:
  int fd_;
};

}  // namespace

RangeRead LocalFileRead(const std::string& path) {
  auto file = std::make_shared<LocalFile>(path);
  // The lambda shares ownership of the file, so copies of it use one descriptor, closed when the
  // last copy goes.
  return [file](uint64_t offset, uint32_t length, uint8_t* buffer, uint32_t* got) {
    return file->Read(offset, length, buffer, got);
  };
}

FileReader::FileReader(RangeRead read, uint64_t size, StopCheck stop)
    : read_(std::move(read)), size_(size), stop_(std::move(stop)) {}

bool FileReader::Fetch(uint64_t offset, uint64_t length, uint8_t* out) {
  // Compared by subtraction because offset + length could wrap around for huge values.
  if (offset > size_ || length > size_ - offset) return false;
  while (length > 0) {
    // A stop is final: once stopped_ is set, later fetches fail without asking again, while kept
    // ranges can still be read.
    if (stopped_ || (stop_ && stop_())) {
      stopped_ = true;
      return false;
    }
    // A range of 2.5 MiB takes three fetches: 1 MiB, 1 MiB and 0.5 MiB.
    const uint32_t part = static_cast<uint32_t>(std::min<uint64_t>(length, kFetchChunk));
    uint32_t got = 0;
    ++fetches_;
    // Short of the reported size means the file changed or the read broke.
    if (!read_(offset, part, out, &got) || got != part) return false;
    bytes_fetched_ += got;
    offset += got;
    out += got;
    length -= got;
  }
  return true;
}

const std::vector<uint8_t>* FileReader::Keep(uint64_t offset, uint64_t length) {
  if (offset > size_) return nullptr;
  length = std::min(length, size_ - offset);
  for (const Kept& kept : kept_) {
    // Only an identical range, after the cut at the file's end, is reused; one that merely
    // overlaps is fetched again.
    if (kept.offset == offset && kept.bytes.size() == length) return &kept.bytes;
  }
  Kept kept{offset, std::vector<uint8_t>(length)};
  if (!Fetch(offset, length, kept.bytes.data())) return nullptr;
  kept_.push_back(std::move(kept));
  return &kept_.back().bytes;
}

bool FileReader::Read(uint64_t offset, uint64_t length, uint8_t* out) {
  for (const Kept& kept : kept_) {
    // The whole range must lie in one kept piece; with bytes 100 to 199 kept, a read of 20 from
    // 150 is served, but 60 from 150 is fetched.
    if (offset >= kept.offset && offset - kept.offset <= kept.bytes.size() &&
        length <= kept.bytes.size() - (offset - kept.offset)) {
      std::memcpy(out, kept.bytes.data() + (offset - kept.offset), length);
      return true;
    }
  }
  return Fetch(offset, length, out);
}

bool FileReader::ReadAll(uint64_t limit, std::vector<uint8_t>* out) {
  if (size_ > limit) return false;
  out->resize(size_);
  // The head is usually kept already: fetch only what follows it.
  uint64_t done = 0;
  for (const Kept& kept : kept_) {
    // Only ranges kept from offset 0 count, and the longest of them wins.
    if (kept.offset == 0 && kept.bytes.size() > done) done = kept.bytes.size();
  }
  if (done > 0 && !Read(0, done, out->data())) return false;
  return Fetch(done, size_ - done, out->data() + done);
}

}  // namespace pictures
