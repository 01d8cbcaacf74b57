// SPDX-License-Identifier: GPL-3.0-or-later
#include <glidepath/epub.h>
#include <glidepath/local_files.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char kMimetype[] = "application/epub+zip";
constexpr const char kContainerName[] = "META-INF/container.xml";
constexpr int kMaxDepth = 64;

struct Member {
  std::string name;   // inside the archive, "/"-separated
  std::string local;  // the file to read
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
    members->push_back({child, local});
  }
  return true;
}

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

// The archive until it is closed; one still open when it goes is discarded
// with what libzip had begun to write.
struct Discard {
  void operator()(zip_t* zip) const { zip_discard(zip); }
};
using Archive = std::unique_ptr<zip_t, Discard>;

// Every member carries one fixed time (2 January 1980, the ZIP format's
// earliest day and a safe distance from it in any time zone): the same book
// folder always packs to the same bytes, whenever and from whatever copy of
// it the book is made.
constexpr time_t kMemberTime = 315619200;

bool StampMember(zip_t* zip, zip_int64_t index) {
  return index >= 0 &&
         zip_file_set_mtime(zip, static_cast<zip_uint64_t>(index), kMemberTime, 0) == 0;
}

// `data` must live until the archive is closed: libzip reads its members then.
bool AddBytes(zip_t* zip, const char* name, const std::string& data, zip_int32_t method) {
  zip_source_t* source = zip_source_buffer(zip, data.data(), data.size(), 0);
  if (source == nullptr) return false;
  zip_int64_t index = zip_file_add(zip, name, source, ZIP_FL_ENC_GUESS);
  if (index < 0) {
    zip_source_free(source);
    return false;
  }
  return StampMember(zip, index) &&
         zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), method, 0) == 0;
}

bool AddFile(zip_t* zip, const Member& member) {
  zip_source_t* source = zip_source_file(zip, member.local.c_str(), 0, -1);
  if (source == nullptr) return false;
  const zip_int64_t index = zip_file_add(zip, member.name.c_str(), source, ZIP_FL_ENC_GUESS);
  if (index < 0) {
    zip_source_free(source);
    return false;
  }
  return StampMember(zip, index);
}

// Members in the order the container format asks for: "mimetype" first and
// stored, then META-INF/container.xml, then the rest in name order.
bool Pack(const std::string& root, const std::string& output) {
  std::vector<Member> members;
  if (!Collect(root, std::string(), 0, &members)) return false;
  int error = 0;
  Archive zip(zip_open(output.c_str(), ZIP_TRUNCATE, &error));
  if (!zip) return false;
  const std::string mimetype = kMimetype;
  if (!AddBytes(zip.get(), "mimetype", mimetype, ZIP_CM_STORE)) return false;
  auto container = std::find_if(members.begin(), members.end(),
                                [](const Member& m) { return m.name == kContainerName; });
  const std::string generated = container == members.end() ? MakeContainer(members) : "";
  if (container != members.end()) {
    if (!AddFile(zip.get(), *container)) return false;
  } else if (!generated.empty() &&
             !AddBytes(zip.get(), kContainerName, generated, ZIP_CM_DEFLATE)) {
    return false;
  }
  for (const Member& member : members) {
    if (member.name == "mimetype" || member.name == kContainerName) continue;
    if (member.local == output) continue;  // the archive being written
    if (!AddFile(zip.get(), member)) return false;
  }
  if (zip_close(zip.get()) != 0) return false;
  zip.release();
  return true;
}

}  // namespace

extern "C" int HM_CreateEpubFromDir(const char* folder, const char* file) {
  if (folder == nullptr || file == nullptr || *file == '\0') return 1;
  std::string root = glidepath::RealPath(folder);
  if (!glidepath::IsDirectory(root)) return 1;
  // libzip writes its archive beside it and renames at the end. It is given
  // a short hidden name of our own, so that a book whose name is as long as a
  // name may be still has room for libzip's, and the final name appears only
  // once the book is complete.
  std::string temp;
  int fd = glidepath::CreateSiblingTemp(file, &temp);
  if (fd < 0) return 2;
  close(fd);
  if (!Pack(root, glidepath::RealPath(temp)) || rename(temp.c_str(), file) != 0) {
    unlink(temp.c_str());
    return 3;
  }
  return 0;
}
