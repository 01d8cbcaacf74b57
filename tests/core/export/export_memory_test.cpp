// SPDX-License-Identifier: GPL-3.0-or-later
// What an export keeps beside its files: the memory of what was exported
// (across runs, after the files moved, forgotten, through a crash), the
// playlist files and the closing report.
#include "core/export/export_memory.h"

#include <glidepath/local_files.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "core/domain/option_data.h"
#include "core/export/export_engine.h"
#include "core/export/playlist_file.h"
#include "device_fixture.h"

namespace {

using device_test::TempFolder;

// Records what the engine settles; never asked a question in these tests
// but skip.
class Recorder : public ExportExchange {
 public:
  // Counts the files the engine announces. Zero after a run means no item got as far as being
  // copied.
  int current_files = 0;
  std::vector<ExportOutcome> outcomes;
  // Empty unless a test sets it. It runs before the answer is given, so it sees the state of
  // things while the engine is still waiting.
  std::function<void()> on_question;

  void CurrentFile(const ExportPosition&) override { ++current_files; }
  void FileExists(FileExistData& question) override {
    if (on_question) on_question();
    // Skipping leaves the file at the destination untouched, so under kCopyRuleAsk an item whose
    // name is taken never counts as exported.
    question.action = kCopyRuleSkip;
  }
  void ProgressStep(const ExportProgress&) override {}
  void Finished(const ExportSummary&) override {}
  bool StopRequested() override { return false; }
  void Settled(const ExportItemInfo&, const ExportOutcome& outcome) override {
    outcomes.push_back(outcome);
  }
};

class ExportMemoryTest : public testing::Test {
 protected:
  ExportMemoryTest() : device_(phone_.path()) {}

  // Writing the same name again replaces the song. The default content is "song " plus the name,
  // so one-letter songs are 6 bytes long and differ from a rewritten one by size.
  void Song(const std::string& name, const std::string& content = "") {
    phone_.Write("Music/" + name + ".mp3", content.empty() ? "song " + name : content);
  }
  // The size is read from the song as it is now, so Song must come first. An item built earlier
  // keeps the old size after the song is rewritten. No date is given.
  ExportItemInfo Item(const std::string& name, const std::string& playlist = "") const {
    const std::string path = "Music/" + name + ".mp3";
    return {wxString::FromUTF8(path), wxString::FromUTF8(playlist), wxString::FromUTF8(name),
            static_cast<uint64_t>(phone_.Read(path).size())};
  }
  std::string Folder() const { return out_ / "Export"; }
  ExportCatalogInfo Request(int32_t type, std::vector<ExportItemInfo> items) const {
    ExportCatalogInfo request;
    request.type = type;
    request.folder = wxString::FromUTF8(Folder());
    request.items = std::move(items);
    return request;
  }
  // Each call names the same database, so runs within one test share it and only the device key
  // tells their records apart. It lies outside the export folder and so stays out of its listings.
  ExportMemorySettings Memory(bool only_new, const std::string& device = "serial:A1") const {
    return {memory_.path() + "/exported.sqlite", device, only_new};
  }
  ExportSummary Export(const ExportCatalogInfo& request, bool only_new, int32_t rule = kCopyRuleAsk,
                       const std::string& device = "serial:A1") {
    // A fresh recorder drops the outcomes of the run before, and on_question with them. A test
    // that needs the hook or its own batch limits therefore runs the engine itself.
    recorder_ = Recorder();
    ExportSettings settings;
    settings.copy_rule = rule;
    settings.memory = Memory(only_new, device);
    return ExportEngine(device_.get(), recorder_, settings).Run(request);
  }
  // Gives the copies of the latest run in the order they were settled, relative to the export
  // folder: a destination of Folder() + "/c (1).mp3" becomes "c (1).mp3".
  std::vector<std::string> Exported() const {
    std::vector<std::string> names;
    for (const ExportOutcome& outcome : recorder_.outcomes) {
      if (outcome.kind == ExportOutcome::kExported) {
        names.push_back(outcome.destination.substr(Folder().size() + 1));
      }
    }
    return names;
  }

  // phone_ has to stay declared before device_: members are built in this order, and device_ is
  // made from the path of phone_.
  TempFolder phone_, out_, memory_;
  device_test::FolderDevice device_;
  Recorder recorder_;
};

TEST_F(ExportMemoryTest, OnlyNewExportsWhatNoEarlierExportDid) {
  for (const char* name : {"a", "b", "c"}) Song(name);
  // These items keep the sizes of this moment. The later runs that reuse them still give 6 bytes
  // for c, even after its file has been rewritten.
  const ExportCatalogInfo three = Request(kCategoryMusic, {Item("a"), Item("b"), Item("c")});
  ExportSummary summary = Export(three, true);
  EXPECT_EQ(summary.exported, 3);

  // The next run knows them, even moved away or deleted: nothing is copied
  // and nobody is asked.
  ASSERT_EQ(rename((Folder() + "/a.mp3").c_str(), (out_ / "a.mp3").c_str()), 0);
  ASSERT_EQ(unlink((Folder() + "/b.mp3").c_str()), 0);
  summary = Export(three, true);
  EXPECT_EQ(summary.exported, 0);
  EXPECT_EQ(summary.skipped, 3);
  EXPECT_EQ(summary.report.skipped_before, 3);
  EXPECT_EQ(recorder_.current_files, 0);
  ASSERT_EQ(recorder_.outcomes.size(), 3u);
  EXPECT_TRUE(recorder_.outcomes[0].before);
  // The outcome carries the destination remembered from the first run, although the file has since
  // been moved away.
  EXPECT_EQ(recorder_.outcomes[0].destination, Folder() + "/a.mp3");
  EXPECT_EQ(out_.List("Export"), std::vector<std::string>{"c.mp3"});
  EXPECT_EQ(summary.folder, Folder());

  // A new song, and a song whose path now holds another file, are new.
  Song("d");
  // c grows from 6 to 26 bytes. The path is still known but the size no longer agrees, which makes
  // the newly built item a new one.
  Song("c", "a longer, different song c");
  summary = Export(Request(kCategoryMusic, {Item("a"), Item("b"), Item("c"), Item("d")}), true,
                   kCopyRuleRename);
  // c.mp3 from the first run is still in the folder, hence the "(1)". a and b are known and stay
  // out, though their files are gone.
  EXPECT_EQ(Exported(), (std::vector<std::string>{"c (1).mp3", "d.mp3"}));

  // Another device, and the same device without "only new", export again.
  Export(three, true, kCopyRuleAsk, "serial:B2");
  // The first run for this device knows none of the three. a.mp3 and b.mp3 are gone from the
  // folder and get copied; c.mp3 is still there, so the engine asks and the recorder skips it.
  EXPECT_EQ(Exported(), (std::vector<std::string>{"a.mp3", "b.mp3"}));
  Export(three, false, kCopyRuleRename);
  EXPECT_EQ(Exported().size(), 3u);

  // Forgotten, every song is new again; the other device keeps its memory.
  EXPECT_EQ(ExportMemory(Memory(true).database).Forget("serial:A1"), 4);
  Export(three, true, kCopyRuleRename);
  EXPECT_EQ(Exported().size(), 3u);
  Export(three, true, kCopyRuleAsk, "serial:B2");
  EXPECT_TRUE(Exported().empty());
}

TEST_F(ExportMemoryTest, AnItemIsKnownByItsPathSizeAndDateWhereBothSidesKnowThem) {
  const std::string database = memory_ / "exported.sqlite";
  {
    // The inner scope ends this object before the database is opened again, so what the second one
    // finds has to come from the file.
    ExportMemory memory(database);
    ASSERT_TRUE(memory.ok());
    ASSERT_TRUE(memory.Load("d"));
    EXPECT_TRUE(memory.Remember("d", {"Music/x.mp3", "", "X", 100, "1700000000"}, "/out/X.mp3"));
    // Stored with size 0, which stands for unknown, so the lookup below with size 5 still matches.
    EXPECT_TRUE(memory.Remember("d", {"Music/y.mp3", "", "Y", 0, ""}, "/out/Y.mp3"));
    EXPECT_TRUE(memory.Remember(
        "d", {wxString::FromUTF8("Music/夜の歌 é \xf0\x9f\x8e\xb5.mp3"), "", "Z", 1, ""},
        "/out/Z.mp3"));
  }
  ExportMemory memory(database);
  ASSERT_TRUE(memory.Load("d"));
  // A size or date counts against an item only where both sides have one. Against the stored 100,
  // a size of 0 matches and 101 does not; a date one second later is already another file.
  const struct {
    ExportItemInfo item;
    bool known;
  } cases[] = {
      {{"Music/x.mp3", "", "", 100, "1700000000"}, true},
      {{"Music/x.mp3", "", "", 0, ""}, true},  // a list row knows neither
      {{"Music/x.mp3", "", "", 101, "1700000000"}, false},
      {{"Music/x.mp3", "", "", 100, "1700000001"}, false},
      {{"Music/y.mp3", "", "", 5, "1"}, true},
      {{"Music/z.mp3", "", "", 100, "1700000000"}, false},
      {{wxString::FromUTF8("Music/夜の歌 é \xf0\x9f\x8e\xb5.mp3"), "", "", 1, ""}, true},
      {{wxString::FromUTF8("Music/夜の歌 e \xf0\x9f\x8e\xb5.mp3"), "", "", 1, ""}, false},
      // Bound, never part of the SQL.
      {{"x' OR '1'='1", "", "", 0, ""}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item.path.utf8_string());
    EXPECT_EQ(memory.Find(c.item) != nullptr, c.known);
  }
  EXPECT_EQ(memory.Find(cases[0].item)->destination, "/out/X.mp3");
  // Find takes no device and answers for the one loaded last. This key is compared as plain text
  // and has no records, so the item found just above is no longer known.
  ASSERT_TRUE(memory.Load("d' OR '1'='1"));
  EXPECT_EQ(memory.Find(cases[0].item), nullptr);
}

TEST(ExportDeviceKeyTest, SerialNumberElseUsbIdentifierElseFolder) {
  TempFolder folder;
  folder.MakeFolder("media");
  ASSERT_EQ(symlink((folder / "media").c_str(), (folder / "mounted").c_str()), 0);
  plist_t serial = plist_new_dict();
  // The dictionary takes over the string node, so freeing the dictionary at the end frees both.
  plist_dict_set_item(serial, "SerialNumber", plist_new_string("F2LX1"));
  plist_t blank = plist_new_dict();
  plist_dict_set_item(blank, "SerialNumber", plist_new_string(""));
  // The serial number wins whatever the connection: the first two rows give one key for a USB
  // device and for a mounted folder, so both share one memory.
  const struct {
    const char* type;
    std::string id;
    plist_t info;
    std::string key;
  } cases[] = {
      {"usb", "00008030-001", serial, "serial:F2LX1"},
      {"path", folder / "media", serial, "serial:F2LX1"},
      {"usb", "00008030-001", blank, "usb:00008030-001"},
      {"usb", "00008030-001", nullptr, "usb:00008030-001"},
      {"path", folder / "media", blank, "folder:" + glidepath::RealPath(folder / "media")},
      // The same folder through another mount point is the same device.
      {"path", folder / "mounted", nullptr, "folder:" + glidepath::RealPath(folder / "media")},
      {"path", "", nullptr, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExportDeviceKey(c.type, c.id, c.info), c.key) << c.id;
  }
  plist_free(serial);
  plist_free(blank);
}

// The device library's copy, stalled at one file so that a test can kill
// the process that exports mid-export.
PodDevice g_real;
// StallingCopy has no parameter for these, so they are globals. They are set before the fork,
// which gives the child its own copy.
std::string g_stall_path, g_stall_marker;

// Stands in for the device's own copy function and hands each file on to it, except the one to
// stall at.
int StallingCopy(PodDevice* self, const char* source, int fd, PodProgressCallback callback,
                 uint64_t* written) {
  if (g_stall_path == source) {
    // The file's existence is the signal to the waiting parent; its content does not matter.
    FILE* marker = fopen(g_stall_marker.c_str(), "w");
    if (marker != nullptr) fclose(marker);
    // pause returns after a handled signal, hence the loop: the process stays here until it is
    // killed.
    for (;;) pause();
  }
  return g_real.ExportFileToDescriptor(self, source, fd, callback, written);
}

// Counts the records of all devices through a connection of its own, so it sees only what has been
// committed. Opening read-only never creates the file; -1 means it could not be read, as opposed
// to 0 for an empty table.
int Remembered(const std::string& database) {
  sqlite3* db = nullptr;
  int count = -1;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM exported", -1, &query, nullptr) == SQLITE_OK &&
        sqlite3_step(query) == SQLITE_ROW) {
      count = sqlite3_column_int(query, 0);
    }
    sqlite3_finalize(query);
  }
  // SQLite can hand out a connection even when opening fails, so it is closed on both paths, and
  // after the statement is finalized.
  sqlite3_close(db);
  return count;
}

// Items are remembered in batches: a crash loses at most the running one.
TEST_F(ExportMemoryTest, AKilledExportLosesAtMostItsRunningBatch) {
  for (const char* name : {"a", "b", "c", "d", "e"}) Song(name);
  const ExportCatalogInfo five =
      Request(kCategoryMusic, {Item("a"), Item("b"), Item("c"), Item("d"), Item("e")});
  // Taken before the function is replaced in the child's copy; StallingCopy calls through g_real
  // and would otherwise call itself.
  g_real = *device_.get();
  g_stall_path = "Music/d.mp3";
  g_stall_marker = memory_ / "stalled";
  const pid_t child = fork();
  if (child == 0) {
    PodDevice stalling = g_real;
    stalling.ExportFileToDescriptor = StallingCopy;
    Recorder recorder;
    ExportSettings settings;
    settings.memory = Memory(true);
    // With two items to a batch, a and b fill the first, c starts the second and d stalls before
    // it is settled. The hour keeps the time limit from committing c early.
    settings.memory.batch_items = 2;
    settings.memory.batch_time = std::chrono::hours(1);
    ExportEngine(&stalling, recorder, settings).Run(five);
    // Leaves without running the fixture's destructors or the rest of the test program in the
    // child. It is reached only if nothing stalled, and then WIFSIGNALED below fails the test.
    _exit(0);
  }
  // The limit keeps the test from hanging if the child never reaches d.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (access(g_stall_marker.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(child, SIGKILL);
  int status = 0;
  // Returns once the child has ended, so none of its locks on the database remain when it is
  // opened below.
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  sqlite3* db = nullptr;
  // Opened for writing, so that SQLite can roll back what the killed process left unfinished. The
  // read-only count comes after this.
  ASSERT_EQ(sqlite3_open((memory_ / "exported.sqlite").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* check = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  sqlite3_finalize(check);
  sqlite3_close(db);

  // The first batch (a, b) was kept; c's batch was running and is lost, so
  // the next export finds its file and, asking, skips it.
  EXPECT_EQ(Remembered(memory_ / "exported.sqlite"), 2);
  ExportSummary summary = Export(five, true);
  EXPECT_EQ(summary.report.skipped_before, 2);
  EXPECT_EQ(summary.report.skipped_exists, 1);
  EXPECT_EQ(Exported(), (std::vector<std::string>{"d.mp3", "e.mp3"}));
  // The list is exact: a partial copy of d left under some other name would show up here.
  EXPECT_EQ(out_.List("Export"),
            (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"}));
}

// No transaction stays open while the user is asked: another program of
// ours would wait on it. By then every item settled is in the file.
TEST_F(ExportMemoryTest, TheBatchIsCommittedBeforeAnyQuestion) {
  for (const char* name : {"a", "b", "c"}) Song(name);
  out_.Write("Export/c.mp3", "the user's own c");
  std::vector<int> seen;
  recorder_ = Recorder();
  // Runs inside FileExists, while the engine is in the middle of its run, and reads the database
  // as another program would.
  recorder_.on_question = [&] { seen.push_back(Remembered(memory_ / "exported.sqlite")); };
  ExportSettings settings;
  settings.memory = Memory(false);
  // Rules out the time limit as the reason the two records are in the file.
  settings.memory.batch_time = std::chrono::hours(1);
  ExportEngine(device_.get(), recorder_, settings)
      .Run(Request(kCategoryMusic, {Item("a"), Item("b"), Item("c")}));
  // One question, for c, with a and b already committed. The count stays at 2 after the run
  // because a skipped item is not remembered.
  EXPECT_EQ(seen, std::vector<int>{2});
  EXPECT_EQ(Remembered(memory_ / "exported.sqlite"), 2);
}

TEST_F(ExportMemoryTest, PlaylistFilesListTheExportedFilesInPlaylistOrder) {
  for (const char* name : {"s", "t", "u"}) Song(name);
  out_.Write("Export/Mix/u.mp3", "the user's own u");
  // Item reads the song's size, so it starts from one that exists. Only then is the path pointed
  // at a file the device does not have, which makes the copy fail.
  ExportItemInfo missing = Item("s", "Mix");
  missing.path = "Music/missing.mp3";
  missing.title = "Missing";
  ExportItemInfo timed = Item("t", "Two");
  timed.fields.length_ms = 215400;
  ExportSummary summary =
      Export(Request(kCategoryPlaylists, {Item("u", "Mix"), missing, Item("s", "Mix"), timed}),
             true, kCopyRuleRename);
  EXPECT_EQ(summary.exported, 3);
  EXPECT_EQ(summary.failed, 1);
  // The failed item is left out; the renamed copy is the one listed. A song
  // whose length the catalogue gives carries it in whole seconds.
  EXPECT_EQ(out_.Read("Export/Mix/Mix.m3u8"),
            "#EXTM3U\n#EXTINF:-1,u\nu (1).mp3\n#EXTINF:-1,s\ns.mp3\n");
  EXPECT_EQ(out_.Read("Export/Two/Two.m3u8"), "#EXTM3U\n#EXTINF:215,t\nt.mp3\n");

  // Exported before, into another playlist's folder or by another export:
  // the entries lead there.
  summary = Export(Request(kCategoryOnePlaylist, {Item("t", "Later"), Item("u", "Later")}), true);
  EXPECT_EQ(summary.skipped, 2);
  // The paths are the remembered destinations, seen from the new playlist's folder. That includes
  // the "(1)" u was given, so the entry does not lead to the user's own u.mp3. No length is given
  // this time, hence -1 for t.
  EXPECT_EQ(out_.Read("Export/Later/Later.m3u8"),
            "#EXTM3U\n#EXTINF:-1,t\n../Two/t.mp3\n#EXTINF:-1,u\n../Mix/u (1).mp3\n");
  EXPECT_EQ(out_.List("Export/Later"), std::vector<std::string>{"Later.m3u8"});
}

TEST(PlaylistFileTest, TitlesStayOnTheirLineAndPathsAreRelative) {
  // Each control character becomes one space, which is why two spaces end the title. A line break
  // kept as it is would start a new line that a player reads as an entry or a directive.
  EXPECT_EQ(playlist_file::Text({{"Evil\n#EXTM3U\r\x1b", "a.mp3"}}),
            "#EXTM3U\n#EXTINF:-1,Evil #EXTM3U  \na.mp3\n");
  // Seconds are rounded to the nearest: 179500 ms gives 180, while the 215400 ms of the test above
  // gives 215. A length of 0 is unknown and gives -1.
  EXPECT_EQ(playlist_file::Text({{"Song", "b.mp3", playlist_file::Seconds(179500)}}),
            "#EXTM3U\n#EXTINF:180,Song\nb.mp3\n");
  EXPECT_EQ(playlist_file::Seconds(0), -1);
  // A slash at the end of the folder makes no difference, and spaces are written as they are. With
  // only the root in common, the path climbs out of both /out and Mix.
  const struct {
    const char* folder;
    const char* file;
    const char* relative;
  } cases[] = {
      {"/out/Mix", "/out/Mix/a.mp3", "a.mp3"},
      {"/out/Mix", "/out/Two/b c.mp3", "../Two/b c.mp3"},
      {"/out/Mix/", "/out/Music/Artist/x.m4a", "../Music/Artist/x.m4a"},
      {"/out/Mix", "/elsewhere/x.mp3", "../../elsewhere/x.mp3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(playlist_file::RelativePath(c.folder, c.file), c.relative) << c.file;
  }
}

TEST_F(ExportMemoryTest, TheReportCountsSkipsAndFailuresByReason) {
  Song("a");
  // The only song that gets copied, with a size of its own, so a byte total of 1000 shows that
  // skipped and failed items add nothing.
  Song("b", std::string(1000, 'b'));
  Song("c");
  Song("f");
  // Makes c known beforehand. Its file is in the folder too, yet it counts as exported before and
  // not as an existing file: the memory is asked first.
  Export(Request(kCategoryMusic, {Item("c")}), true);
  out_.Write("Export/a.mp3", "the user's own a");
  // The title set below leads the item to Folder.mp3, where a directory already stands. That
  // counts as an existing file and not as a failure.
  out_.MakeFolder("Export/Folder.mp3");
  ExportItemInfo folder = Item("f");
  folder.title = "Folder";
  ExportItemInfo missing = Item("a");
  missing.path = "Music/missing.mp3";
  missing.title = "Missing";
  const ExportSummary summary =
      Export(Request(kCategoryMusic, {Item("a"), Item("b"), Item("c"), missing, folder}), true,
             kCopyRuleSkip);
  const ExportReport& report = summary.report;
  EXPECT_EQ(summary.exported, 1);
  EXPECT_EQ(report.bytes, 1000u);
  EXPECT_EQ(report.skipped_exists, 2);  // a, and the folder in Folder.mp3's place
  EXPECT_EQ(report.skipped_before, 1);
  EXPECT_EQ(report.failed[static_cast<int>(FailureReason::kReadError)], 1);
  ASSERT_EQ(report.failures.size(), 1u);
  // The name is the one the export would have had, made from the title and not from the path on
  // the device.
  EXPECT_EQ(report.failures[0].name, "Missing.mp3");
  EXPECT_EQ(ExportReportFailures(report), "Missing.mp3: read error\n");
  const wxString counts = ExportReportCounts(summary.exported, report);
  EXPECT_TRUE(counts.StartsWith("Exported: 1 (")) << counts;
  EXPECT_TRUE(
      counts.EndsWith("\nSkipped: 3 (a file of that name exists: 2, exported before: 1)"
                      "\nFailed: 1 (read error: 1)"))
      << counts;
  ASSERT_EQ(report.file, Folder() + "/Export report.txt");
  const std::string written = out_.Read("Export/Export report.txt");
  // The report file holds the counts, an empty line and then one line for each failure, in UTF-8.
  EXPECT_EQ(written, (counts + "\n\n" + ExportReportFailures(report)).utf8_string());

  // Nothing failed: no report file.
  const ExportSummary clean = Export(Request(kCategoryMusic, {Item("c")}), true);
  EXPECT_TRUE(clean.report.file.empty());
  EXPECT_EQ(clean.report.failed_count(), 0);
}

}  // namespace
