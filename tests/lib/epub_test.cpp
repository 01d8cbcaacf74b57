// SPDX-License-Identifier: GPL-3.0-or-later
// The EPUB packer: member order and form that the container format requires,
// every file of the book folder and nothing from outside it; and the
// file-size helper.
#include <fcntl.h>
#include <glidepath/epub.h>
#include <glidepath/file_tool.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "demo_writers.h"
#include "device_fixture.h"

namespace {

using device_test::TempFolder;

// One archive member as ReadZip found it. The field extra is the length of the header's extra
// field, not its content, and crc_ok tells whether the unpacked data matches the checksum in the
// header.
struct Member {
  std::string name;
  uint16_t flags, method, extra;
  std::string data;  // unpacked
  bool crc_ok;
};

// Reads a little-endian number of up to 4 bytes, starting from its last byte: 50 4b 03 04 gives
// 0x04034b50. The cast keeps bytes from 0x80 up from being sign-extended. The caller must see to
// it that at + width lies within the string.
uint32_t Le(const std::string& bytes, size_t at, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

std::string Inflate(const std::string& packed, size_t size) {
  std::string out(size, '\0');
  z_stream stream = {};
  // The negative window size asks for a bare deflate stream; ZIP members have no zlib header or
  // trailer around theirs.
  inflateInit2(&stream, -MAX_WBITS);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.avail_in = static_cast<uInt>(packed.size());
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = static_cast<uInt>(size);
  int result = inflate(&stream, Z_FINISH);
  inflateEnd(&stream);
  // The whole stream must end within size bytes. Otherwise the marker text is returned, which then
  // fails the checksum or content comparison in the test.
  return result == Z_STREAM_END ? out : std::string("<inflate failed>");
}

// Walks the local headers front to back, as a reader of the format does.
std::vector<Member> ReadZip(const std::string& zip) {
  std::vector<Member> members;
  size_t at = 0;
  // 30 bytes is the fixed part of a local header. The walk ends at the first record with another
  // signature, which must be the central directory.
  while (at + 30 <= zip.size() && Le(zip, at, 4) == 0x04034b50) {
    Member member;
    member.flags = static_cast<uint16_t>(Le(zip, at + 6, 2));
    member.method = static_cast<uint16_t>(Le(zip, at + 8, 2));
    // Checksum and sizes are read from the local header. The walk depends on the packer filling
    // them in there and not in a record after the data, because the packed size is what leads to
    // the next member.
    uint32_t crc = Le(zip, at + 14, 4), packed = Le(zip, at + 18, 4), size = Le(zip, at + 22, 4);
    uint32_t name_length = Le(zip, at + 26, 2);
    member.extra = static_cast<uint16_t>(Le(zip, at + 28, 2));
    member.name = zip.substr(at + 30, name_length);
    std::string data = zip.substr(at + 30 + name_length + member.extra, packed);
    // Method 0 is stored data and is taken as it is; any other method is treated as deflate.
    member.data = member.method == 0 ? data : Inflate(data, size);
    member.crc_ok = crc32(0, reinterpret_cast<const Bytef*>(member.data.data()),
                          static_cast<uInt>(member.data.size())) == crc;
    members.push_back(member);
    // For a first member "mimetype" with no extra field and 20 bytes of data this is 30 + 8 + 0 +
    // 20, so the second header starts at 58.
    at += 30 + name_length + member.extra + packed;
  }
  EXPECT_EQ(Le(zip, at, 4), 0x02014b50u) << "central directory after the members";
  return members;
}

TEST(EpubTest, PacksABookFolderInTheRequiredOrder) {
  TempFolder dir;
  ASSERT_TRUE(demo::WriteBookFolder(dir / "book.epub.dir", "Harbour Tales", "Imogen Reyes"));
  dir.Write("book.epub.dir/OEBPS/images/ünïcode name.png", std::string(5000, 'p'));
  // The source path ends in a slash here and has none in the other tests; both forms must work.
  ASSERT_EQ(HM_CreateEpubFromDir((dir / "book.epub.dir/").c_str(), (dir / "book.epub").c_str()), 0);
  std::vector<Member> members = ReadZip(dir.Read("book.epub"));
  ASSERT_EQ(members.size(), 6u);
  // The EPUB container format wants this member first, stored and without an extra field, so that
  // its text always starts at byte 38 (30 + 8) and the file type can be told without unpacking.
  EXPECT_EQ(members[0].name, "mimetype");
  EXPECT_EQ(members[0].method, 0);
  EXPECT_EQ(members[0].extra, 0);
  EXPECT_EQ(members[0].flags, 0);
  EXPECT_EQ(members[0].data, "application/epub+zip");
  EXPECT_EQ(members[1].name, "META-INF/container.xml");
  std::map<std::string, std::string> rest;
  for (size_t i = 1; i < members.size(); ++i) {
    EXPECT_TRUE(members[i].crc_ok) << members[i].name;
    // Readers take a name without the UTF-8 flag for an old DOS code page.
    const bool ascii = std::all_of(members[i].name.begin(), members[i].name.end(),
                                   [](char c) { return (c & 0x80) == 0; });
    // Bit 11 (0x800) of the flags marks a UTF-8 name. Of the names here, the image's alone needs
    // it.
    EXPECT_EQ(members[i].flags & 0x800, ascii ? 0 : 0x800) << members[i].name;
    rest[members[i].name] = members[i].data;
  }
  for (const char* name : {"META-INF/container.xml", "OEBPS/content.opf", "OEBPS/nav.xhtml",
                           "OEBPS/chapter1.xhtml", "OEBPS/images/ünïcode name.png"}) {
    // Looking up a name that was not packed gives an empty text, which does not match the file, so
    // a missing member fails here as well.
    EXPECT_EQ(rest[name], dir.Read(std::string("book.epub.dir/") + name)) << name;
  }
  // No leftovers beside the book.
  EXPECT_EQ(dir.List(""), (std::vector<std::string>{"book.epub", "book.epub.dir"}));
}

TEST(EpubTest, PassesEpubcheck) {
  // Debian installs epubcheck as a bare jar.
  const char* epubcheck = "/usr/bin/epubcheck";
  // The jar must be readable and a Java runtime must start; if either is missing the test is
  // skipped, not failed.
  if (access(epubcheck, R_OK) != 0 || system("java -version > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "epubcheck is not installed";
  }
  TempFolder dir;
  ASSERT_TRUE(demo::WriteBookFolder(dir / "book", "A Field Guide to Clouds", "Ada Whitfield"));
  ASSERT_EQ(HM_CreateEpubFromDir((dir / "book").c_str(), (dir / "book.epub").c_str()), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    freopen("/dev/null", "w", stdout);
    execlp("java", "java", "-jar", epubcheck, (dir / "book.epub").c_str(),
           static_cast<char*>(nullptr));
    // Reached only if java could not be started. _exit ends the child without running the test
    // program's exit handlers or destructors, so the folder that the parent still uses is not
    // cleaned up from here.
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "epubcheck found errors";
}

TEST(EpubTest, LinksLeadingOutsideAreLeftOut) {
  TempFolder dir, outside;
  outside.Write("secret.txt", "outside");
  ASSERT_TRUE(demo::WriteBookFolder(dir / "book", "T", "A"));
  ASSERT_EQ(symlink((outside / "secret.txt").c_str(), (dir / "book/OEBPS/secret.txt").c_str()), 0);
  ASSERT_EQ(symlink(outside.path().c_str(), (dir / "book/OEBPS/outside-dir").c_str()), 0);
  // A relative link to a file inside the book, as the counterpart to the two above: it is followed
  // and packed with the content of its target.
  ASSERT_EQ(symlink("chapter1.xhtml", (dir / "book/OEBPS/again.xhtml").c_str()), 0);
  ASSERT_EQ(HM_CreateEpubFromDir((dir / "book").c_str(), (dir / "book.epub").c_str()), 0);
  std::map<std::string, std::string> names;
  for (const Member& member : ReadZip(dir.Read("book.epub"))) names[member.name] = member.data;
  EXPECT_EQ(names.count("OEBPS/secret.txt"), 0u);
  EXPECT_EQ(names.count("OEBPS/outside-dir/secret.txt"), 0u);
  EXPECT_EQ(names["OEBPS/again.xhtml"], dir.Read("book/OEBPS/chapter1.xhtml"));
}

TEST(EpubTest, AContainerIsMadeForAFolderWithOnePackage) {
  TempFolder dir;
  dir.Write("book/content.opf", "<package/>");
  dir.Write("book/text.xhtml", "<html/>");
  ASSERT_EQ(HM_CreateEpubFromDir((dir / "book").c_str(), (dir / "book.epub").c_str()), 0);
  std::vector<Member> members = ReadZip(dir.Read("book.epub"));
  // The mimetype, the container file made by the packer and the two files of the folder. The
  // container must name the package by its path from the top of the book.
  ASSERT_EQ(members.size(), 4u);
  EXPECT_EQ(members[1].name, "META-INF/container.xml");
  EXPECT_NE(members[1].data.find("full-path=\"content.opf\""), std::string::npos);
}

// A copy of the folder made at another time (as an export over USB or a second
// export makes one) packs to the very same bytes.
TEST(EpubTest, TheSameBookPacksToTheSameBytes) {
  TempFolder dir;
  ASSERT_TRUE(demo::WriteBookFolder(dir / "one", "Harbour Tales", "Imogen Reyes"));
  ASSERT_TRUE(demo::WriteBookFolder(dir / "two", "Harbour Tales", "Imogen Reyes"));
  // Access and modification time, both set to a moment in 2001, so the two folders differ in a
  // file time and not in content.
  const struct timespec earlier[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "two/OEBPS/content.opf").c_str(), earlier, 0), 0);
  ASSERT_EQ(HM_CreateEpubFromDir((dir / "one").c_str(), (dir / "one.epub").c_str()), 0);
  ASSERT_EQ(HM_CreateEpubFromDir((dir / "two").c_str(), (dir / "two.epub").c_str()), 0);
  // Compared inside EXPECT_TRUE, so a failure does not print two whole archives.
  EXPECT_TRUE(dir.Read("one.epub") == dir.Read("two.epub"));
}

TEST(EpubTest, FailuresLeaveNoFile) {
  TempFolder dir;
  dir.Write("old.epub", "the earlier file");
  // The destination already exists here: a pack that fails must leave the earlier file as it was.
  EXPECT_NE(HM_CreateEpubFromDir((dir / "missing").c_str(), (dir / "old.epub").c_str()), 0);
  EXPECT_EQ(dir.Read("old.epub"), "the earlier file");
  ASSERT_TRUE(demo::WriteBookFolder(dir / "book", "T", "A"));
  EXPECT_NE(HM_CreateEpubFromDir((dir / "book").c_str(), (dir / "no/such/folder.epub").c_str()), 0);
  EXPECT_NE(HM_CreateEpubFromDir(nullptr, (dir / "x.epub").c_str()), 0);
  // Nothing new lies in the folder, neither an unfinished archive nor a temporary file.
  EXPECT_EQ(dir.List(""), (std::vector<std::string>{"book", "old.epub"}));
}

TEST(EpubTest, ABookWithTheLongestNameIsPacked) {
  TempFolder dir;
  ASSERT_TRUE(demo::WriteBookFolder(dir / "book", "T", "A"));
  // 250 + 5 makes 255 bytes, the longest file name that common Linux file systems take. A
  // temporary file named by adding to the book's name would be too long.
  const std::string name = std::string(250, 'b') + ".epub";
  ASSERT_EQ(HM_CreateEpubFromDir((dir / "book").c_str(), (dir / name).c_str()), 0);
  EXPECT_EQ(ReadZip(dir.Read(name)).size(), 5u);
  EXPECT_EQ(dir.List(""), (std::vector<std::string>{name, "book"}));
}

TEST(EpubTest, AFailedWriteLeavesNothingBehind) {
  TempFolder dir;
  ASSERT_TRUE(demo::WriteBookFolder(dir / "book", "T", "A"));
  ASSERT_TRUE(demo::WriteStandIn(dir / "book/OEBPS/audio.bin", 4 << 20, 3));  // incompressible
  // The disk fills up: writes beyond 1 MiB fail.
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // Only the soft limit is lowered. The hard limit stays, because a process without privileges
  // could not raise it again afterwards.
  struct rlimit limit = {1 << 20, old_limit.rlim_max};
  // Going over the limit sends SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write fail with an error that the packer can handle.
  sighandler_t old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  size_t before = mallinfo2().uordblks;
  // Twenty failures add up, so that memory lost in each one stands out against the 1 MiB allowed
  // below.
  for (int i = 0; i < 20; ++i) {
    EXPECT_NE(HM_CreateEpubFromDir((dir / "book").c_str(), (dir / "book.epub").c_str()), 0);
  }
  size_t after = mallinfo2().uordblks;
  // The limit holds for the whole process, so it is put back before the checks and the tests that
  // follow.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(dir.List(""), std::vector<std::string>{"book"});
  // A packer that kept its compressor's state would hold some 5 MiB by now.
  EXPECT_LT(after, before + (1 << 20));
}

TEST(EpubTest, TheArchiveIsNotPackedIntoItself) {
  TempFolder dir;
  ASSERT_TRUE(demo::WriteBookFolder(dir / "book", "T", "A"));
  // The destination lies inside the folder being packed, so the packer can meet its own output
  // while it gathers the files.
  ASSERT_EQ(HM_CreateEpubFromDir((dir / "book").c_str(), (dir / "book/self.epub").c_str()), 0);
  for (const Member& member : ReadZip(dir.Read("book/self.epub"))) {
    EXPECT_EQ(member.name.find("self.epub"), std::string::npos) << member.name;
  }
}

TEST(FileSizeTest, SizesOfFilesOnly) {
  TempFolder dir;
  dir.Write("five", "12345");
  dir.Write("empty", "");
  dir.MakeFolder("folder");
  ASSERT_EQ(symlink((dir / "five").c_str(), (dir / "link").c_str()), 0);
  struct Case {
    std::string path;
    uint64_t size;
  };
  // A link gives the size of its target. A folder and a missing path give 0, the same as an empty
  // file, so a caller cannot tell these apart by the size.
  const Case cases[] = {{dir / "five", 5},   {dir / "link", 5},    {dir / "empty", 0},
                        {dir / "folder", 0}, {dir / "missing", 0}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(HMGetFileSize(c.path.c_str()), c.size) << c.path;
  EXPECT_EQ(HMGetFileSize(nullptr), 0u);
}

}  // namespace
