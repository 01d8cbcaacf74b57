#include <glidepath/epub.h>
#include <glidepath/local_files.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr const char kMimetype[] = "application/epub+zip";
constexpr const char kContainerName[] = "META-INF/container.xml";
constexpr int kMaxDepth = 64;
constexpr uint16_t kUtf8NamesFlag = 0x0800;

struct Member {
  std::string name;   // inside the archive, "/"-separated
  std::string local;  // the file to read
  time_t mtime = 0;
};

bool Inside(const std::string& root, const std::string& path) {
  return path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
         path[root.size()] == '/';
}

// Every regular file of the tree, in name order. A link is taken only when it
// leads to a file inside the folder; linked folders are not entered.
bool Collect(const std::string& root, const std::string& relative, int depth,
             std::vector<Member>* members) {
  if (depth > kMaxDepth) return false;
  std::string folder = relative.empty() ? root : root + "/" + relative;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  std::vector<std::string> names;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string child = relative.empty() ? name : relative + "/" + name;
    std::string path = root + "/" + child;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
      if (!Collect(root, child, depth + 1, members)) return false;
      continue;
    }
    std::string local = path;
    if (S_ISLNK(st.st_mode)) {
      local = glidepath::RealPath(path);
      if (!Inside(root, local) || stat(local.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    }
    if (!S_ISREG(st.st_mode)) continue;
    members->push_back({child, local, st.st_mtime});
  }
  return true;
}

void DosTime(time_t when, uint16_t* time_part, uint16_t* date_part) {
  struct tm local;
  if (localtime_r(&when, &local) == nullptr || local.tm_year < 80) {
    *time_part = 0;
    *date_part = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
    return;
  }
  *time_part =
      static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  *date_part = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                     local.tm_mday);
}

void Put16(std::string* out, uint16_t value) {
  out->push_back(static_cast<char>(value & 0xff));
  out->push_back(static_cast<char>(value >> 8));
}

void Put32(std::string* out, uint32_t value) {
  Put16(out, static_cast<uint16_t>(value & 0xffff));
  Put16(out, static_cast<uint16_t>(value >> 16));
}

// A zip archive written front to back; each member's header gets its sizes
// and checksum once its data is written.
class ZipWriter {
 public:
  explicit ZipWriter(int fd) : fd_(fd) {}
  // A member left unfinished by a failed write still holds its compressor.
  ~ZipWriter() { EndDeflate(); }

  bool AddBytes(const std::string& name, const std::string& data, time_t mtime, bool compress) {
    return Begin(name, mtime, compress) && Feed(data.data(), data.size(), true) && Finish();
  }

  bool AddFile(const Member& member) {
    int in = open(member.local.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    bool ok = Begin(member.name, member.mtime, true);
    std::vector<char> buffer(1 << 16);
    for (;;) {
      ssize_t got = ok ? read(in, buffer.data(), buffer.size()) : 0;
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) ok = false;
      if (!ok) break;
      ok = Feed(buffer.data(), static_cast<size_t>(got), got == 0);
      if (got == 0) break;
    }
    close(in);
    return ok && Finish();
  }

  bool Close() {
    if (entries_ > 0xffff) return false;
    uint64_t start = offset_;
    if (!Write(central_)) return false;
    std::string end;
    Put32(&end, 0x06054b50);
    Put16(&end, 0);
    Put16(&end, 0);
    Put16(&end, static_cast<uint16_t>(entries_));
    Put16(&end, static_cast<uint16_t>(entries_));
    Put32(&end, static_cast<uint32_t>(central_.size()));
    Put32(&end, static_cast<uint32_t>(start));
    Put16(&end, 0);
    return offset_ + end.size() <= UINT32_MAX && Write(end);
  }

 private:
  bool Write(const std::string& data) { return Write(data.data(), data.size()); }

  bool Write(const char* data, size_t length) {
    if (!glidepath::WriteAll(fd_, data, length)) return false;
    offset_ += length;
    return true;
  }

  bool Begin(const std::string& name, time_t mtime, bool compress) {
    if (name.size() > 0xffff || offset_ > UINT32_MAX) return false;
    name_ = name;
    method_ = compress ? 8 : 0;
    // Plain ASCII names keep the flags clear; "mimetype" must have none.
    bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; });
    flags_ = ascii ? 0 : kUtf8NamesFlag;
    DosTime(mtime, &time_, &date_);
    header_offset_ = offset_;
    crc_ = crc32(0L, Z_NULL, 0);
    raw_size_ = 0;
    packed_size_ = 0;
    if (compress) {
      memset(&stream_, 0, sizeof stream_);
      if (deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                       Z_DEFAULT_STRATEGY) != Z_OK) {
        return false;
      }
      deflating_ = true;
    }
    return Write(LocalHeader());
  }

  std::string LocalHeader() const {
    std::string header;
    Put32(&header, 0x04034b50);
    Put16(&header, 20);
    Put16(&header, flags_);
    Put16(&header, method_);
    Put16(&header, time_);
    Put16(&header, date_);
    Put32(&header, crc_);
    Put32(&header, static_cast<uint32_t>(packed_size_));
    Put32(&header, static_cast<uint32_t>(raw_size_));
    Put16(&header, static_cast<uint16_t>(name_.size()));
    Put16(&header, 0);
    header += name_;
    return header;
  }

  bool Feed(const char* data, size_t length, bool last) {
    crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(length));
    raw_size_ += length;
    if (method_ == 0) {
      packed_size_ += length;
      return Write(data, length);
    }
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream_.avail_in = static_cast<uInt>(length);
    char out[1 << 16];
    int result;
    do {
      stream_.next_out = reinterpret_cast<Bytef*>(out);
      stream_.avail_out = sizeof out;
      result = deflate(&stream_, last ? Z_FINISH : Z_NO_FLUSH);
      if (result == Z_STREAM_ERROR) return false;
      size_t produced = sizeof out - stream_.avail_out;
      packed_size_ += produced;
      if (!Write(out, produced)) return false;
    } while (stream_.avail_out == 0 || (last && result != Z_STREAM_END));
    return true;
  }

  void EndDeflate() {
    if (deflating_) deflateEnd(&stream_);
    deflating_ = false;
  }

  bool Finish() {
    EndDeflate();
    if (raw_size_ > UINT32_MAX || packed_size_ > UINT32_MAX) return false;
    std::string header = LocalHeader();
    if (pwrite(fd_, header.data(), header.size(), static_cast<off_t>(header_offset_)) !=
        static_cast<ssize_t>(header.size())) {
      return false;
    }
    Put32(&central_, 0x02014b50);
    Put16(&central_, (3 << 8) | 20);  // made on Unix
    central_.append(header, 4, 26);   // the fields shared with the local header
    Put16(&central_, 0);              // comment
    Put16(&central_, 0);              // disk
    Put16(&central_, 0);              // internal attributes
    Put32(&central_, 0100644u << 16);
    Put32(&central_, static_cast<uint32_t>(header_offset_));
    central_ += name_;
    ++entries_;
    return true;
  }

  int fd_;
  uint64_t offset_ = 0;
  std::string central_;
  size_t entries_ = 0;
  std::string name_;
  uint16_t method_ = 0, flags_ = 0, time_ = 0, date_ = 0;
  uint32_t crc_ = 0;
  uint64_t header_offset_ = 0, raw_size_ = 0, packed_size_ = 0;
  z_stream stream_;
  bool deflating_ = false;
};

// A book folder without a container file still opens when it has exactly one
// package document to point to.
std::string MakeContainer(const std::vector<Member>& members) {
  std::string package;
  for (const Member& member : members) {
    size_t n = member.name.size();
    if (n > 4 && member.name.compare(n - 4, 4, ".opf") == 0) {
      if (!package.empty()) return std::string();
      package = member.name;
    }
  }
  if (package.empty() || package.find_first_of("<>&\"'") != std::string::npos) return std::string();
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
         "  <rootfiles>\n"
         "    <rootfile full-path=\"" +
         package +
         "\" media-type=\"application/oebps-package+xml\"/>\n"
         "  </rootfiles>\n"
         "</container>\n";
}

bool Pack(const std::string& root, int fd, const std::string& output) {
  std::vector<Member> members;
  if (!Collect(root, std::string(), 0, &members)) return false;
  ZipWriter zip(fd);
  if (!zip.AddBytes("mimetype", kMimetype, time(nullptr), false)) return false;
  auto container = std::find_if(members.begin(), members.end(),
                                [](const Member& m) { return m.name == kContainerName; });
  if (container != members.end()) {
    if (!zip.AddFile(*container)) return false;
  } else {
    std::string generated = MakeContainer(members);
    if (!generated.empty() && !zip.AddBytes(kContainerName, generated, time(nullptr), true)) {
      return false;
    }
  }
  for (const Member& member : members) {
    if (member.name == "mimetype" || member.name == kContainerName) continue;
    if (member.local == output) continue;  // the archive being written
    if (!zip.AddFile(member)) return false;
  }
  return zip.Close();
}

}  // namespace

extern "C" int HM_CreateEpubFromDir(const char* folder, const char* file) {
  if (folder == nullptr || file == nullptr || *file == '\0') return 1;
  std::string root = glidepath::RealPath(folder);
  if (!glidepath::IsDirectory(root)) return 1;
  std::string temp;
  int fd = glidepath::CreateSiblingTemp(file, &temp);
  if (fd < 0) return 2;
  std::string output = glidepath::RealPath(temp);
  bool ok = Pack(root, fd, output);
  ok = close(fd) == 0 && ok;
  if (ok && rename(temp.c_str(), file) != 0) ok = false;
  if (!ok) {
    unlink(temp.c_str());
    return 3;
  }
  return 0;
}
