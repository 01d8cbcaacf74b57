// SPDX-License-Identifier: GPL-3.0-or-later
// Copies from a device: progress reports, abandoning, and the rule that a copy
// is trusted only after a clean end, a clean close and the full byte count.
#include <glidepath/local_files.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "file_copy.h"

namespace {

using device_test::TempFolder;
using glidepath::CopyResult;

// How a fake device file behaves.
struct FakeFile {
  std::string content;
  uint64_t reported_size = UINT64_MAX;  // UINT64_MAX: the content's size
  uint32_t reply_limit = UINT32_MAX;    // most bytes one read returns
  // The comparison in Read is strict, so a read that starts exactly at this offset still succeeds.
  // With fail_at = 1 the first read, from 0, goes through and the next one fails.
  size_t fail_at = SIZE_MAX;            // a read past this offset fails
  bool close_fails = false;
  bool endless = false;  // the content comes round again and again
};

// The count is shared by every Reader, whichever source opened it, and Read also uses it to stop
// endless files. A test that relies on it must set it to 0 first.
int g_reads = 0;  // reads of fake files since the count was reset

// A device held in memory: `files` maps full paths to contents and `folders` maps a folder's path
// to its child names. Neither map is checked against the other, so a test must fill in both for a
// tree. Readers refer to the entries in `files`, so the source must outlive them and the entry
// must stay in place while one is open.
class FakeSource : public glidepath::MediaSource {
 public:
  std::map<std::string, FakeFile> files;
  std::map<std::string, std::vector<std::string>> folders;

  // An unknown folder returns false before `entries` is cleared, so the caller's list is then left
  // as it was.
  bool List(const std::string& folder, std::vector<glidepath::SourceEntry>* entries) override {
    auto it = folders.find(folder);
    if (it == folders.end()) return false;
    entries->clear();
    for (const std::string& name : it->second) {
      glidepath::SourceEntry entry;
      entry.name = name;  // kinds unknown, as over USB
      entries->push_back(entry);
    }
    return true;
  }
  // Folders are looked up first, so a path present in both maps counts as a folder. has_stat is
  // set before the lookup and therefore stays true even when the path is not found.
  bool Stat(const std::string& path, glidepath::SourceEntry* entry) override {
    entry->has_stat = true;
    if (folders.count(path) != 0) {
      entry->kind = glidepath::SourceEntry::kFolder;
      return true;
    }
    auto it = files.find(path);
    if (it == files.end()) return false;
    entry->kind = glidepath::SourceEntry::kFile;
    // The true content size is given here, not reported_size. For a file that sets reported_size,
    // Stat and the opened file's size() therefore disagree.
    entry->size = it->second.content.size();
    return true;
  }
  std::unique_ptr<glidepath::SourceFile> Open(const std::string& path) override {
    auto it = files.find(path);
    if (it == files.end()) return nullptr;
    return std::unique_ptr<glidepath::SourceFile>(new Reader(it->second));
  }
  bool LocalPath(const std::string&, std::string*) override { return false; }

 private:
  class Reader : public glidepath::SourceFile {
   public:
    explicit Reader(const FakeFile& file) : file_(file) {}
    uint64_t size() const override {
      return file_.reported_size == UINT64_MAX ? file_.content.size() : file_.reported_size;
    }
    // At the end of the content the read succeeds with *got = 0, which is the clean end a copy has
    // to see. A failing read returns false and leaves *got and the data untouched.
    bool Read(char* data, uint32_t length, uint32_t* got) override {
      ++g_reads;
      // The limit of 1000 reads turns a copy that would never stop into a failed read, so the test
      // ends with an error instead of hanging.
      if (offset_ > file_.fail_at || (file_.endless && g_reads > 1000)) return false;
      // Wrapping happens before the length is worked out: at offset 4096 of 4096 bytes it goes
      // back to 0, so an endless file never gives an empty reply. Its content must not be empty,
      // since the size is the divisor.
      if (file_.endless) offset_ %= file_.content.size();
      // The subtraction cannot wrap below zero: Seek refuses offsets past the content, and each
      // read advances by no more than what remained.
      size_t n = std::min<size_t>({length, file_.reply_limit, file_.content.size() - offset_});
      std::copy_n(file_.content.data() + offset_, n, data);
      offset_ += n;
      *got = static_cast<uint32_t>(n);
      return true;
    }
    // Seeking exactly to the end is allowed and makes the next read return 0 bytes; one byte
    // further is refused.
    bool Seek(uint64_t offset) override {
      if (offset > file_.content.size()) return false;
      offset_ = static_cast<size_t>(offset);
      return true;
    }
    bool Close() override { return !file_.close_fails; }

   private:
    // A reference into FakeSource::files, not a copy of the content.
    const FakeFile& file_;
    size_t offset_ = 0;
  };
};

struct Report {
  uint64_t total, done;
  uint8_t state;
};
std::vector<Report> g_reports;
// With -1 no call is ever refused, because the count it is compared with is at least 1.
int g_abort_after = -1;  // answer -1 on this call (counted from 1)

// The report is stored before the count is compared, so the call that answers -1 is itself in
// g_reports. With g_abort_after = 2 the list ends with two entries if the copy obeys at once.
// Tests clear the list first, since the count is its size.
int Record(uint64_t total, uint64_t done, uint8_t state, void* user) {
  EXPECT_EQ(user, nullptr);
  g_reports.push_back({total, done, state});
  return static_cast<int>(g_reports.size()) == g_abort_after ? -1 : 0;
}

// i * 7 alone repeats every 256 bytes; adding i / 251 shifts the sequence so that misplaced blocks
// show. Byte 0 is 0, while byte 256 is 1792 + 1, which is 1 modulo 256.
std::string Pattern(size_t size) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>(i * 7 + i / 251);
  return text;
}

struct CopyCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores,
  // as GoogleTest demands.
  const char* name;
  FakeFile file;
  int abort_after;
  CopyResult expected;
};

// GoogleTest finds this by argument lookup when it prints a parameter; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const CopyCase& c, std::ostream* out) { *out << c.name; }

class CopyTest : public testing::TestWithParam<CopyCase> {};

// Each case copies over an existing file, so both outcomes can be told apart: success must replace
// the old text, and any failure must leave it readable and unchanged.
TEST_P(CopyTest, LandsWholeOrNotAtAll) {
  const CopyCase& c = GetParam();
  FakeSource source;
  source.files["Music/song.mp3"] = c.file;
  TempFolder target;
  target.Write("song.mp3", "the file that was there before");
  g_reports.clear();
  g_abort_after = c.abort_after;

  CopyResult result =
      glidepath::CopyDeviceFile(source, "Music/song.mp3", target / "song.mp3", Record);
  EXPECT_EQ(result, c.expected);
  // Nothing but the destination is ever left in the folder.
  EXPECT_EQ(target.List(""), std::vector<std::string>{"song.mp3"});
  if (c.expected != glidepath::kCopyOk) {
    EXPECT_EQ(target.Read("song.mp3"), "the file that was there before");
    // State 1 stands for a finished copy, so a copy that ends up failing must never have announced
    // it, even when every byte had arrived.
    for (const Report& report : g_reports) EXPECT_EQ(report.state, 0);
    return;
  }
  EXPECT_EQ(target.Read("song.mp3"), c.file.content);
  ASSERT_FALSE(g_reports.empty());
  EXPECT_EQ(g_reports.back().state, 1);
  EXPECT_EQ(g_reports.back().done, c.file.content.size());
  uint64_t last = 0;
  // The last report is left out, as it was checked above. The earlier ones must grow strictly from
  // above 0, so a report of 0 bytes or a repeated one fails. For the empty file the final report
  // is the only one that can pass: any earlier one would need a `done` above 0 with a total of 0.
  for (size_t i = 0; i + 1 < g_reports.size(); ++i) {
    EXPECT_EQ(g_reports[i].state, 0);
    EXPECT_EQ(g_reports[i].total, c.file.content.size());
    EXPECT_GT(g_reports[i].done, last);
    last = g_reports[i].done;
  }
}

FakeFile Make(size_t size) {
  FakeFile file;
  file.content = Pattern(size);
  return file;
}

// The file is taken by value, so the caller's copy stays as it was. `change` is a plain function
// pointer, which means a lambda passed here cannot capture anything.
FakeFile With(FakeFile file, void (*change)(FakeFile*)) {
  change(&file);
  return file;
}

// In short_replies, 700000 bytes at no more than 65536 a read need at least eleven reads: ten full
// ones and 44640 bytes. In read_error the read from 0 succeeds and the next starts past offset 1
// and fails. In shorter_than_reported the reads end cleanly at 5000 of 9000 bytes, so only the
// comparison with the reported size can reveal the loss.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyTest,
    testing::Values(
        CopyCase{"several_chunks", Make(2 * glidepath::kCopyChunk + 12345), -1, glidepath::kCopyOk},
        CopyCase{"short_replies", With(Make(700000), [](FakeFile* f) { f->reply_limit = 65536; }),
                 -1, glidepath::kCopyOk},
        CopyCase{"empty_file", Make(0), -1, glidepath::kCopyOk},
        CopyCase{"abandoned", Make(3 * glidepath::kCopyChunk), 2, glidepath::kCopyAbandoned},
        CopyCase{"read_error",
                 With(Make(3 * glidepath::kCopyChunk), [](FakeFile* f) { f->fail_at = 1; }), -1,
                 glidepath::kCopyBroken},
        // Every byte arrived but the link dropped before the end was read.
        CopyCase{"no_clean_end",
                 With(Make(5000), [](FakeFile* f) { f->fail_at = f->content.size() - 1; }), -1,
                 glidepath::kCopyBroken},
        CopyCase{"shorter_than_reported",
                 With(Make(5000), [](FakeFile* f) { f->reported_size = 9000; }), -1,
                 glidepath::kCopyBroken},
        CopyCase{"close_fails", With(Make(5000), [](FakeFile* f) { f->close_fails = true; }), -1,
                 glidepath::kCopyBroken}),
    [](const testing::TestParamInfo<CopyCase>& info) { return info.param.name; });

// The parameterised tests register as Cases/CopyTest, so plain tests may use the name CopyTest
// without clashing with that fixture.
TEST(CopyTest, MissingSourceOrFolderWritesNothing) {
  FakeSource source;
  source.files["a.mp3"] = Make(10);
  TempFolder target;
  EXPECT_EQ(glidepath::CopyDeviceFile(source, "b.mp3", target / "b.mp3", nullptr),
            glidepath::kCopyNoSource);
  // The source file exists here, so the missing parent folder is what decides the result. The
  // empty listing below shows that the copy does not create that folder.
  EXPECT_EQ(glidepath::CopyDeviceFile(source, "a.mp3", target / "no/such/folder.mp3", nullptr),
            glidepath::kCopyNoTarget);
  EXPECT_TRUE(target.List("").empty());
}

TEST(CopyTest, AFileThatNeverEndsIsCutShort) {
  FakeSource source;
  FakeFile file = Make(4096);
  file.reported_size = 10000;
  file.endless = true;
  source.files["a.mp3"] = file;
  TempFolder target;
  // Both the expected count of 3 and the fake's limit of 1000 reads start from here. The replies
  // bring the total to 4096, 8192 and then 12288 bytes, and the third is the first above 10000.
  g_reads = 0;
  EXPECT_EQ(glidepath::CopyDeviceFile(source, "a.mp3", target / "a.mp3", nullptr),
            glidepath::kCopyBroken);
  // It stops on the first read beyond the size the device reported.
  EXPECT_EQ(g_reads, 3);
  EXPECT_TRUE(target.List("").empty());
}

TEST(CopyTest, TheLongestNamesArrive) {
  FakeSource source;
  source.files["a.mp3"] = Make(3000);
  // A title fills a file name to the limit of the file system, in ASCII or
  // in three-byte characters.
  std::string kanji;
  // 83 characters of three bytes make 249, and ".mp3" brings the name to 253; one more character
  // would pass the usual limit of 255 bytes. The ASCII name has exactly 255. A temporary name made
  // by adding to the target's name would not fit.
  for (int i = 0; i < 83; ++i) kanji += "\xe6\x9b\xb2";
  for (const std::string& name : {std::string(251, 'x') + ".mp3", kanji + ".mp3"}) {
    ASSERT_GE(name.size(), 253u);
    TempFolder target;
    EXPECT_EQ(glidepath::CopyDeviceFile(source, "a.mp3", target / name, nullptr),
              glidepath::kCopyOk);
    EXPECT_EQ(target.List(""), std::vector<std::string>{name});
    // Comparing inside EXPECT_TRUE keeps 3000 binary bytes out of the failure message.
    EXPECT_TRUE(target.Read(name) == Pattern(3000)) << name;
  }
}

TEST(CopyTreeTest, CopiesAFolderTree) {
  FakeSource source;
  // The fake lists names without kinds, so the copy must learn by other means, such as Stat, that
  // OEBPS is a folder and mimetype a file.
  source.folders["Books/b.epub"] = {"mimetype", "OEBPS"};
  source.folders["Books/b.epub/OEBPS"] = {"content.opf"};
  source.files["Books/b.epub/mimetype"] = Make(20);
  source.files["Books/b.epub/OEBPS/content.opf"] = Make(3000);
  TempFolder target;
  ASSERT_EQ(glidepath::CopyDeviceTree(source, "Books/b.epub", target / "b.dir"),
            glidepath::kCopyOk);
  EXPECT_EQ(target.Read("b.dir/mimetype"), Pattern(20));
  EXPECT_EQ(target.Read("b.dir/OEBPS/content.opf"), Pattern(3000));
}

TEST(CopyTreeTest, FailureRemovesThePartialTree) {
  FakeSource source;
  // The good file is listed before the failing one, so a copy in listing order has already written
  // a.xhtml when z.xhtml fails at its close.
  source.folders["Books/b.epub"] = {"a.xhtml", "z.xhtml"};
  source.files["Books/b.epub/a.xhtml"] = Make(100);
  source.files["Books/b.epub/z.xhtml"] =
      With(Make(100), [](FakeFile* f) { f->close_fails = true; });
  TempFolder target;
  EXPECT_NE(glidepath::CopyDeviceTree(source, "Books/b.epub", target / "b.dir"),
            glidepath::kCopyOk);
  // A half-copied book would be packed into a broken one.
  EXPECT_FALSE(target.Exists("b.dir"));
}

// The export settles clashes itself: a copy that must not replace leaves the
// file that has the name alone, and nothing of its own behind.
TEST(CopyTest, AnExclusiveCopyNeverReplaces) {
  FakeSource source;
  source.files["a.mp3"] = Make(3000);
  TempFolder target;
  target.Write("taken.mp3", "theirs");
  EXPECT_EQ(glidepath::CopyDeviceFile(source, "a.mp3", target / "taken.mp3", nullptr, false),
            glidepath::kCopyExists);
  EXPECT_EQ(target.List(""), std::vector<std::string>{"taken.mp3"});
  EXPECT_EQ(target.Read("taken.mp3"), "theirs");
  // The same flag with a free name succeeds, so it refuses clashes and nothing else.
  EXPECT_EQ(glidepath::CopyDeviceFile(source, "a.mp3", target / "free.mp3", nullptr, false),
            glidepath::kCopyOk);
  EXPECT_EQ(target.Read("free.mp3"), Pattern(3000));
}

TEST(CopyTreeTest, TheCallbackStopsItBetweenFiles) {
  FakeSource source;
  source.folders["Books/b.epub"] = {"a.xhtml", "b.xhtml", "c.xhtml"};
  for (const char* name : {"a.xhtml", "b.xhtml", "c.xhtml"})
    source.files[std::string("Books/b.epub/") + name] = Make(100);
  TempFolder target;
  g_reports.clear();
  // Asked before a, during a, at a's end, then before b: stop there.
  g_abort_after = 4;
  EXPECT_EQ(glidepath::CopyDeviceTree(source, "Books/b.epub", target / "b.dir", Record),
            glidepath::kCopyAbandoned);
  ASSERT_EQ(g_reports.size(), 4u);
  // A total of 0 marks the questions asked between files, when no file's size applies. Reports 0
  // and 3 are those before a.xhtml and before b.xhtml.
  EXPECT_EQ(g_reports[0].total, 0u);
  EXPECT_EQ(g_reports[3].total, 0u);
  // a.xhtml was complete by then, yet it goes too: an abandoned tree leaves no finished files
  // behind.
  EXPECT_FALSE(target.Exists("b.dir"));
}

// A program killed during an export leaves its temporaries; the next export
// into the folder removes them, and only them.
TEST(TempFileTest, OnlyTemporariesOfEndedProcessesAreRemoved) {
  pid_t ended = fork();
  // _exit skips the exit handlers and stream flushing inherited from the test program, which would
  // otherwise run a second time in the child.
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  // Until it is waited for, an ended child remains as a zombie and its number still counts as an
  // existing process. The check above matters as well: a failed fork gives -1, and waitpid(-1)
  // would wait for any child.
  waitpid(ended, nullptr, 0);
  const std::string dead = std::to_string(ended), self = std::to_string(getpid());
  TempFolder dir;
  struct Case {
    std::string name;
    bool folder;
    bool removed;
  };
  // A name must match as a whole: the leading dot, a process number and a counter of digits only,
  // and the ending that suits a file or a folder. The signed numbers are there because a lenient
  // number parser would accept them. Process 1 often belongs to another user, so a probe may
  // answer that it is not permitted, which still means it runs.
  const Case cases[] = {
      {".glidepath-" + dead + "-0.part", false, true},
      {".glidepath-" + dead + "-17.dir", true, true},
      {".glidepath-" + self + "-0.part", false, false},  // still being written
      {".glidepath-1-0.part", false, false},             // a process that runs
      {".glidepath-" + dead + "-0.part.mp3", false, false},
      {".glidepath-" + dead + "-0.dir", false, false},  // a file by a folder's name
      {".glidepath-" + dead + "-.part", false, false},
      {".glidepath--" + dead + "-0.part", false, false},
      {".glidepath-+" + dead + "-0.part", false, false},
      {"glidepath-" + dead + "-0.part", false, false},
      {"Song.mp3", false, false},
  };
  for (const Case& c : cases) {
    if (c.folder) {
      // A file two levels down means that removing the folder has to be recursive.
      dir.Write(c.name + "/inner/file", "x");
    } else {
      dir.Write(c.name, "x");
    }
  }
  glidepath::RemoveStaleTemps(dir.path());
  for (const Case& c : cases) EXPECT_EQ(dir.Exists(c.name), !c.removed) << c.name;
}

TEST(TempFileTest, TemporaryFoldersAreFreshAndHidden) {
  TempFolder dir;
  std::string first = glidepath::CreateSiblingTempDir(dir / "Book.epub");
  std::string second = glidepath::CreateSiblingTempDir(dir / "Book.epub");
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second);
  // rfind with position 0 tests for a prefix. The folder must lie directly beside the target and
  // carry the same start of name that RemoveStaleTemps looks for.
  EXPECT_EQ(first.rfind(dir.path() + "/.glidepath-", 0), 0u) << first;
  EXPECT_TRUE(glidepath::IsDirectory(first));
}

}  // namespace

// A part of a file counts only after a clean close and every byte asked for
// that the file holds.
TEST(RangeReadTest, APartCountsOnlyWhenWhole) {
  struct Case {
    const char* name;
    FakeFile file;
    uint64_t offset;
    uint32_t length;
    CopyResult expected;
    size_t got;
  };
  const size_t size = 2 * glidepath::kCopyChunk + 100;
  // "past the end" starts 40 bytes before the end and asks for 100, so 40 is a full success. For
  // "beyond the end" the fake refuses the seek, yet the answer must be success with 0 bytes. "ends
  // early" asks for 4000 to 7000, inside the reported 9000, but the content stops at 5000, so the
  // 1000 bytes that came do not count.
  const Case cases[] = {
      {"middle", Make(size), 1000, 5000, glidepath::kCopyOk, 5000},
      {"across requests", Make(size), 10, glidepath::kCopyChunk + 50, glidepath::kCopyOk,
       glidepath::kCopyChunk + 50},
      {"short replies", With(Make(size), [](FakeFile* f) { f->reply_limit = 333; }), 7, 4000,
       glidepath::kCopyOk, 4000},
      {"past the end", Make(size), size - 40, 100, glidepath::kCopyOk, 40},
      {"beyond the end", Make(size), size + 1, 100, glidepath::kCopyOk, 0},
      {"read error",
       With(Make(size),
            [](FakeFile* f) {
              // Reads start at 1000 and 2000 and succeed, since 2000 is not past the limit; the
              // one at 3000 fails. 2000 bytes have arrived by then, but `got` must still be 0.
              f->fail_at = 2000;
              f->reply_limit = 1000;
            }),
       1000, 5000, glidepath::kCopyBroken, 0},
      {"close fails", With(Make(size), [](FakeFile* f) { f->close_fails = true; }), 0, 10,
       glidepath::kCopyBroken, 0},
      {"ends early", With(Make(5000), [](FakeFile* f) { f->reported_size = 9000; }), 4000, 3000,
       glidepath::kCopyBroken, 0},
  };
  for (const Case& c : cases) {
    FakeSource source;
    source.files["DCIM/a.jpg"] = c.file;
    std::string buffer(c.length, '\0');
    // A value no case expects, so a call that fails without setting `got` is noticed.
    uint32_t got = 99;
    EXPECT_EQ(
        glidepath::ReadDeviceRange(source, "DCIM/a.jpg", c.offset, c.length, &buffer[0], &got),
        c.expected)
        << c.name;
    EXPECT_EQ(got, c.got) << c.name;
    // The check for got > 0 also protects the substr below, which throws when its start lies past
    // the end of the string, as it would for "beyond the end".
    if (c.expected == glidepath::kCopyOk && got > 0) {
      EXPECT_TRUE(buffer.substr(0, got) == c.file.content.substr(c.offset, got)) << c.name;
    }
  }
  FakeSource source;
  uint32_t got = 99;
  char byte;
  // The source is empty, so a path with ".." must be refused before any lookup; otherwise the
  // result would be kCopyNoSource.
  EXPECT_EQ(glidepath::ReadDeviceRange(source, "../a.jpg", 0, 1, &byte, &got),
            glidepath::kCopyBadPath);
  EXPECT_EQ(glidepath::ReadDeviceRange(source, "DCIM/none.jpg", 0, 1, &byte, &got),
            glidepath::kCopyNoSource);
  EXPECT_EQ(got, 0u);
}
