// SPDX-License-Identifier: GPL-3.0-or-later
// The export engine against folder devices the tests make, answering its
// questions directly: names, clashes, sub-folders, books, the stop flag,
// progress, hostile names and a destination that fills up.
#include "core/export/export_engine.h"

#include <glidepath/local_files.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <random>
#include <sstream>

#include "core/domain/option_data.h"
#include "demo_writers.h"
#include "device_fixture.h"
#include "usb_device.h"
#include "usb_simulator.h"

namespace {

using device_test::TempFolder;

// Answers the engine's questions as a test tells it to, and records them.
class TestExchange : public ExportExchange {
 public:
  // One entry for each CurrentFile call, in order. With paced reports this can be shorter than the
  // list of items.
  std::vector<ExportPosition> positions;
  std::vector<std::string> questions;
  // Filled in the same call as progress, so steps[i] belongs to progress[i].
  std::vector<uint32_t> steps;
  std::vector<ExportProgress> progress;
  std::vector<ExportSummary> finished;
  // One entry for each item that was settled. Items the export did not get to leave nothing here,
  // which is how tests tell "failed" from "not tried".
  std::vector<ExportOutcome> outcomes;

  /// Answers in turn; skip once they run out.
  std::deque<FileExistData> answers;
  /// StopRequested answers true from this call on (counted from 1); 0: never.
  int stop_from_check = 0;
  // Counts the calls of StopRequested. A run that is never stopped thus tells how many places
  // there are to stop at.
  int checks = 0;
  /// Questions and reports made after the stop flag was seen set.
  int calls_after_stop = 0;
  // Called after the report was recorded, so the hook already finds it at the end of steps and
  // progress.
  std::function<void(uint32_t)> on_step;

  void CurrentFile(const ExportPosition& position) override {
    Called();
    positions.push_back(position);
  }
  void FileExists(FileExistData& question) override {
    Called();
    questions.push_back(question.path.utf8_string());
    // Without an answer left, the question keeps the action the engine put into it.
    if (answers.empty()) return;
    question.action = answers.front().action;
    question.apply_to_all = answers.front().apply_to_all;
    answers.pop_front();
  }
  void ProgressStep(const ExportProgress& reported) override {
    Called();
    steps.push_back(reported.step());
    progress.push_back(reported);
    if (on_step) on_step(reported.step());
  }
  // Does not go through Called, because an export that was stopped still has to report its end.
  // Settled is exempt in the same way.
  void Finished(const ExportSummary& summary) override { finished.push_back(summary); }
  bool StopRequested() override {
    ++checks;
    // The flag latches: with stop_from_check at 3 the first two calls answer false, the third and
    // all later ones true.
    if (stop_from_check != 0 && checks >= stop_from_check) stopped_ = true;
    return stopped_;
  }
  void Settled(const ExportItemInfo&, const ExportOutcome& outcome) override {
    outcomes.push_back(outcome);
    if (on_settled) on_settled();
  }
  std::function<void()> on_settled;

 private:
  void Called() {
    if (stopped_) ++calls_after_stop;
  }
  bool stopped_ = false;
};

FileExistData Answer(int32_t action, bool apply_to_all = false) {
  FileExistData answer;
  answer.action = action;
  answer.apply_to_all = apply_to_all;
  return answer;
}

// Names its source, so a copied file shows which device file it came from and a mix-up of two
// items is seen.
std::string Content(const std::string& device_path) { return "content of " + device_path; }

// Every entry below `relative` in `folder`, as paths relative to it, sorted;
// links are listed, not followed.
void Walk(const TempFolder& folder, const std::string& relative, const std::string& prefix,
          std::vector<std::string>* out) {
  for (const std::string& name : folder.List(relative)) {
    out->push_back(prefix + name);
    struct stat st;
    if (lstat((folder / relative + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      Walk(folder, relative + "/" + name, prefix + name + "/", out);
    }
  }
}

std::string ReadText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every entry of a playlist file names a file inside the export folder.
void ExpectPlaylistInside(const std::string& file) {
  std::istringstream lines(ReadText(file));
  const std::string folder = file.substr(0, file.rfind('/'));
  // For a playlist in "/tmp/x/Export/Gym" the cut falls 7 characters after the start of
  // "/Export/", which leaves "/tmp/x/Export". It is resolved like the targets are, so that a link
  // in the temporary path does not make them differ.
  const std::string root = glidepath::RealPath(folder.substr(0, folder.rfind("/Export/") + 7));
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "#EXTM3U");
  // After the header the lines come in pairs: a description and then a path relative to the
  // playlist's own folder. A description without a path ends the check with a failure.
  while (std::getline(lines, line)) {
    EXPECT_EQ(line.rfind("#EXTINF:-1,", 0), 0u) << file;
    ASSERT_TRUE(std::getline(lines, line));
    const std::string target = glidepath::RealPath(folder + "/" + line);
    EXPECT_TRUE(glidepath::IsRegularFile(target)) << line;
    EXPECT_TRUE(glidepath::IsInside(root, target)) << line;
  }
}

// The first character covers entries at the top, the search for "/." those further down. The
// engine's temporaries have names that begin with a dot, so this also finds leftovers.
bool HasHiddenEntry(const std::vector<std::string>& tree) {
  for (const std::string& entry : tree) {
    if (entry[0] == '.' || entry.find("/.") != std::string::npos) return true;
  }
  return false;
}

// Exports from one temporary folder, opened as a device, into another. The target is a folder
// "Export" inside out_ and not out_ itself, so that a test can see anything written beside it.
// Nothing creates "Export" beforehand; tests that need it there make it themselves.
class ExportEngineTest : public testing::Test {
 protected:
  // device_ is built from phone_, so phone_ has to stay declared before it: members are
  // initialised in the order of their declaration.
  ExportEngineTest() : device_(phone_.path()) {}

  /// A device file whose content names it.
  void DeviceFile(const std::string& path, size_t size = 0) {
    std::string content = Content(path);
    // The size can only lengthen the content. A size below the length of the text is ignored, so
    // the file still names its source.
    if (size > content.size()) content.resize(size, 'z');
    phone_.Write(path, content);
  }

  std::string Folder() const { return out_ / "Export"; }

  /// Everything in the export folder.
  std::vector<std::string> Tree() const {
    std::vector<std::string> entries;
    Walk(out_, "Export", "", &entries);
    return entries;
  }

  ExportCatalogInfo Request(int32_t type, std::initializer_list<ExportItemInfo> items) const {
    ExportCatalogInfo request;
    request.type = type;
    request.folder = wxString::FromUTF8(Folder());
    request.items = items;
    return request;
  }

  // Builds a new engine for each call, so no answer is carried over from an earlier export. The
  // interval of zero keeps progress reports from being held back, which tests that count steps
  // rely on. exchange_ does carry over; a test that exports twice has to reset it to start its
  // counts afresh.
  ExportSummary Export(const ExportCatalogInfo& request, int32_t rule = kCopyRuleAsk) {
    ExportSettings settings;
    settings.copy_rule = rule;
    settings.progress_interval = std::chrono::milliseconds(0);
    ExportEngine engine(device_.get(), exchange_, settings);
    return engine.Run(request);
  }

  std::string Exported(const std::string& relative) const {
    return out_.Read("Export/" + relative);
  }

  TempFolder phone_, out_;
  device_test::FolderDevice device_;
  TestExchange exchange_;
};

// In "AC/DC: Live?" the slash, the colon and the question mark each become "_", which gives
// "AC_DC_ Live_.mp3". An empty title falls back to the name on the device, a device path may use
// backslashes, and the extension keeps its case, as in ".JPG".
TEST_F(ExportEngineTest, FilesAreNamedAfterTheirTitlesWithTheDeviceExtension) {
  DeviceFile("iTunes_Control/Music/F00/ABCD.mp3");
  DeviceFile("iTunes_Control/Music/F01/EFGH.m4a");
  DeviceFile("DCIM/100APPLE/IMG_0001.JPG");
  ExportSummary summary =
      Export(Request(kCategoryMusic, {{"iTunes_Control/Music/F00/ABCD.mp3", "", "AC/DC: Live?"},
                                      {"iTunes_Control/Music/F01/EFGH.m4a", "", ""},
                                      {"DCIM\\100APPLE\\IMG_0001.JPG", "", "IMG_0001"}}));
  EXPECT_EQ(Tree(), (std::vector<std::string>{"AC_DC_ Live_.mp3", "EFGH.m4a", "IMG_0001.JPG"}));
  EXPECT_EQ(Exported("AC_DC_ Live_.mp3"), Content("iTunes_Control/Music/F00/ABCD.mp3"));
  EXPECT_EQ(Exported("IMG_0001.JPG"), Content("DCIM/100APPLE/IMG_0001.JPG"));
  EXPECT_EQ(summary.exported, 3);
  EXPECT_EQ(summary.end, ExportEnd::kCompleted);
  EXPECT_FALSE(summary.NeedsReport());
  EXPECT_EQ(summary.folder, Folder());
  ASSERT_EQ(exchange_.positions.size(), 3u);
  EXPECT_EQ(exchange_.positions[1].number, 2);
  EXPECT_EQ(exchange_.positions[1].total, 3);
  EXPECT_EQ(exchange_.positions[0].title, "AC/DC: Live?");
  EXPECT_EQ(exchange_.finished.size(), 1u);
  // Nothing beside the export folder.
  EXPECT_EQ(out_.List(""), std::vector<std::string>{"Export"});
}

// Titles and playlist names both end up in paths, so the same strings are tried in both places.
// Whatever they contain, the export must make plain visible names below its own folder and lose no
// item.
TEST_F(ExportEngineTest, HostileTitlesAndNamesStayInsideTheExportFolder) {
  // One hundred characters of three bytes each make 300 bytes, more than the 255 a file name may
  // have. Shortening must therefore cut between characters and not inside one.
  std::string kanji;
  for (int i = 0; i < 100; ++i) kanji += "\xe6\x9b\xb2";
  const std::string hostile[] = {"..",
                                 ".",
                                 "a/b",
                                 "",
                                 "../../outside",
                                 "/etc/passwd",
                                 std::string(300, 'x'),
                                 kanji,
                                 "Evil\x1b]0;title\x07\x1b[2J",
                                 ".hidden",
                                 "tab\there\nnewline",
                                 "back\\slash"};
  ExportCatalogInfo request;
  request.type = kCategoryPlaylists;
  request.folder = wxString::FromUTF8(Folder());
  int n = 0;
  for (const std::string& title : hostile) {
    // Twelve titles with twelve playlist names make 144 items, each with its own source file. Many
    // of the cleaned names coincide, and the rename rule has to keep them all apart.
    for (const std::string& playlist : hostile) {
      const std::string path = "Music/" + std::to_string(n++) + ".mp3";
      DeviceFile(path);
      request.items.push_back(
          {path, wxString::FromUTF8(playlist.c_str()), wxString::FromUTF8(title.c_str())});
    }
  }
  ExportSummary summary = Export(request, kCopyRuleRename);
  EXPECT_EQ(summary.exported, n);
  EXPECT_EQ(summary.failed, 0);
  EXPECT_TRUE(summary.report.failures.empty());
  EXPECT_EQ(out_.List(""), std::vector<std::string>{"Export"});
  const std::vector<std::string> tree = Tree();
  EXPECT_FALSE(HasHiddenEntry(tree));
  int files = 0, folders = 0, playlists = 0;
  for (const std::string& entry : tree) {
    size_t slash = entry.rfind('/');
    std::string name = slash == std::string::npos ? entry : entry.substr(slash + 1);
    EXPECT_LE(name.size(), 255u) << entry;
    // FromUTF8 gives an empty string for broken UTF-8, so a name cut in the middle of a character
    // does not survive the round trip.
    EXPECT_EQ(wxString::FromUTF8(name.c_str()).utf8_string(), name) << "not UTF-8: " << entry;
    for (unsigned char c : name) EXPECT_TRUE(c >= 0x20 && c != 0x7f) << entry;
    // The resolved path equals the plain one only if no part of the entry is a link or a dot name.
    EXPECT_EQ(glidepath::RealPath(Folder() + "/" + entry),
              glidepath::RealPath(Folder()) + "/" + entry);
    if (glidepath::IsDirectory(Folder() + "/" + entry)) ++folders;
    if (!glidepath::IsRegularFile(Folder() + "/" + entry)) continue;
    if (entry.size() > 5 && entry.compare(entry.size() - 5, 5, ".m3u8") == 0) {
      ++playlists;
      ExpectPlaylistInside(Folder() + "/" + entry);
    } else {
      ++files;
    }
  }
  // One file for each item: a name used twice would have lost a song and made the count smaller.
  EXPECT_EQ(files, n);
  // One playlist file per playlist folder.
  EXPECT_EQ(playlists, folders);
  for (const ExportOutcome& outcome : exchange_.outcomes) {
    // Strips the path of out_ and the slash after it, then asks whether the file begins with the
    // text DeviceFile wrote. Every reported destination must therefore exist and hold a device
    // file.
    EXPECT_EQ(out_.Read(outcome.destination.substr(out_.path().size() + 1)).rfind("content of ", 0),
              0u)
        << outcome.destination;
  }
}

// Each case exports one item titled "Song" into a folder that already has a Song.mp3. The "old"
// and "new" in the table are labels for the two contents compared below.
TEST_F(ExportEngineTest, ClashesFollowTheRule) {
  struct Case {
    const char* name;
    int32_t rule;
    std::deque<FileExistData> answers;
    std::vector<std::string> tree;
    const char* song;  // content of Song.mp3 afterwards
    int exported, skipped, questions;
  };
  const std::string old_song = "the song that was there";
  const std::string new_song = Content("Music/s.mp3");
  const Case cases[] = {
      {"rename", kCopyRuleRename, {}, {"Song (1).mp3", "Song.mp3"}, "old", 1, 0, 0},
      {"replace", kCopyRuleReplace, {}, {"Song.mp3"}, "new", 1, 0, 0},
      {"skip", kCopyRuleSkip, {}, {"Song.mp3"}, "old", 0, 1, 0},
      {"ask, rename",
       kCopyRuleAsk,
       {Answer(kCopyRuleRename)},
       {"Song (1).mp3", "Song.mp3"},
       "old",
       1,
       0,
       1},
      {"ask, replace", kCopyRuleAsk, {Answer(kCopyRuleReplace)}, {"Song.mp3"}, "new", 1, 0, 1},
      {"ask, skip", kCopyRuleAsk, {Answer(kCopyRuleSkip)}, {"Song.mp3"}, "old", 0, 1, 1},
      // The dialog closed without a button.
      {"ask, no answer", kCopyRuleAsk, {Answer(0)}, {"Song.mp3"}, "old", 0, 1, 1},
      // A rule outside the four asks.
      {"unknown rule", 7, {Answer(kCopyRuleReplace)}, {"Song.mp3"}, "new", 1, 0, 1},
  };
  DeviceFile("Music/s.mp3");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    glidepath::RemoveTree(Folder());
    out_.Write("Export/Song.mp3", old_song);
    // Clears the questions and answers of the case before, which would otherwise be counted again.
    exchange_ = TestExchange();
    exchange_.answers = c.answers;
    ExportSummary summary = Export(Request(kCategoryMusic, {{"Music/s.mp3", "", "Song"}}), c.rule);
    EXPECT_EQ(Tree(), c.tree);
    EXPECT_EQ(Exported("Song.mp3"), std::string(c.song) == "old" ? old_song : new_song);
    if (c.tree.size() == 2) {
      EXPECT_EQ(Exported("Song (1).mp3"), new_song);
    }
    EXPECT_EQ(summary.exported, c.exported);
    EXPECT_EQ(summary.skipped, c.skipped);
    EXPECT_EQ(summary.failed, 0);
    // Has to stop the test on a mismatch, because the next lines read the first question.
    ASSERT_EQ(exchange_.questions.size(), static_cast<size_t>(c.questions));
    if (c.questions > 0) {
      EXPECT_EQ(exchange_.questions[0], Folder() + "/Song.mp3");
    }
  }
}

// The first run replaces a.mp3 on an answer without the tick. The skip for b.mp3 has the tick, so
// c.mp3 is skipped without a question: two questions, one exported, two skipped.
TEST_F(ExportEngineTest, ApplyToAllLastsForOneExportOnly) {
  for (const char* name : {"a", "b", "c"}) {
    DeviceFile(std::string("Music/") + name + ".mp3");
    out_.Write(std::string("Export/") + name + ".mp3", "old");
  }
  ExportCatalogInfo request =
      Request(kCategoryMusic,
              {{"Music/a.mp3", "", "a"}, {"Music/b.mp3", "", "b"}, {"Music/c.mp3", "", "c"}});
  ExportSettings settings;
  // Both runs use this one engine. The fixture's Export makes a new one each time and could not
  // show whether a ticked answer outlives its export.
  ExportEngine engine(device_.get(), exchange_, settings);
  // "Apply to all" is ticked on the second answer only.
  exchange_.answers = {Answer(kCopyRuleReplace), Answer(kCopyRuleSkip, true)};
  ExportSummary first = engine.Run(request);
  EXPECT_EQ(exchange_.questions.size(), 2u);
  EXPECT_EQ(first.exported, 1);
  EXPECT_EQ(first.skipped, 2);
  EXPECT_EQ(Exported("a.mp3"), Content("Music/a.mp3"));
  EXPECT_EQ(Exported("c.mp3"), "old");

  // The next export asks again.
  exchange_.questions.clear();
  // One ticked answer serves all three files, so the second run asks once and gives each of them
  // the number 1.
  exchange_.answers = {Answer(kCopyRuleRename, true)};
  ExportSummary second = engine.Run(request);
  EXPECT_EQ(exchange_.questions.size(), 1u);
  EXPECT_EQ(second.exported, 3);
  EXPECT_EQ(Tree(), (std::vector<std::string>{"a (1).mp3", "a.mp3", "b (1).mp3", "b.mp3",
                                              "c (1).mp3", "c.mp3"}));
}

// Mixes names taken on disk with names the export itself hands out. Two items share the title
// "Song" and two share "Memo", so the second of each pair starts out with the number 1 before the
// disk is looked at.
TEST_F(ExportEngineTest, RenamingNumbersFromOne) {
  DeviceFile("Music/s.mp3");
  DeviceFile("Music/t.mp3");
  DeviceFile("Recordings/memo");
  DeviceFile("Recordings/memo2");
  out_.Write("Export/Song.mp3", "old");
  out_.Write("Export/Song (1).mp3", "old 1");
  out_.MakeFolder("Export/Song (2).mp3");  // a folder takes a number too
  out_.Write("Export/Memo", "old memo");
  ExportSummary summary = Export(Request(kCategoryMusic, {{"Music/s.mp3", "", "Song"},
                                                          {"Music/t.mp3", "", "Song"},
                                                          {"Recordings/memo", "", "Memo"},
                                                          {"Recordings/memo2", "", "Memo"}}),
                                 kCopyRuleRename);
  EXPECT_EQ(summary.exported, 4);
  // The second song is "Song (1)" in this export; both clash with files that
  // were there, and Rename passes the numbers the export gives its items.
  EXPECT_EQ(Tree(),
            (std::vector<std::string>{"Memo", "Memo (1)", "Memo (2)", "Song (1).mp3",
                                      "Song (2).mp3", "Song (3).mp3", "Song (4).mp3", "Song.mp3"}));
  EXPECT_EQ(Exported("Song (1).mp3"), "old 1");
  // The first song finds "Song.mp3" taken, then number 1 by a file and number 2 by the folder, and
  // so gets 3. The second song wants number 1, clashes as well and gets 4.
  EXPECT_EQ(Exported("Song (3).mp3"), Content("Music/s.mp3"));
  EXPECT_EQ(Exported("Song (4).mp3"), Content("Music/t.mp3"));
  // No "Memo (1)" was on disk, so the second memo keeps that name. The first memo clashes with the
  // old file and must step over number 1, which belongs to the second, and takes 2.
  EXPECT_EQ(Exported("Memo (1)"), Content("Recordings/memo2"));
  EXPECT_EQ(Exported("Memo (2)"), Content("Recordings/memo"));
  EXPECT_EQ(exchange_.outcomes[1].destination, Folder() + "/Song (4).mp3");
}

// The name was free when the copy started and taken when it ended: the file
// that appeared meanwhile is never replaced unless the rule says so.
TEST_F(ExportEngineTest, AClashThatAppearsDuringTheCopyIsSettledByTheRule) {
  DeviceFile("Music/s.mp3");
  struct Case {
    int32_t rule;
    std::deque<FileExistData> answers;
    std::vector<std::string> tree;
    bool replaced;
    int questions;
  };
  const Case cases[] = {
      {kCopyRuleAsk, {Answer(kCopyRuleRename)}, {"Song (1).mp3", "Song.mp3"}, false, 1},
      {kCopyRuleAsk, {Answer(kCopyRuleSkip)}, {"Song.mp3"}, false, 1},
      {kCopyRuleSkip, {}, {"Song.mp3"}, false, 0},
      {kCopyRuleReplace, {}, {"Song.mp3"}, true, 0},
  };
  for (const Case& c : cases) {
    glidepath::RemoveTree(Folder());
    exchange_ = TestExchange();
    exchange_.answers = c.answers;
    // The first report during the copy, after the one that starts the item.
    exchange_.on_step = [this](uint32_t) {
      // The size is 2 during the second report alone, so the foreign file is written once, after
      // the engine has found the name free. This needs the zero interval set in Export, as a paced
      // export might hold that report back.
      if (exchange_.steps.size() == 2) out_.Write("Export/Song.mp3", "theirs");
    };
    Export(Request(kCategoryMusic, {{"Music/s.mp3", "", "Song"}}), c.rule);
    EXPECT_EQ(Tree(), c.tree) << c.rule;
    EXPECT_EQ(Exported("Song.mp3"), c.replaced ? Content("Music/s.mp3") : "theirs") << c.rule;
    EXPECT_EQ(exchange_.questions.size(), static_cast<size_t>(c.questions)) << c.rule;
  }
}

// The blanks at the end of "Road Trip  " are dropped. An empty name and ".." both turn into "_",
// so T and U share that folder and its one playlist file. The same song may go into several
// playlists and is copied into each.
TEST_F(ExportEngineTest, PlaylistsAndCollectionsGoIntoSubFolders) {
  DeviceFile("Music/s.mp3");
  DeviceFile("Music/t.mp3");
  ExportSummary summary = Export(Request(kCategoryPlaylists, {{"Music/s.mp3", "Road Trip  ", "S"},
                                                              {"Music/s.mp3", "Gym", "S"},
                                                              {"Music/t.mp3", "Gym", "T"},
                                                              {"Music/t.mp3", "", "T"},
                                                              {"Music/s.mp3", "..", "U"}}));
  EXPECT_EQ(summary.exported, 5);
  EXPECT_EQ(Tree(),
            (std::vector<std::string>{"Gym", "Gym/Gym.m3u8", "Gym/S.mp3", "Gym/T.mp3", "Road Trip",
                                      "Road Trip/Road Trip.m3u8", "Road Trip/S.mp3", "_", "_/T.mp3",
                                      "_/U.mp3", "_/_.m3u8"}));
  // The folder of the last item is the one to open.
  EXPECT_EQ(summary.folder, Folder() + "/_");

  // Outside playlists and collections an empty name means no sub-folder.
  glidepath::RemoveTree(Folder());
  Export(Request(kCategoryMusic, {{"Music/s.mp3", "", "S"}}));
  EXPECT_EQ(Tree(), std::vector<std::string>{"S.mp3"});
}

// Runs the EPUB checker on a file. A machine without the jar or without Java counts as a pass,
// with the reason left in why, so that the export tests do not depend on the tool.
bool PassesEpubcheck(const std::string& file, std::string* why) {
  // Debian installs epubcheck as a bare jar.
  const char* epubcheck = "/usr/bin/epubcheck";
  // Asks for read access and not for execute permission, because the jar is handed to java and not
  // started itself.
  if (access(epubcheck, R_OK) != 0 || system("java -version > /dev/null 2>&1") != 0) {
    *why = "epubcheck is not installed";
    return true;
  }
  pid_t child = fork();
  if (child == 0) {
    freopen("/dev/null", "w", stdout);
    execlp("java", "java", "-jar", epubcheck, file.c_str(), static_cast<char*>(nullptr));
    // Reached only if java could not be started. _exit leaves without running the exit handlers or
    // flushing the buffers that the child shares with the test program.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  *why = "epubcheck found errors in " + file;
  // A checker ended by a signal is a failure too, so the exit status is looked at only after a
  // normal exit.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A book may be a folder or a single file on the device. Folders are packed and get the extension
// ".epub" even if the device writes it in capitals; a single file is copied unchanged. The older
// Tides.epub makes a packed book go through the clash rule as well.
TEST_F(ExportEngineTest, BookFoldersArePackedIntoEpubFiles) {
  ASSERT_TRUE(demo::WriteBookFolder(phone_ / "Books/Purchases/clouds.epub",
                                    "A Field Guide to Clouds", "Ada Whitfield"));
  ASSERT_TRUE(demo::WriteBookFolder(phone_ / "Books/Purchases/TIDES.EPUB", "Tides", "Ida Moss"));
  DeviceFile("Books/Purchases/single.epub");  // a book kept as one file
  DeviceFile("Books/Purchases/manual.pdf");
  out_.Write("Export/Novels/Tides.epub", "an older Tides");
  ExportSummary summary =
      Export(Request(kCategoryBooks, {{"Books/Purchases/clouds.epub", "Novels", "Clouds"},
                                      {"Books/Purchases/TIDES.EPUB", "Novels", "Tides"},
                                      {"Books/Purchases/single.epub", "Novels", ""},
                                      {"Books/Purchases/manual.pdf", "Manuals ", "Manual"}}),
             kCopyRuleRename);
  EXPECT_EQ(summary.exported, 4);
  EXPECT_EQ(Tree(), (std::vector<std::string>{"Manuals", "Manuals/Manual.pdf", "Novels",
                                              "Novels/Clouds.epub", "Novels/Tides (1).epub",
                                              "Novels/Tides.epub", "Novels/single.epub"}));
  EXPECT_EQ(Exported("Novels/Tides.epub"), "an older Tides");
  EXPECT_EQ(Exported("Novels/single.epub"), Content("Books/Purchases/single.epub"));
  // A ZIP file starts with a local header of 30 bytes, followed by the entry's name and data.
  // Finding "mimetype" (8 bytes) and "application/epub+zip" (20 bytes) side by side there shows
  // that this entry comes first, is not compressed and has no extra field between.
  EXPECT_EQ(Exported("Novels/Clouds.epub").compare(30, 28, "mimetypeapplication/epub+zip"), 0);
  std::string why;
  EXPECT_TRUE(PassesEpubcheck(Folder() + "/Novels/Tides (1).epub", &why)) << why;
}

// Runs one export for every check of the stop flag, stopping there: each ends
// at once, says so, and leaves only whole files behind.
TEST_F(ExportEngineTest, TheStopFlagEndsTheExportAtEachOfItsChecks) {
  DeviceFile("Music/big.mp3", 2 * 1024 * 1024 + 5000);  // three chunks, so checks mid-copy
  DeviceFile("Music/clash.mp3");
  ASSERT_TRUE(demo::WriteBookFolder(phone_ / "Books/b.epub", "B", "A"));
  DeviceFile("Music/last.mp3");
  const ExportCatalogInfo request = Request(kCategoryMusic, {{"Music/big.mp3", "", "Big"},
                                                             {"Music/clash.mp3", "", "Clash"},
                                                             {"Books/b.epub", "", "Book"},
                                                             {"Music/last.mp3", "", "Last"}});
  // The expected content of each exported file. Book.epub is missing because a packed book has no
  // single device file to compare with. A name that is not listed makes at() throw, which fails
  // the test.
  const std::map<std::string, std::string> sources = {{"Big.mp3", phone_.Read("Music/big.mp3")},
                                                      {"Clash (1).mp3", Content("Music/clash.mp3")},
                                                      {"Last.mp3", Content("Music/last.mp3")}};
  // Puts everything back to the same start before each run. The old Clash.mp3 makes the engine ask
  // a question, so the checks around a question are among those tried.
  auto run = [&](int stop_from) {
    glidepath::RemoveTree(Folder());
    out_.Write("Export/Clash.mp3", "old");
    exchange_ = TestExchange();
    exchange_.stop_from_check = stop_from;
    exchange_.answers = {Answer(kCopyRuleRename)};
    return Export(request);
  };
  // A first run without a stop counts the checks, and the loop below then stops at each of them in
  // turn.
  run(0);
  const int checks = exchange_.checks;
  // Four exported files and the old Clash.mp3.
  ASSERT_EQ(Tree().size(), 5u);
  for (int k = 1; k <= checks; ++k) {
    SCOPED_TRACE("stopped at check " + std::to_string(k));
    ExportSummary summary = run(k);
    EXPECT_EQ(summary.end, ExportEnd::kStopped);
    EXPECT_TRUE(summary.NeedsReport());
    EXPECT_EQ(exchange_.finished.size(), 1u);
    // Once the flag was seen set, the engine may neither ask another question nor report more
    // progress.
    EXPECT_EQ(exchange_.calls_after_stop, 0);
    // Each of the four items is counted in exactly one of the four groups, wherever the stop
    // falls.
    EXPECT_EQ(summary.exported + summary.skipped + summary.failed + summary.not_tried, 4);
    // Only the item in hand when the stop came may count as failed; those after it were not tried.
    EXPECT_LE(summary.failed, 1);
    const std::vector<std::string> tree = Tree();
    EXPECT_FALSE(HasHiddenEntry(tree));
    int exported = 0;
    for (const std::string& name : tree) {
      if (name == "Clash.mp3") {
        EXPECT_EQ(Exported(name), "old");
      } else if (name == "Book.epub") {
        ++exported;
      } else {
        ++exported;
        EXPECT_EQ(Exported(name), sources.at(name)) << name;
      }
    }
    // The files found must match the count in the summary, so no finished file goes uncounted and
    // no counted one is missing.
    EXPECT_EQ(exported, summary.exported);
  }
}

// The steps follow the whole export: by bytes where the catalogue gives the
// sizes, by items where it does not.
TEST_F(ExportEngineTest, ProgressFollowsTheWholeExport) {
  DeviceFile("Music/big.mp3", 3 * 1024 * 1024);
  DeviceFile("Music/small.mp3", 1024 * 1024);
  // The last value is the size in bytes: 3 MiB and 1 MiB, 4 MiB in all. One MiB copied is thus
  // step 2500 of 10000, and the whole big file step 7500.
  ExportCatalogInfo sized = Request(kCategoryMusic, {{"Music/big.mp3", "", "Big", 3u << 20},
                                                     {"Music/small.mp3", "", "Small", 1u << 20}});
  Export(sized);
  ASSERT_FALSE(exchange_.progress.empty());
  EXPECT_TRUE(std::is_sorted(exchange_.steps.begin(), exchange_.steps.end()));
  EXPECT_EQ(exchange_.steps.front(), 0u);
  // A quarter of the bytes into the big file, three quarters once it is done.
  EXPECT_NE(std::find(exchange_.steps.begin(), exchange_.steps.end(), 2500u),
            exchange_.steps.end());
  EXPECT_NE(std::find(exchange_.steps.begin(), exchange_.steps.end(), 7500u),
            exchange_.steps.end());
  const ExportProgress& last = exchange_.progress.back();
  EXPECT_EQ(last.step(), 10000u);
  EXPECT_EQ(last.items_done, 2);
  EXPECT_EQ(last.items_total, 2);
  EXPECT_EQ(last.bytes_done, 4u << 20);
  EXPECT_EQ(last.bytes_total, 4u << 20);
  ASSERT_EQ(exchange_.positions.size(), 2u);
  EXPECT_EQ(exchange_.positions[1].number, 2);

  // Without sizes, by items.
  exchange_ = TestExchange();
  glidepath::RemoveTree(Folder());
  // With no sizes given, one finished item of two is step 5000, although the big file holds three
  // quarters of the bytes.
  Export(Request(kCategoryMusic, {{"Music/big.mp3", "", "Big"}, {"Music/small.mp3", "", "S"}}));
  EXPECT_EQ(exchange_.steps.front(), 0u);
  EXPECT_NE(std::find(exchange_.steps.begin(), exchange_.steps.end(), 5000u),
            exchange_.steps.end());
  EXPECT_EQ(exchange_.steps.back(), 10000u);

  // At the usual pace many small files make few reports, the last one whole.
  for (int i = 0; i < 200; ++i) DeviceFile("Music/many/" + std::to_string(i) + ".mp3");
  ExportCatalogInfo many = Request(kCategoryMusic, {});
  for (int i = 0; i < 200; ++i) {
    const std::string path = "Music/many/" + std::to_string(i) + ".mp3";
    many.items.push_back(
        {wxString::FromUTF8(path), "", wxString::Format("Many %d", i), Content(path).size()});
  }
  exchange_ = TestExchange();
  glidepath::RemoveTree(Folder());
  // Passes no settings, unlike the fixture's Export, so the default pace of reports is what gets
  // tested.
  const ExportSummary summary = ExportEngine(device_.get(), exchange_).Run(many);
  EXPECT_EQ(summary.exported, 200);
  // Some items go by without being announced. The first one is still shown, and the final step of
  // 10000 must not fall victim to the pacing.
  EXPECT_LT(exchange_.positions.size(), 200u);
  EXPECT_EQ(exchange_.positions.front().title, "Many 0");
  EXPECT_TRUE(std::is_sorted(exchange_.steps.begin(), exchange_.steps.end()));
  EXPECT_EQ(exchange_.steps.back(), 10000u);
}

// A step is done * 10000 / total, rounded down: 250 of 1000 gives 2500. State 1 is full even with
// a total of zero, state 7 gives 0, and more done than the total is held at 10000. In the last row
// done * 10000 would overflow 64 bits, yet the result has to be 4999, just below one half.
TEST(ExportStepTest, StepValues) {
  struct Case {
    uint64_t total, done;
    uint8_t state;
    uint32_t step;
  };
  const Case cases[] = {
      {0, 0, 0, 0},           {1000, 0, 0, 0},
      {1000, 250, 0, 2500},   {1000, 999, 0, 9990},
      {1000, 1000, 0, 10000}, {1000, 1000, 1, 10000},
      {0, 0, 1, 10000},       {1000, 500, 7, 0},
      {1000, 2000, 0, 10000}, {UINT64_MAX, UINT64_MAX / 2, 0, 4999},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExportStepValue(c.total, c.done, c.state), c.step)
        << c.total << " " << c.done << " " << int(c.state);
  }
}

// A device table whose copies fail as told, around the real device.
PodDevice g_real;
// The number of copies still let through. The counter and g_real are globals because the
// replacement function receives nothing but the arguments of a normal copy.
int g_copies_until_full = 0;

int CopyUntilFull(PodDevice* self, const char* source, int fd, PodProgressCallback callback,
                  uint64_t* written) {
  // Compares before it counts down: with 1 the first copy goes through and the second reports the
  // full disk.
  if (g_copies_until_full-- <= 0) return kPodExportNoSpace;
  return g_real.ExportFileToDescriptor(self, source, fd, callback, written);
}

// Expects three items of which the second met the full disk. The third was neither announced nor
// settled, so there are two positions and two outcomes but one item not tried.
void ExpectStoppedByAFullDisk(const ExportSummary& summary, const TestExchange& exchange) {
  EXPECT_EQ(summary.end, ExportEnd::kDiskFull);
  EXPECT_TRUE(summary.NeedsReport());
  EXPECT_EQ(summary.exported, 1);
  EXPECT_EQ(summary.failed, 1);
  EXPECT_EQ(summary.not_tried, 1);
  ASSERT_EQ(exchange.outcomes.size(), 2u);
  EXPECT_EQ(exchange.outcomes[1].failure, ExportFailure::kDiskFull);
  EXPECT_EQ(exchange.positions.size(), 2u);
  EXPECT_EQ(summary.report.failed[static_cast<int>(FailureReason::kDiskFull)], 1);
  EXPECT_EQ(exchange.finished.size(), 1u);
}

// The file sizes are chosen for a disk of 1 MiB. A takes 300 KiB, B with its 900 KiB no longer
// fits, and C with 10 KiB would fit again. That C is missing afterwards shows that the export
// stopped and did not just pass over B.
TEST_F(ExportEngineTest, AFullDiskStopsTheExportWithOneFailure) {
  DeviceFile("Music/a.mp3", 300 * 1024);
  DeviceFile("Music/b.mp3", 900 * 1024);
  DeviceFile("Music/c.mp3", 10 * 1024);
  out_.MakeFolder("Export");
  const ExportCatalogInfo request =
      Request(kCategoryMusic,
              {{"Music/a.mp3", "", "A"}, {"Music/b.mp3", "", "B"}, {"Music/c.mp3", "", "C"}});
  // Mounting needs rights that a test run may lack. Without them this half is left out, and the
  // simulated device below still covers the case.
  if (mount("tmpfs", Folder().c_str(), "tmpfs", 0, "size=1m") == 0) {
    ExportSummary summary = Export(request);
    std::vector<std::string> tree = Tree();
    // The tree is read before this, as the files vanish with the mount, and the checks come after
    // it, so that a failed check leaves no mount behind. MNT_DETACH works even if the folder is
    // still in use.
    umount2(Folder().c_str(), MNT_DETACH);
    ExpectStoppedByAFullDisk(summary, exchange_);
    EXPECT_EQ(tree, (std::vector<std::string>{"A.mp3", "Export report.txt"}));
  } else {
    std::cout << "no tmpfs could be mounted; the full disk is only simulated\n";
  }
  // The same through a device that reports the full disk.
  glidepath::RemoveTree(Folder());
  exchange_ = TestExchange();
  // The original table is saved before the copy is changed, because CopyUntilFull passes its calls
  // on to it.
  g_real = *device_.get();
  PodDevice failing = g_real;
  failing.ExportFileToDescriptor = CopyUntilFull;
  g_copies_until_full = 1;
  ExportSettings settings;
  settings.progress_interval = std::chrono::milliseconds(0);
  ExportEngine engine(&failing, exchange_, settings);
  ExportSummary summary = engine.Run(request);
  ExpectStoppedByAFullDisk(summary, exchange_);
  EXPECT_EQ(Tree(), (std::vector<std::string>{"A.mp3", "Export report.txt"}));
}

// The book's files arrive, but its EPUB file no longer fits beside them.
TEST_F(ExportEngineTest, ABookThatNoLongerFitsStopsTheExport) {
  DeviceFile("Music/a.mp3", 300 * 1024);
  ASSERT_TRUE(demo::WriteBookFolder(phone_ / "Books/big.epub", "Big", "A"));
  std::mt19937 random(7);
  // Random bytes hardly compress, so the EPUB is about as large as its files. Song and noise take
  // 700 KiB and fit into 1 MiB; another 400 KiB for the packed book makes 1100 KiB and does not.
  // The fixed seed gives the same bytes in each run.
  std::string noise(400 * 1024, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  phone_.Write("Books/big.epub/OEBPS/images/noise.png", noise);
  DeviceFile("Music/c.mp3");
  out_.MakeFolder("Export");
  if (mount("tmpfs", Folder().c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "no tmpfs could be mounted";
  }
  ExportSummary summary = Export(
      Request(kCategoryMusic,
              {{"Music/a.mp3", "", "A"}, {"Books/big.epub", "", "Big"}, {"Music/c.mp3", "", "C"}}));
  std::vector<std::string> tree = Tree();
  umount2(Folder().c_str(), MNT_DETACH);
  ExpectStoppedByAFullDisk(summary, exchange_);
  // Neither the EPUB nor the files gathered for it may remain, only the finished song and the
  // report.
  EXPECT_EQ(tree, (std::vector<std::string>{"A.mp3", "Export report.txt"}));
}

// Covers items that fail for reasons of their own, each in an export of one item. Each failure
// must name its reason, count as failed and not as exported, and call for a report.
TEST_F(ExportEngineTest, FailuresAreSaidAndNeverCountedAsExported) {
  DeviceFile("Music/a.mp3");
  TempFolder outside;
  out_.MakeFolder("Export");
  out_.Write("Export/Blocked", "a file where a playlist folder would go");
  ASSERT_EQ(symlink(outside.path().c_str(), (Folder() + "/Linked").c_str()), 0);
  out_.MakeFolder("Export/Folder.mp3");
  // Points to a file that does not exist. Writing through the link would create "victim" in the
  // outside folder, which is checked to be empty at the end.
  ASSERT_EQ(symlink((outside / "victim").c_str(), (Folder() + "/Dangling.mp3").c_str()), 0);
  struct Case {
    ExportItemInfo item;
    int32_t rule;
    ExportOutcome::Kind kind;
    ExportFailure failure;
  };
  const Case cases[] = {
      {{"Music/missing.mp3", "P", "Missing"},
       kCopyRuleAsk,
       ExportOutcome::kFailed,
       ExportFailure::kNotOnDevice},
      {{"../../etc/passwd", "P", "Escape"},
       kCopyRuleAsk,
       ExportOutcome::kFailed,
       ExportFailure::kDevicePath},
      {{"Music/a.mp3", "Blocked", "A"},
       kCopyRuleAsk,
       ExportOutcome::kFailed,
       ExportFailure::kFolder},
      // A link in a playlist folder's place is not followed.
      {{"Music/a.mp3", "Linked", "A"},
       kCopyRuleAsk,
       ExportOutcome::kFailed,
       ExportFailure::kFolder},
      {{"Music/a.mp3", "", "Folder"},
       kCopyRuleReplace,
       ExportOutcome::kFailed,
       ExportFailure::kNameTaken},
      // Replacing a link replaces the link, never what it points to.
      {{"Music/a.mp3", "", "Dangling"},
       kCopyRuleReplace,
       ExportOutcome::kExported,
       ExportFailure::kNone},
  };
  // The export folder is not emptied between the cases. Five of the six fail, which leaves one
  // plain report and those numbered 1 to 4. The folder "P" stays as well, though nothing arrived
  // in it.
  for (const Case& c : cases) {
    exchange_ = TestExchange();
    ExportCatalogInfo request = Request(kCategoryMusic, {c.item});
    ExportSummary summary = Export(request, c.rule);
    SCOPED_TRACE(c.item.title.utf8_string());
    ASSERT_EQ(exchange_.outcomes.size(), 1u);
    EXPECT_EQ(exchange_.outcomes[0].kind, c.kind);
    EXPECT_EQ(exchange_.outcomes[0].failure, c.failure);
    EXPECT_EQ(summary.exported, c.kind == ExportOutcome::kExported ? 1 : 0);
    EXPECT_EQ(summary.failed, c.kind == ExportOutcome::kFailed ? 1 : 0);
    EXPECT_EQ(summary.NeedsReport(), c.kind == ExportOutcome::kFailed);
    // A failure has a text to show, and kNone has an empty one.
    EXPECT_NE(std::string(DescribeFailure(c.failure)).empty(), c.failure != ExportFailure::kNone);
  }
  EXPECT_TRUE(outside.List("").empty());
  // Each export with a failure left its report beside the earlier ones.
  EXPECT_EQ(Tree(), (std::vector<std::string>{"Blocked", "Dangling.mp3", "Export report (1).txt",
                                              "Export report (2).txt", "Export report (3).txt",
                                              "Export report (4).txt", "Export report.txt",
                                              "Folder.mp3", "Linked", "P"}));
  EXPECT_TRUE(glidepath::IsRegularFile(Folder() + "/Dangling.mp3"));
}

// The names of temporaries carry a process id. A child that ends at once supplies an id that
// belonged to a real process and is now unused, so the files look like those of an export that
// died.
TEST_F(ExportEngineTest, TemporariesOfAnEndedExportAreRemovedByTheNext) {
  pid_t ended = fork();
  if (ended == 0) _exit(0);
  // The child has to be collected, as an ended process that nobody waited for still occupies its
  // id.
  waitpid(ended, nullptr, 0);
  const std::string stale = ".glidepath-" + std::to_string(ended) + "-4.part";
  const std::string staging = ".glidepath-" + std::to_string(ended) + "-5.dir";
  out_.Write("Export/Road Trip/" + stale, "half a song");
  out_.Write("Export/Road Trip/" + staging + "/OEBPS/x.xhtml", "half a book");
  // A leading dot alone is no reason to delete a file; this one must outlive the clean-up.
  out_.Write("Export/Road Trip/.mine", "the user's own hidden file");
  DeviceFile("Music/s.mp3");
  Export(Request(kCategoryOnePlaylist, {{"Music/s.mp3", "Road Trip", "S"}}));
  EXPECT_EQ(out_.List("Export/Road Trip"),
            (std::vector<std::string>{".mine", "Road Trip.m3u8", "S.mp3"}));
}

// Unplugged over USB in the middle of an export, or before it: the item
// being copied fails for that reason with nothing of it left, the rest is not
// tried, and once plugged in again the device is listed, opens and exports.
TEST_F(ExportEngineTest, AnUnplugEndsAUsbExportWithOneFailure) {
  const char kPhone[] = "00008030-000A11CE00000001";
  DeviceFile("Music/a.mp3");
  DeviceFile("Music/big/b.mp3", 3u << 20);
  DeviceFile("Music/c.mp3");
  const ExportCatalogInfo request =
      Request(kCategoryMusic,
              {{"Music/a.mp3", "", "A"}, {"Music/big/b.mp3", "", "B"}, {"Music/c.mp3", "", "C"}});
  struct Case {
    const char* what;
    bool unplug_first;
    std::vector<std::string> tree;
  };
  const Case cases[] = {
      {"cut in the middle of the second file", false, {"A.mp3"}},
      {"unplugged before the export", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    glidepath::RemoveTree(Folder());
    exchange_ = TestExchange();
    // The settings are passed as JSON text, hence the quotes inside fault_match. They tie the cut
    // to the big file, 1000000 bytes into its 3 MiB.
    device_test::UsbSimulator sim(
        {{kPhone,
          phone_.path(),
          "trusted",
          {{"cut_read_after", "1000000"}, {"fault_match", "\"Music/big\""}}}});
    ASSERT_TRUE(sim.ready());
    TempFolder work;
    device_test::FolderDevice usb(kPhone, "usb");
    ASSERT_EQ(usb->Init(usb.get(), work.path().c_str()), 0);
    // Pulled after Init has succeeded, so the loss is met by the export itself and not when the
    // device is opened.
    if (c.unplug_first) sim.Unplug(kPhone);
    ExportEngine engine(usb.get(), exchange_);
    ExportSummary summary;
    // Puts a limit on the run, so that an engine waiting for a lost device fails the test and does
    // not hang it.
    ASSERT_TRUE(device_test::FinishesWithin<ExportSummary>(
        std::chrono::seconds(60), [&engine, &request] { return engine.Run(request); }, &summary));
    // The second file is read on a connection of its own while the first is
    // copied: a cut then may come before the first is whole, which is lost
    // with the link as any copy under way.
    const int exported = c.unplug_first ? 0 : summary.exported;
    ASSERT_LE(exported, 1);
    // Takes as many of the expected songs as were exported. If the link went before A.mp3 was
    // whole, the report is the one file left.
    std::vector<std::string> tree(c.tree.begin(), c.tree.begin() + exported);
    tree.push_back("Export report.txt");
    EXPECT_EQ(summary.end, ExportEnd::kDeviceGone);
    EXPECT_EQ(summary.exported, exported);
    EXPECT_EQ(summary.failed, 1);
    // Three items less the one that failed and those exported: 1 is left if A arrived, 2 if it did
    // not.
    EXPECT_EQ(summary.not_tried, 2 - exported);
    ASSERT_EQ(exchange_.outcomes.size(), c.tree.size() + 1);
    EXPECT_EQ(exchange_.outcomes.back().failure, ExportFailure::kDeviceGone);
    EXPECT_EQ(summary.report.failed[static_cast<int>(FailureReason::kDeviceGone)], 1);
    EXPECT_EQ(exchange_.finished.size(), 1u);
    // Neither the broken copy nor its temporary is left; the report says why.
    EXPECT_EQ(Tree(), tree);

    // Switches the cut off, or the repeated export would break at the same place.
    sim.Set(kPhone, "cut_read_after", "null");
    sim.Plug(kPhone);
    EXPECT_EQ(glidepath::ListUsbDevices(), std::vector<std::string>{kPhone});
    TempFolder again_work;
    device_test::FolderDevice again(kPhone, "usb");
    ASSERT_EQ(again->Init(again.get(), again_work.path().c_str()), 0);
    exchange_ = TestExchange();
    ExportSettings settings;
    // A.mp3 may still be there from the broken export. The asking rule would skip it, as no
    // answers are set, and the count of 3 would not be reached.
    settings.copy_rule = kCopyRuleReplace;
    EXPECT_EQ(ExportEngine(again.get(), exchange_, settings).Run(request).exported, 3);
    // Compared inside EXPECT_TRUE so that a mismatch does not print 3 MiB of content.
    EXPECT_TRUE(Exported("B.mp3") == phone_.Read("Music/big/b.mp3"));
    // Exporting only reads from the phone, even when the link is cut and made again.
    EXPECT_TRUE(sim.WriteAttempts().empty());
  }
}

// A phone on the simulated USB link, opened.
struct UsbPhone {
  UsbPhone(const char* udid, const std::string& media,
           std::vector<std::pair<std::string, std::string>> settings)
      : sim({{udid, media, "trusted", std::move(settings)}}), usb(udid, "usb") {
    // Init is tried only once the simulator is ready. A failure is kept in opened, because a
    // constructor cannot use the ASSERT macros; the tests check it right after.
    opened = sim.ready() && usb->Init(usb.get(), work.path().c_str()) == 0;
  }
  // Declared before usb, so the link is there when the device is opened and, as members are
  // destroyed in reverse, still there when it is closed.
  device_test::UsbSimulator sim;
  TempFolder work;
  device_test::FolderDevice usb;
  bool opened = false;
};

// The next file is read on a second connection while the current one is
// written: its faults are met as those of any copy, a stop ends both.
TEST_F(ExportEngineTest, ReadingAheadKeepsEveryGuaranteeOfACopy) {
  const char kPhone[] = "00008030-000A11CE00000002";
  const std::vector<std::string> files = {"Music/a.mp3", "Music/b.mp3", "Music/c.mp3",
                                          "Music/d.mp3"};
  for (const std::string& file : files) DeviceFile(file, 3u << 20);
  const ExportCatalogInfo request = Request(kCategoryMusic, {{"Music/a.mp3", "", "A", 3u << 20},
                                                             {"Music/b.mp3", "", "B", 3u << 20},
                                                             {"Music/c.mp3", "", "C", 3u << 20},
                                                             {"Music/d.mp3", "", "D", 3u << 20}});
  // Runs with the default settings and records into the shared exchange_, which the caller has to
  // reset beforehand.
  auto run = [&](PodDevice* device, ExportSummary* summary) {
    ExportEngine engine(device, exchange_);
    return device_test::FinishesWithin<ExportSummary>(
        std::chrono::seconds(60), [&engine, &request] { return engine.Run(request); }, summary);
  };
  // Every file there is whole and byte-exact, and nothing half-made is left.
  auto expect_whole = [&] {
    const std::vector<std::string> tree = Tree();
    EXPECT_FALSE(HasHiddenEntry(tree));
    for (const std::string& name : tree) {
      if (name == "Export report.txt") continue;
      // Turns the exported name back into its source: "B.mp3" gives 'b' and so "Music/b.mp3".
      const std::string source =
          "Music/" + std::string(1, static_cast<char>(tolower(name[0]))) + ".mp3";
      EXPECT_TRUE(Exported(name) == phone_.Read(source)) << name;
    }
  };

  {
    SCOPED_TRACE("the file read ahead fails to read: it alone fails");
    glidepath::RemoveTree(Folder());
    exchange_ = TestExchange();
    // Reading b.mp3 fails after 1500000 of its 3145728 bytes, while the other files are left alone
    // by fault_match.
    UsbPhone phone(kPhone, phone_.path(),
                   {{"fail_read_after", "1500000"}, {"fault_match", "\"Music/b\""}});
    ASSERT_TRUE(phone.opened);
    PodDevice* usb = phone.usb.get();
    ExportSummary summary;
    ASSERT_TRUE(run(usb, &summary));
    EXPECT_EQ(summary.end, ExportEnd::kCompleted);
    EXPECT_EQ(summary.exported, 3);
    EXPECT_EQ(summary.failed, 1);
    // A file that cannot be read must not make the device count as lost, or c and d would not be
    // tried.
    EXPECT_EQ(usb->GetStatus(usb), POD_STATUS_READY);
    EXPECT_FALSE(out_.Exists("Export/B.mp3"));
    expect_whole();
    // Exactly two connections: the second shows that a file really was read ahead, and no more
    // were opened for later files or after the fault.
    EXPECT_EQ(phone.sim.Stats(kPhone)["afc_connections"], 2u);
  }
  {
    SCOPED_TRACE("unplugged between two files: said once, what arrived is whole");
    glidepath::RemoveTree(Folder());
    UsbPhone phone(kPhone, phone_.path(), {});
    ASSERT_TRUE(phone.opened);
    exchange_ = TestExchange();
    // The hook refers to phone, which ends with this block. exchange_ therefore has to be reset
    // before the next export runs, as the cases below do.
    exchange_.on_settled = [&] {
      // The outcome is recorded before the hook is called, so a size of 1 means that the first
      // file has just been settled.
      if (exchange_.outcomes.size() == 1) phone.sim.Unplug(kPhone);
    };
    ExportSummary summary;
    ASSERT_TRUE(run(phone.usb.get(), &summary));
    EXPECT_EQ(summary.end, ExportEnd::kDeviceGone);
    EXPECT_EQ(summary.failed, 1);
    // May be more than one, since the file read ahead can have arrived whole before the link went.
    EXPECT_GE(summary.exported, 1);
    EXPECT_EQ(summary.exported + summary.failed + summary.not_tried, 4);
    EXPECT_EQ(summary.report.failed[static_cast<int>(FailureReason::kDeviceGone)], 1);
    EXPECT_EQ(exchange_.outcomes.back().failure, ExportFailure::kDeviceGone);
    expect_whole();
  }
  struct StopCase {
    const char* what;
    const char* stall;  // where the file read ahead stops answering; "null": never
    bool usable_after;
  };
  const StopCase stops[] = {
      {"stopped while both connections carry files", "null", true},
      {"stopped while the file read ahead hangs", "1000000", false},
  };
  for (const StopCase& c : stops) {
    SCOPED_TRACE(c.what);
    glidepath::RemoveTree(Folder());
    UsbPhone phone(
        kPhone, phone_.path(),
        {{"bandwidth", "4000000"}, {"stall_read_after", c.stall}, {"fault_match", "\"Music/b\""}});
    ASSERT_TRUE(phone.opened);
    PodDevice* usb = phone.usb.get();
    exchange_ = TestExchange();
    // Halfway through the first file, the second is on its way too.
    exchange_.on_step = [&](uint32_t) {
      // The first condition lets the stop be set once. The second waits until more than 1 MiB of
      // the first file is done; setting checks + 1 then makes the very next check answer true.
      if (exchange_.stop_from_check == 0 && exchange_.progress.back().bytes_done > (1u << 20)) {
        exchange_.stop_from_check = exchange_.checks + 1;
      }
    };
    ExportSummary summary;
    // In the second case the read ahead does not answer any more, so returning within the limit
    // shows that a stop does not wait for it.
    ASSERT_TRUE(run(usb, &summary));
    EXPECT_EQ(summary.end, ExportEnd::kStopped);
    EXPECT_EQ(summary.exported, 0);
    // Whether a stopped export leaves a report is left open here; what must not be there is a
    // song, whole or in part.
    EXPECT_TRUE(Tree().empty() || Tree() == std::vector<std::string>{"Export report.txt"});
    if (c.usable_after) {
      // Only the reading was broken off, not the device.
      EXPECT_EQ(usb->GetStatus(usb), POD_STATUS_READY);
      exchange_ = TestExchange();
      // Exports again over the same opened device, which shows that breaking off the reads left
      // both the link and the engine's way of using it intact.
      ASSERT_TRUE(run(usb, &summary));
      EXPECT_EQ(summary.exported, 4);
      expect_whole();
    }
  }
}

// None of the three folders in the path exists beforehand, and the export has to make them all.
TEST_F(ExportEngineTest, TheExportFolderIsMadeWithItsParents) {
  DeviceFile("Music/s.mp3");
  ExportCatalogInfo request = Request(kCategoryMusic, {{"Music/s.mp3", "", "S"}});
  request.folder = wxString::FromUTF8(out_ / "Ardentix/Ardentix Glidepath/Music");
  EXPECT_EQ(Export(request).exported, 1);
  EXPECT_TRUE(out_.Exists("Ardentix/Ardentix Glidepath/Music/S.mp3"));

  exchange_ = TestExchange();
  // An empty folder path must fail the item with kFolder; it must not be taken for the current
  // directory.
  request.folder.clear();
  ExportSummary summary = Export(request);
  EXPECT_EQ(summary.failed, 1);
  EXPECT_EQ(exchange_.outcomes[0].failure, ExportFailure::kFolder);
}

// A disk that takes bytes and keeps fewer, or loses a file once it has its
// name: the item fails, nothing of it is left, and the export goes on.
int g_short_by = 0;
int ShortWrite(PodDevice* self, const char* source, int fd, PodProgressCallback callback,
               uint64_t* written) {
  const int result = g_real.ExportFileToDescriptor(self, source, fd, callback, written);
  struct stat st;
  // Shortens the finished file behind the engine's back. The result still says success and written
  // still holds the full count, so the loss can be noticed only by looking at the file itself.
  if (result == kPodExportOk && fstat(fd, &st) == 0) ftruncate(fd, st.st_size - g_short_by);
  return result;
}

// Both items meet the same fault, so two failures and an end of kCompleted show that a bad write
// costs its own item and the next is still tried.
TEST_F(ExportEngineTest, AShortWriteOrALostFileIsAFailure) {
  DeviceFile("Music/a.mp3", 5000);
  DeviceFile("Music/b.mp3", 5000);
  g_real = *device_.get();
  PodDevice faulty = g_real;
  faulty.ExportFileToDescriptor = ShortWrite;
  ExportItemInfo a{"Music/a.mp3", "", "A"};
  ExportItemInfo b{"Music/b.mp3", "", "B"};
  const struct {
    const char* what;
    int short_by;
    // The function the engine is given for setting a file's times. The last case puts one here
    // that deletes the file and returns 0 for success.
    int (*set_times)(int, const char*, const struct timespec[2]);
  } cases[] = {
      {"written short", 5000, SetFileTimes},
      {"one byte short", 1, SetFileTimes},
      // Gone once renamed: the disk said yes and kept nothing.
      {"lost after its rename", 0,
       [](int, const char* path, const struct timespec[2]) { return unlink(path); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    glidepath::RemoveTree(Folder());
    exchange_ = TestExchange();
    g_short_by = c.short_by;
    // Gives both items a date to set. The case of the lost file depends on set_times being called.
    a.fields.date = b.fields.date = 1600000000;
    ExportSettings settings;
    settings.progress_interval = std::chrono::milliseconds(0);
    settings.set_times = c.set_times;
    const ExportSummary summary =
        ExportEngine(&faulty, exchange_, settings).Run(Request(kCategoryMusic, {a, b}));
    EXPECT_EQ(summary.exported, 0);
    EXPECT_EQ(summary.failed, 2);
    EXPECT_EQ(summary.end, ExportEnd::kCompleted);
    EXPECT_TRUE(summary.NeedsReport());
    ASSERT_EQ(exchange_.outcomes.size(), 2u);
    EXPECT_EQ(exchange_.outcomes[0].failure, ExportFailure::kWrite);
    // Still names the file that was meant to be there, so a report can say which one is missing.
    EXPECT_EQ(exchange_.outcomes[0].destination, Folder() + "/A.mp3");
    EXPECT_EQ(summary.report.failed[static_cast<int>(FailureReason::kWriteError)], 2);
    // Only the report: no temporary, no partial file under a final name.
    EXPECT_EQ(Tree(), std::vector<std::string>{"Export report.txt"});
  }
}

// A destination nothing can be written to ends the export at its first item
// with the cause, as a full disk does, instead of failing every item alike.
TEST_F(ExportEngineTest, ADestinationThatCannotBeWrittenStopsAtTheFirstItem) {
  for (const char* name : {"a", "b", "c"}) DeviceFile(std::string("Music/") + name + ".mp3");
  const ExportCatalogInfo three =
      Request(kCategoryMusic,
              {{"Music/a.mp3", "", "A"}, {"Music/b.mp3", "", "B"}, {"Music/c.mp3", "", "C"}});
  // Expects three items of which the first ends the export. Nothing else is settled, and the
  // report cannot be written to such a destination either: file_failed is set and no report file
  // is named.
  auto expect_stopped = [&](const ExportSummary& summary, ExportEnd end, ExportFailure failure) {
    EXPECT_EQ(summary.end, end);
    EXPECT_EQ(summary.failed, 1);
    EXPECT_EQ(summary.not_tried, 2);
    ASSERT_EQ(exchange_.outcomes.size(), 1u);
    EXPECT_EQ(exchange_.outcomes[0].failure, failure);
    // Named after the item, not the folder.
    EXPECT_EQ(exchange_.outcomes[0].destination, Folder() + "/A.mp3");
    EXPECT_TRUE(summary.report.file_failed);
    EXPECT_TRUE(summary.report.file.empty());
  };
  {
    SCOPED_TRACE("the export folder is a file");
    out_.Write("Export", "a file");
    expect_stopped(Export(three), ExportEnd::kNotAFolder, ExportFailure::kNotAFolder);
    // The file has to go before a folder of the same name can be made for the next parts.
    ASSERT_EQ(unlink(Folder().c_str()), 0);
  }
  out_.MakeFolder("Export");
  // A mount made read-only stops root as well, which file permissions would not.
  if (mount("tmpfs", Folder().c_str(), "tmpfs", MS_RDONLY, "size=1m") == 0) {
    SCOPED_TRACE("a read-only disk");
    exchange_ = TestExchange();
    const ExportSummary summary = Export(three);
    umount2(Folder().c_str(), MNT_DETACH);
    expect_stopped(summary, ExportEnd::kReadOnly, ExportFailure::kReadOnly);
  } else {
    std::cout << "no read-only tmpfs could be mounted\n";
  }
  {
    SCOPED_TRACE("no permission");
    // Root may write anywhere: the export runs as nobody, in a child.
    ASSERT_EQ(chmod(out_.path().c_str(), 0755), 0);
    // Takes the right to write from the export folder alone. The folder around it stays open to
    // all, so the other user can reach this one.
    ASSERT_EQ(chmod(Folder().c_str(), 0555), 0);
    // The child's checks would not count in the parent, so it sends its results through this pipe
    // and the parent compares them.
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const pid_t child = fork();
    if (child == 0) {
      // The group is changed first, since a process that has given up root may no longer change
      // it. A test run that is not root needs neither, because the folder's permissions already
      // bind it.
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
      exchange_ = TestExchange();
      const ExportSummary summary = Export(three);
      const int facts[] = {
          static_cast<int>(summary.end), summary.failed, summary.not_tried,
          exchange_.outcomes.empty() ? -1 : static_cast<int>(exchange_.outcomes[0].failure)};
      // _exit skips the destructors, so the child does not delete the temporary folders the parent
      // still uses.
      _exit(write(pipe_ends[1], facts, sizeof facts) == sizeof facts ? 0 : 3);
    }
    // With its own writing end closed, the parent reads an end of file if the child dies early,
    // where it would otherwise wait forever.
    close(pipe_ends[1]);
    int facts[4] = {};
    const bool read_all = read(pipe_ends[0], facts, sizeof facts) == sizeof facts;
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Gives the permission back before the first check that may leave the test, so that the folder
    // can be cleaned up.
    chmod(Folder().c_str(), 0755);
    ASSERT_TRUE(read_all) << "the child could not run as another user";
    EXPECT_EQ(facts[0], static_cast<int>(ExportEnd::kNoPermission));
    EXPECT_EQ(facts[1], 1);
    EXPECT_EQ(facts[2], 2);
    EXPECT_EQ(facts[3], static_cast<int>(ExportFailure::kNoPermission));
    EXPECT_TRUE(out_.List("Export").empty());
  }
}

}  // namespace
