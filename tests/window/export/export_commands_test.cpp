// SPDX-License-Identifier: GPL-3.0-or-later
// Exports through the main window against a folder device: the commands,
// the progress dialog and its cancel, the file-exists question and the
// closing messages.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/dataobj.h>
#include <wx/evtloop.h>
#include <wx/filefn.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/translation.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "app/transfer_app.h"
#include "app/transfer_frame.h"
#include "catalogue_fixture.h"
#include "core/app_data.h"
#include "core/category.h"
#include "core/domain/option_data.h"
#include "core/util/zl_app_path.h"
#include "device_fixture.h"
#include "support/gui_test_support.h"
#include "support/test_support.h"
#include "window/base/dh_word_button.h"
#include "window/device_content_view.h"
#include "window/export_commands.h"
#include "window/export_report_dialog.h"
#include "window/file_exist_dialog.h"
#include "window/left_pane.h"
#include "window/media_list_model.h"
#include "window/selection_combo_box_data.h"
#include "window/shell/shell_test_support.h"
#include "window/tool_bar.h"

namespace {

using browse_test::Song;
using glidepath_test::PumpUntilIdle;
using glidepath_test::WaitUntil;

// Answers the message boxes and the export report in place of the user and
// records what they said (the report's time as "T"); every other dialog is
// shown. The report's Open Export Folder counts as Yes, Close as No.
class MessageAnswer : public wxModalDialogHook {
 public:
  // Registered for the lifetime of the object, so the tests put each answer in its own scope: the
  // next export is then answered and recorded by a fresh one.
  explicit MessageAnswer(int answer) : answer_(answer) { Register(); }
  ~MessageAnswer() override { Unregister(); }

  std::vector<std::string> shown;
  int file_exist_dialogs = 0;
  int reports = 0;
  std::string failure_list;

 protected:
  // Called by the toolkit as a modal dialog is about to show. wxID_NONE lets it show; any other
  // value becomes the result of ShowModal without the dialog appearing.
  int Enter(wxDialog* dialog) override {
    // Counts without answering: the dialog goes on to the wxID_NONE below and is really shown, so
    // that a script can press its buttons.
    if (dynamic_cast<FileExistDialog*>(dialog) != nullptr) ++file_exist_dialogs;
    if (auto* report = dynamic_cast<ExportReportDialog*>(dialog)) {
      ++reports;
      // The time taken differs from run to run, so " in 0.2 s" at the end of a line becomes " in T
      // s" and the whole text can be compared exactly.
      shown.push_back(std::regex_replace(report->summary_text().utf8_string(),
                                         std::regex(" in [0-9.]+ s\n"), " in T s\n"));
      if (report->failure_list() != nullptr) {
        failure_list = report->failure_list()->GetValue().utf8_string();
      }
      // One constructor argument serves both kinds of dialog: the report has no Yes and No, so the
      // answer is translated to the ids of its own buttons.
      return answer_ == wxID_YES ? wxID_OPEN : wxID_CLOSE;
    }
    auto* box = wxDynamicCast(dialog, wxMessageDialog);
    if (box == nullptr) return wxID_NONE;
    shown.push_back(box->GetMessage().utf8_string());
    return answer_;
  }
  void Exit(wxDialog*) override {}

 private:
  int answer_;
};

// The tests rely on this order: it gives the row numbers that are ticked and makes Yellow the
// second file exported. Folder listings are sorted instead, so there Quiet comes before Yellow.
const std::vector<Song> kSongs = {{"Help", "Pop"}, {"Yellow", "Rock"}, {"Quiet", "Rock"}};

// Returns the file-exists dialog that is waiting for an answer, or null. IsModal leaves out one
// that has been answered but is still in the list of top-level windows, since Destroy deletes it
// later.
FileExistDialog* OpenFileExistDialog() {
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<FileExistDialog*>(window);
    if (dialog != nullptr && dialog->IsModal()) return dialog;
  }
  return nullptr;
}

// Sets up the real main window with a device whose files lie in `phone_` and an export folder
// below `out_`. Command starts an export and returns while the worker is still copying, so a test
// first looks at the progress dialog and then waits for a message in MessageAnswer::shown, or for
// Ended() when no message is expected.
class ExportWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // A loop active throughout, as the program's main loop is: without one
    // the progress dialog lends itself a loop of its own, which it takes
    // with it when it goes.
    activator_ = std::make_unique<wxEventLoopActivator>(&loop_);
    glidepath_test::UseTemporaryDocuments();
    ASSERT_TRUE(TransferApp::InitServices());
    frame_ = new TransferFrame(nullptr, wxID_ANY, TransferApp::GetTitle(), wxPoint(50, 50),
                               wxDefaultSize);
    // The application object is filled in by hand, as these tests create the frame themselves; the
    // helpers and the code under test reach the window through wxGetApp().
    wxGetApp().frame_ = frame_;
    wxTheApp->SetTopWindow(frame_);
    tool_bar_ = wxGetApp().tool_bar_;
    ASSERT_NE(tool_bar_, nullptr);
    // The window's own detection runs first: it rebuilds the device records.
    frame_->Show();
    ASSERT_TRUE(
        WaitUntil([this] { return frame_->detection_started(); }, "the detection to start"));
    // Has to come before the device record is filled in below, or a detection reporting late would
    // overwrite it. It also hides the window, hence the second Show at the end.
    ASSERT_TRUE(glidepath_test::FinishDetection());
    for (const Song& song : kSongs) {
      // The content differs from the "old ..." text that the clash tests put in the export folder,
      // so reading a file back tells which of the two survived.
      phone_.Write("iTunes_Control/Music/F00/" + song.title + ".mp3", "new " + song.title);
    }
    music_ = browse_test::Music(kSongs);
    device_ = std::make_unique<device_test::FolderDevice>(phone_.path());
    wrapper_ = std::make_unique<Device>(device_->get());
    // The record holds plain pointers into `wrapper_` and `music_`, which the fixture owns.
    // TearDown clears the record before these members are destroyed.
    DeviceContextList& list = AppData::current_device_list_;
    list.count = 1;
    list.current_index = 0;
    list.items[0] = DeviceContext();
    list.items[0].connected = true;
    list.items[0].device = wrapper_.get();
    list.items[0].music_list = music_.get();
    // The options are static and outlive a test, so those that matter are set anew here. With
    // these values no folder is asked for, success is announced, and a name clash raises the
    // question.
    OptionData::data_.select_folder = false;
    OptionData::data_.show_finished = true;
    OptionData::data_.copy_rule = kCopyRuleAsk;
    OptionData::data_.music_path = wxString::FromUTF8(Folder());
    frame_->Show();
  }
  void TearDown() override {
    // The worker reads the device record and the song list, so the export has to end before either
    // is taken away.
    EXPECT_TRUE(WaitUntil([] { return !wxGetApp().tool_bar_->export_commands()->running(); },
                          "the export to end"));
    AppData::current_device_list_.items[0] = DeviceContext();
    AppData::current_device_list_.count = 0;
    EXPECT_TRUE(glidepath_test::TakeDownMainWindow());
    // Comes last, because waiting for the main window to go still needs an active loop.
    activator_.reset();
  }

  // The fixture does not create this folder. That it is missing afterwards therefore shows that no
  // export got as far as making it.
  std::string Folder() const { return out_ / "Music"; }
  std::string Exported(const std::string& name) const { return out_.Read("Music/" + name); }
  // ProcessEvent runs the handler before it returns, so the caller can check at once what the
  // command did, with no other event handled in between.
  void Command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    tool_bar_->GetEventHandler()->ProcessEvent(event);
  }
  // For exports that should end in silence; those that end with a message are awaited through
  // MessageAnswer::shown.
  testing::AssertionResult Ended() {
    return WaitUntil([] { return !wxGetApp().tool_bar_->export_commands()->running(); },
                     "the export to end");
  }

  // Declared before the activator that points to it, and so destroyed after it.
  wxGUIEventLoop loop_;
  std::unique_ptr<wxEventLoopActivator> activator_;
  TransferFrame* frame_ = nullptr;
  ToolBar* tool_bar_ = nullptr;
  device_test::TempFolder phone_, out_;
  browse_test::PlistHandle music_;
  // Declared before `wrapper_`, which is built on the device this one provides; members are
  // destroyed in reverse order, so the wrapper goes first.
  std::unique_ptr<device_test::FolderDevice> device_;
  std::unique_ptr<Device> wrapper_;
};

TEST_F(ExportWindowTest, ExportAllMusicShowsProgressThenAsksToOpenTheFolder) {
  MessageAnswer answer(wxID_NO);
  // The same command starts the export of the whole music list in the tests below.
  Command(236);
  // The progress dialog is up, application-modal, before the worker reports.
  wxProgressDialog* progress = wxGetApp().progress_dialog_;
  ASSERT_NE(progress, nullptr);
  EXPECT_TRUE(progress->IsShown());
  // While the application-modal progress dialog is up, the main window takes no input.
  EXPECT_FALSE(frame_->IsEnabled());
  ASSERT_TRUE(WaitUntil([&] { return !answer.shown.empty(); }, "the completion question"));
  // The progress dialog is given up before the question is asked, so the two are not on screen as
  // rivals.
  EXPECT_EQ(wxGetApp().progress_dialog_, nullptr);
  EXPECT_EQ(answer.shown, std::vector<std::string>{
                              "Export finished! Would you like to open the export folder now?"});
  EXPECT_EQ(out_.List("Music"), (std::vector<std::string>{"Help.mp3", "Quiet.mp3", "Yellow.mp3"}));
  EXPECT_EQ(Exported("Yellow.mp3"), "new Yellow");
  EXPECT_TRUE(glidepath_test::Gone(progress));
  EXPECT_TRUE(frame_->IsEnabled());
}

// Holds the copy of one file, reporting no progress of it, until let go.
struct CopyGate {
  // Guards `held` and `released`, which the worker and the test thread share.
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false;
  bool released = false;
  // A copy of the device's function table taken before HeldCopy is put into it. HeldCopy calls the
  // real copy through it, and the test restores the table from it.
  PodDevice real;
  // Device path of the one file to hold; copies of other files pass straight through.
  std::string path;
};
// HeldCopy is a plain function in the device's table and cannot carry a context of its own, so it
// finds the gate here. Set while the test that owns the gate runs, null otherwise.
CopyGate* g_gate = nullptr;

// Stands in for the device's copy function and runs on the export's worker thread. It blocks there
// for the held file until the test sets `released`, then does the real copy and returns its
// result, so the export still ends normally.
int HeldCopy(PodDevice* self, const char* source, int fd, PodProgressCallback callback,
             uint64_t* written) {
  CopyGate& gate = *g_gate;
  if (gate.path == source) {
    std::unique_lock<std::mutex> lock(gate.mutex);
    gate.held = true;
    gate.changed.notify_all();
    // Still alive: the engine may report the file it is on meanwhile.
    while (!gate.changed.wait_for(lock, std::chrono::milliseconds(10),
                                  [&gate] { return gate.released; })) {
      // The callback runs without the lock, so that the test can take the mutex and set `released`
      // in the meantime. The lock is taken again because wait_for needs it held.
      lock.unlock();
      callback(1, 0, 0, nullptr);
      lock.lock();
    }
  }
  return gate.real.ExportFileToDescriptor(self, source, fd, callback, written);
}

// The progress dialog follows the whole export: the file being exported
// and, below it, the bytes done of all, with the bar at that share.
TEST_F(ExportWindowTest, TheProgressDialogFollowsTheWholeExport) {
  std::vector<Song> sized = kSongs;
  // The list now carries the sizes of the files, 27 bytes together, so that the amount of the
  // whole export is known in advance.
  for (Song& song : sized) song.size = ("new " + song.title).size();  // 8, 10, 9 bytes
  music_ = browse_test::Music(sized);
  // Assigning `music_` replaced the list that the record pointed to, so the record needs the new
  // pointer before the export starts.
  AppData::current_device_list_.items[0].music_list = music_.get();
  CopyGate gate;
  gate.real = *device_->get();
  gate.path = "iTunes_Control/Music/F00/Yellow.mp3";
  // Set before HeldCopy goes into the table, as HeldCopy dereferences it without a check.
  g_gate = &gate;
  device_->get()->ExportFileToDescriptor = HeldCopy;
  MessageAnswer answer(wxID_NO);
  Command(236);
  wxProgressDialog* progress = wxGetApp().progress_dialog_;
  ASSERT_NE(progress, nullptr);
  // Kept in a variable instead of asserted: leaving the test here would never release the gate,
  // and the worker would stay blocked in HeldCopy.
  const bool shown = WaitUntil(
      [&] {
        // Help is done and Yellow is held, so 8 of 27 bytes are copied: 8 / 1024 rounds to 0.01KB
        // and 27 / 1024 to 0.03KB. The bar runs to 10000, and 80000 / 27 in whole numbers is 2962.
        return progress->GetMessage() == "Exporting 2 of 3 files: Yellow\n0.01KB of 0.03KB" &&
               progress->GetValue() == 8 * 10000 / 27;
      },
      "the second file and the amount of the whole export");
  EXPECT_TRUE(shown) << progress->GetMessage() << " " << progress->GetValue();
  {
    // Changed under the mutex, so that the worker cannot miss it between testing the condition and
    // going to sleep.
    std::lock_guard<std::mutex> lock(gate.mutex);
    gate.released = true;
  }
  gate.changed.notify_all();
  ASSERT_TRUE(WaitUntil([&] { return !answer.shown.empty(); }, "the completion question"));
  *device_->get() = gate.real;
  // Cleared after the table has its own function back and the completion question has come, when
  // no copy is left that could look for the gate.
  g_gate = nullptr;
  EXPECT_EQ(out_.List("Music"), (std::vector<std::string>{"Help.mp3", "Quiet.mp3", "Yellow.mp3"}));
}

TEST_F(ExportWindowTest, WithoutTheFinishedMessageOnlyFailuresAreSaid) {
  // The first export succeeds and has to stay silent; the second loses one song and has to report
  // it although the option is still off.
  OptionData::data_.show_finished = false;
  {
    MessageAnswer answer(wxID_NO);
    Command(236);
    ASSERT_TRUE(Ended());
    // The end of the export alone proves no silence: a message might still be queued. Once the
    // windows are at rest, it would have been recorded.
    EXPECT_TRUE(PumpUntilIdle());
    EXPECT_TRUE(answer.shown.empty());
  }
  // A song gone from the device: the counts are said all the same.
  phone_.Write("iTunes_Control/Music/F00/Help.mp3", "");
  // The song stays in the device's music list while its file is gone, so the export tries to copy
  // it and fails to read it.
  ASSERT_EQ(unlink((phone_ / "iTunes_Control/Music/F00/Help.mp3").c_str()), 0);
  // A folder of its own: in the first one the names already exist, and the copy rule would ask
  // about each.
  OptionData::data_.music_path = wxString::FromUTF8(out_ / "Again");
  MessageAnswer answer(wxID_NO);
  Command(236);
  ASSERT_TRUE(WaitUntil([&] { return !answer.shown.empty(); }, "the failure report"));
  ASSERT_EQ(answer.shown.size(), 1u);
  EXPECT_EQ(answer.reports, 1);
  // Yellow and Quiet were copied, 10 + 9 = 19 bytes, which rounds to 0.02KB.
  EXPECT_EQ(answer.shown[0],
            "Some files could not be exported.\n\nExported: 2 (0.02KB) in T s\nSkipped: 0\n"
            "Failed: 1 (read error: 1)");
  EXPECT_EQ(answer.failure_list, "Help.mp3: read error\n");
  // A report with failures is also saved as a text file in the export folder.
  EXPECT_TRUE(wxFileExists(wxString::FromUTF8(out_ / "Again/Export report.txt")));
}

TEST_F(ExportWindowTest, OnlyNewSkipsWhatWasExportedBeforeUntilItIsForgotten) {
  DeviceContext& device = AppData::current_device_list_.items[0];
  // The record's identity is filled in for this test; the name is what the question about
  // forgetting shows.
  device.type = "path";
  device.id = wxString::FromUTF8(phone_.path());
  device.name = "Test Phone";
  OptionData::data_.only_new = true;
  {
    MessageAnswer answer(wxID_NO);
    Command(236);
    ASSERT_TRUE(WaitUntil([&] { return !answer.shown.empty(); }, "the completion question"));
    // With nothing skipped or failed, the plain question is asked instead of the report.
    EXPECT_EQ(answer.reports, 0);
  }
  // What was exported is remembered in this file, not judged from the export folder, which is why
  // the song moved away below still counts.
  EXPECT_TRUE(wxFileExists(ZLAppPath::GetTemporaryDir() + "/exported.sqlite"));
  // Moved away by the user, a song still counts as exported.
  ASSERT_EQ(rename((out_ / "Music/Help.mp3").c_str(), (out_ / "Help.mp3").c_str()), 0);
  {
    MessageAnswer answer(wxID_NO);
    Command(236);
    ASSERT_TRUE(WaitUntil([&] { return !answer.shown.empty(); }, "the report"));
    EXPECT_EQ(answer.reports, 1);
    EXPECT_EQ(answer.shown[0],
              "Export finished.\n\nExported: 0 (0KB) in T s\nSkipped: 3 (exported before: 3)\n"
              "Failed: 0");
    // Help.mp3 was moved out of the folder and has not been copied again.
    EXPECT_EQ(out_.List("Music"), (std::vector<std::string>{"Quiet.mp3", "Yellow.mp3"}));
  }
  {
    // Yes is needed here: it confirms the question, and the record of earlier exports is dropped.
    MessageAnswer answer(wxID_YES);
    Command(kForgetExportedId);
    EXPECT_EQ(answer.shown, std::vector<std::string>{
                                "Forget what was exported from Test Phone? Its items will count "
                                "as new in the next export."});
  }
  // With the record forgotten, all three songs are new again. Quiet and Yellow still lie in the
  // folder, so this rule skips them for their names, while Help is copied: 8 bytes, shown as
  // 0.01KB.
  OptionData::data_.copy_rule = kCopyRuleSkip;
  {
    MessageAnswer answer(wxID_NO);
    Command(236);
    ASSERT_TRUE(WaitUntil([&] { return !answer.shown.empty(); }, "the report"));
    EXPECT_EQ(answer.shown[0],
              "Export finished.\n\nExported: 1 (0.01KB) in T s\n"
              "Skipped: 2 (a file of that name exists: 2)\nFailed: 0");
    EXPECT_EQ(out_.List("Music"),
              (std::vector<std::string>{"Help.mp3", "Quiet.mp3", "Yellow.mp3"}));
  }
  // Without the finished message, skips alone are not said.
  OptionData::data_.show_finished = false;
  // Nothing is left to copy: all three names exist in the folder, and Help has just been exported.
  MessageAnswer answer(wxID_NO);
  Command(236);
  ASSERT_TRUE(Ended());
  EXPECT_TRUE(PumpUntilIdle());
  EXPECT_TRUE(answer.shown.empty());
}

// Both ways of stopping have to behave the same. The second round can reuse the export folder
// because the first leaves no file in it.
TEST_F(ExportWindowTest, CancelStopsAtOnceAndSaysWhatWasDone) {
  const struct {
    const char* name;
    bool close_box;
  } cases[] = {{"Cancel button", false}, {"close box", true}};
  for (const auto& c : cases) {
    MessageAnswer answer(wxID_NO);
    Command(236);
    wxProgressDialog* progress = wxGetApp().progress_dialog_;
    ASSERT_NE(progress, nullptr) << c.name;
    // Before the worker's first report is handled.
    if (c.close_box) {
      // Close sends the close event and runs its handler at once, just as the button event does in
      // the other branch.
      progress->Close();
    } else {
      wxWindow* cancel = progress->FindWindow(wxID_CANCEL);
      ASSERT_NE(cancel, nullptr) << c.name;
      wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
      click.SetEventObject(cancel);
      cancel->GetEventHandler()->ProcessEvent(click);
    }
    // No events have been handled since the cancel, so these checks show that the export is given
    // up within the cancel itself, not when the worker next reports.
    EXPECT_EQ(wxGetApp().progress_dialog_, nullptr) << c.name;
    EXPECT_FALSE(tool_bar_->export_commands()->running()) << c.name;
    ASSERT_TRUE(WaitUntil([&] { return !answer.shown.empty(); }, "the stop report")) << c.name;
    // The cancel came before a report of the worker was handled, so all three songs count as not
    // tried, and none as skipped or failed.
    EXPECT_EQ(answer.shown[0],
              "The export was stopped.\n\nExported: 0 (0KB) in T s\nSkipped: 0\nFailed: 0\n"
              "Not tried: 3.")
        << c.name;
    EXPECT_TRUE(glidepath_test::Gone(progress)) << c.name;
    // The folder itself may have been created, but nothing may be in it. Testing that it exists
    // first keeps List from being called on a missing folder.
    EXPECT_FALSE(wxDirExists(wxString::FromUTF8(Folder())) && !out_.List("Music").empty())
        << c.name;
  }
}

struct ClashCase {
  const char* name;
  int button;  // 0: the close box
  // Ticks the dialog's check box before the answer, so that the answer should hold for later
  // clashes too.
  bool apply_to_all;
  std::vector<std::string> files;  // in the folder afterwards
  // Two of the three songs clash: 2 when each is asked about, 1 when the first answer is
  // remembered.
  int questions;                   // file-exists dialogs shown
};

class FileExistTest : public ExportWindowTest, public testing::WithParamInterface<ClashCase> {};

// The question runs a modal loop inside the export, where the test body cannot continue. The steps
// are therefore queued in a script beforehand and run while the question is open.
TEST_P(FileExistTest, ButtonsCloseBoxAndApplyToAll) {
  const ClashCase& c = GetParam();
  // Help and Yellow clash, Quiet does not and is copied in each of the cases.
  out_.Write("Music/Help.mp3", "old Help");
  out_.Write("Music/Yellow.mp3", "old Yellow");
  MessageAnswer answer(wxID_NO);
  std::vector<wxString> messages;
  shell_test::Script script;
  // One set of steps per expected question. Each waits for its dialog to close again, so the next
  // set cannot mistake the old dialog for the second question.
  for (int question = 0; question < c.questions; ++question) {
    script.When([] { return OpenFileExistDialog() != nullptr; }, "the file-exists question")
        .Then([&] {
          FileExistDialog* dialog = OpenFileExistDialog();
          messages.push_back(dialog->message_text()->GetLabel());
          dialog->apply_to_all_check_box()->SetValue(c.apply_to_all);
          // Moving, pressing and releasing are separate steps, which lets the dialog handle each
          // of them before the next. The close box, button 0, takes no mouse input and is closed
          // by a call in the second step.
          if (c.button != 0) shell_test::MoveTo(shell_test::CentreOf(dialog->FindWindow(c.button)));
        })
        .Then([&] {
          if (c.button != 0) {
            shell_test::Press();
          } else {
            OpenFileExistDialog()->Close();
          }
        })
        .Then([&] {
          if (c.button != 0) shell_test::Release();
        })
        .When([] { return OpenFileExistDialog() == nullptr; }, "the question to close");
  }
  script.Finally([] {
    // Ends a question that is still open after a failed step, as its modal loop would otherwise
    // keep the test from going on.
    if (FileExistDialog* left = OpenFileExistDialog()) left->EndModal(wxID_CANCEL);
  });
  shell_test::Park();
  ASSERT_TRUE(script.Run([&] { Command(236); }));
  ASSERT_TRUE(WaitUntil([&] { return !answer.shown.empty(); }, "the completion question"));
  // Counted by the hook, independently of the script: a question too many would show up here.
  EXPECT_EQ(answer.file_exist_dialogs, c.questions);
  EXPECT_EQ(out_.List("Music"), c.files);
  ASSERT_FALSE(messages.empty());
  // Wrapped to the dialog's width at a blank.
  wxString first = messages[0];
  // Wrapping replaced a blank by a line break, so putting the blank back restores the sentence
  // whatever the width of the font.
  first.Replace("\n", " ");
  EXPECT_EQ(first, "This file or directory \"" + wxString::FromUTF8(Folder()) +
                       "/Help.mp3\" already exists.");
  // Replacing and skipping leave the same three names, so the content has to tell them apart.
  if (c.button == kReplaceButtonId) {
    EXPECT_EQ(Exported("Help.mp3"), "new Help");
  }
  if (c.button == kSkipButtonId || c.button == 0) {
    EXPECT_EQ(Exported("Help.mp3"), "old Help");
  }
}

const std::vector<std::string> kKept = {"Help.mp3", "Quiet.mp3", "Yellow.mp3"};
// The new file gets the number and the old one keeps its name. "Help (1).mp3" sorts before
// "Help.mp3" because a blank comes before a dot.
const std::vector<std::string> kRenamed = {"Help (1).mp3", "Help.mp3", "Quiet.mp3",
                                           "Yellow (1).mp3", "Yellow.mp3"};

// The case names become part of the test names, where GoogleTest allows letters, digits and
// underscores, hence "skip_all" without a blank.
INSTANTIATE_TEST_SUITE_P(
    Clashes, FileExistTest,
    testing::Values(ClashCase{"skip", kSkipButtonId, false, kKept, 2},
                    ClashCase{"skip_all", kSkipButtonId, true, kKept, 1},
                    ClashCase{"replace_all", kReplaceButtonId, true, kKept, 1},
                    ClashCase{"rename", kRenameButtonId, false, kRenamed, 2},
                    ClashCase{"rename_all", kRenameButtonId, true, kRenamed, 1},
                    // The close box skips and remembers nothing, ticked or not.
                    ClashCase{"close_box", 0, true, kKept, 2}),
    [](const testing::TestParamInfo<ClashCase>& info) { return std::string(info.param.name); });

TEST_F(ExportWindowTest, ExportButtonTakesAllMusicBesideTheSummaryAndExportCheckedNothing) {
  MessageAnswer answer(wxID_NO);
  // Nothing is ticked, so this command must not start an export, not even one of the whole list.
  Command(kExportCheckedId);
  EXPECT_EQ(wxGetApp().progress_dialog_, nullptr);
  EXPECT_TRUE(PumpUntilIdle());
  EXPECT_TRUE(answer.shown.empty());
  // The event carries the button's id and goes straight to the tool bar, as if the button had been
  // clicked. Unlike the command above, it falls back to all music.
  wxCommandEvent click(wxEVT_BUTTON, kExportButtonId);
  tool_bar_->GetEventHandler()->ProcessEvent(click);
  ASSERT_TRUE(WaitUntil([&] { return !answer.shown.empty(); }, "the completion question"));
  EXPECT_EQ(out_.List("Music").size(), 3u);
}

TEST_F(ExportWindowTest, ChoosingNoFolderStartsNothing) {
  OptionData::data_.select_folder = true;
  // The folder chooser is answered "cancel" before it shows.
  struct Refuse : wxModalDialogHook {
    // Answers whatever modal dialog is about to open, so a second dialog would not hang the test
    // but raise `asked` to 2.
    Refuse() { Register(); }
    ~Refuse() override { Unregister(); }
    int Enter(wxDialog*) override {
      ++asked;
      return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
    int asked = 0;
  } refuse;
  Command(236);
  EXPECT_EQ(refuse.asked, 1);
  EXPECT_EQ(wxGetApp().progress_dialog_, nullptr);
  EXPECT_FALSE(tool_bar_->export_commands()->running());
  // Refusing the chooser must not fall back to the folder that the options still hold.
  EXPECT_FALSE(wxDirExists(wxString::FromUTF8(Folder())));
}

// Exports from the public list as a user reaches it: the device chosen in
// the selector, a node of the tree, ticks and filters in the list.
class ListExportTest : public ExportWindowTest {
 protected:
  // Extends the record made by the base class, so that has to run first. The playlists share songs
  // with the music list: Road Trip has Help and Yellow, the other one Quiet.
  void SetUp() override {
    ExportWindowTest::SetUp();
    glidepath::Catalogs catalogs;
    catalogs.playlists = {browse_test::Group("Road Trip", {kSongs[0], kSongs[1]}),
                          browse_test::Group("夜のドライブ", {kSongs[2]})};
    playlists_ = browse_test::Catalogue(catalogs, glidepath::Category::kPlaylists);
    info_ = browse_test::PlistHandle(plist_new_dict());
    DeviceContext& device = AppData::current_device_list_.items[0];
    // Plain pointers again: the base class clears the record in TearDown, before `playlists_` and
    // `info_` are destroyed with the fixture.
    device.playlist_list = playlists_.get();
    device.info = info_.get();
    device.name = "Test Phone";
  }

  // Offers the device in the selector and chooses it, as a completed
  // detection does: the tree is built anew, ticks and filters gone.
  void ChooseDevice() {
    wxComboBox* selector = wxGetApp().device_combo_box_;
    selector->Clear();
    selector->Append("Test Phone",
                     new SelectionComboBoxData(AppData::current_device_list_.items[0], 0));
    // Filling the selector from code raises no event, so the choice is sent to the left pane by
    // hand, with index 0 for the only entry.
    wxCommandEvent select(wxEVT_COMBOBOX, kDeviceComboBoxId);
    select.SetEventObject(selector);
    select.SetInt(0);
    wxGetApp().left_pane_->GetEventHandler()->ProcessEvent(select);
    ASSERT_TRUE(PumpUntilIdle());
  }

  // Selects the first node of the tree whose label starts with `label`.
  void Choose(const std::string& label) {
    wxTreeCtrl* tree = wxGetApp().navigation_tree_;
    // Goes down the rows of the tree from the root; nodes inside a collapsed branch are not
    // reached. The walk ends when there is no next row, and the test then fails with the label.
    for (wxTreeItemId item = tree->GetRootItem(); item.IsOk(); item = tree->GetNextVisible(item)) {
      if (!tree->GetItemText(item).StartsWith(wxString::FromUTF8(label))) continue;
      // SelectItem raises the selection event itself, so none has to be sent here.
      tree->SelectItem(item);
      ASSERT_TRUE(PumpUntilIdle());
      return;
    }
    FAIL() << "no node " << label;
  }

  // Picks the genre filter's row of `genre` as a click on it does.
  static void PickGenre(const std::string& genre) {
    wxDataViewCtrl* filter = wxGetApp().genre_filter_list_;
    FilterListModel* model = wxGetApp().device_content_view_->filter_list_model(filter->GetId());
    const std::vector<wxString>& values = model->values();
    // Looks the row up by its text, so the cases do not depend on the order of the genres in the
    // filter.
    const auto found = std::find(values.begin(), values.end(), wxString::FromUTF8(genre));
    ASSERT_NE(found, values.end()) << genre;
    const wxDataViewItem row = model->GetItem(static_cast<unsigned>(found - values.begin()));
    filter->Select(row);
    // Selecting from code raises no event, so the one that a click would cause is sent afterwards,
    // when the selection can already be read.
    wxDataViewEvent event(wxEVT_DATAVIEW_SELECTION_CHANGED, filter, row);
    filter->ProcessWindowEvent(event);
    ASSERT_TRUE(PumpUntilIdle());
  }

  // Every file below `relative`, as "folder/name", sorted.
  std::vector<std::string> FilesBelow(const std::string& relative) const {
    std::vector<std::string> files;
    for (const std::string& name : out_.List(relative)) {
      const std::string path = relative + "/" + name;
      if (!wxDirExists(wxString::FromUTF8(out_ / path))) {
        files.push_back(name);
        continue;
      }
      // Descends into the folder and puts its name in front: Help.mp3 in "Road Trip" becomes "Road
      // Trip/Help.mp3". An empty folder adds nothing.
      for (const std::string& inner : FilesBelow(path)) files.push_back(name + "/" + inner);
    }
    return files;
  }

  browse_test::PlistHandle playlists_, info_;
};

// Goes through pairs of command and list state. Ticks limit both commands; without ticks, Export
// takes the rows the list shows, filtered or not, while Export Checked does nothing.
TEST_F(ListExportTest, ExportAndExportCheckedTakeTheRowsTheListShows) {
  using Files = std::vector<std::string>;
  const Files kAllMusic = {"Help.mp3", "Quiet.mp3", "Yellow.mp3"};
  // A playlist's folder also holds its playlist file.
  const Files kRoadTrip = {"Road Trip/Help.mp3", "Road Trip/Road Trip.m3u8",
                           "Road Trip/Yellow.mp3"};
  const Files kAllPlaylists = {kRoadTrip[0], kRoadTrip[1], kRoadTrip[2], "夜のドライブ/Quiet.mp3",
                               "夜のドライブ/夜のドライブ.m3u8"};
  const struct {
    const char* name;
    const char* node;
    const char* genre;  // picked in the genre filter, or null
    // Rows counted from 0 in the order of the list: 0 and 2 of the music are Help and Quiet, and
    // row 1 of Road Trip is Yellow.
    std::vector<unsigned> ticked;
    int command;
    Files files;  // in the export folder afterwards; none: no export at all
  } cases[] = {
      {"ticked, Checked", "Music", nullptr, {0, 2}, kExportCheckedId, {"Help.mp3", "Quiet.mp3"}},
      {"ticked, Export", "Music", nullptr, {0, 2}, kExportButtonId, {"Help.mp3", "Quiet.mp3"}},
      {"none ticked, Checked", "Music", nullptr, {}, kExportCheckedId, {}},
      {"none ticked, Export", "Music", nullptr, {}, kExportButtonId, kAllMusic},
      {"filtered, Export", "Music", "Rock", {}, kExportButtonId, {"Quiet.mp3", "Yellow.mp3"}},
      {"filtered, Checked", "Music", "Rock", {}, kExportCheckedId, {}},
      {"playlist, Export", "Road Trip", nullptr, {}, kExportButtonId, kRoadTrip},
      {"playlist, Checked",
       "Road Trip",
       nullptr,
       {1},
       kExportCheckedId,
       {kRoadTrip[1], kRoadTrip[2]}},
      {"playlists, Export", "Playlists", nullptr, {}, kExportButtonId, kAllPlaylists},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The position in the table gives each case a folder of its own, "case 0" and so on. Files of
    // an earlier case would otherwise raise the file-exists question and spoil the listing.
    const std::string folder = std::string("case ") + std::to_string(&c - cases);
    OptionData::data_.music_path = wxString::FromUTF8(out_ / folder);
    // Both paths lead to the same folder, so one listing serves the music cases and the playlist
    // cases.
    OptionData::data_.playlist_path = wxString::FromUTF8(out_ / folder);
    // Also clears the ticks and the filter that the case before left behind.
    ChooseDevice();
    Choose(c.node);
    if (c.genre != nullptr) PickGenre(c.genre);
    MediaListModel* model = wxGetApp().device_content_view_->public_list_model();
    // Has to follow the choice of the node and the genre, because the row numbers refer to the
    // list as it stands then.
    for (unsigned row : c.ticked) model->SetChecked(row, true);
    ASSERT_TRUE(PumpUntilIdle());

    MessageAnswer answer(wxID_NO);
    // Both are there to press whether or not a row is ticked.
    EXPECT_TRUE(tool_bar_->export_button()->IsEnabled());
    EXPECT_TRUE(tool_bar_->edit_menu()->IsEnabled(kExportCheckedId));
    if (c.command == kExportButtonId) {
      wxCommandEvent click(wxEVT_BUTTON, kExportButtonId);
      tool_bar_->GetEventHandler()->ProcessEvent(click);
    } else {
      Command(c.command);
    }
    // An empty list of files means that no export starts: no progress dialog, no message and not
    // even a folder.
    if (c.files.empty()) {
      EXPECT_EQ(wxGetApp().progress_dialog_, nullptr);
      EXPECT_TRUE(PumpUntilIdle());
      EXPECT_TRUE(answer.shown.empty());
      EXPECT_FALSE(wxDirExists(wxString::FromUTF8(out_ / folder)));
      continue;
    }
    ASSERT_TRUE(WaitUntil([&] { return !answer.shown.empty(); }, "the completion question"));
    EXPECT_EQ(answer.shown, std::vector<std::string>{
                                "Export finished! Would you like to open the export folder now?"});
    EXPECT_EQ(FilesBelow(folder), c.files);
  }
}

}  // namespace

namespace {

// Whether `inner` lies wholly inside the client area of `dialog`.
bool Inside(const wxWindow* dialog, const wxWindow* inner) {
  // A child's rectangle is relative to its parent's client area, so that area starts at 0, 0 here.
  // This holds for direct children of the dialog.
  const wxRect client(wxPoint(0, 0), dialog->GetClientSize());
  return client.Contains(inner->GetRect());
}

// Every control at least as large as its texts need, inside the dialog; a
// list that scrolls needs only to be inside.
void ExpectNothingClipped(wxWindow* dialog, const std::string& what,
                          const wxWindow* scrolls = nullptr) {
  for (wxWindow* child : dialog->GetChildren()) {
    // The best size of a scrolling list says nothing about clipping, as what does not fit can be
    // scrolled to.
    if (child == scrolls) {
      EXPECT_TRUE(Inside(dialog, child)) << what << ": the list";
      continue;
    }
    // The best size follows from the control's text and font, so a longer translation raises what
    // is demanded here.
    const wxSize best = child->GetBestSize();
    EXPECT_GE(child->GetSize().x, best.x) << what << ": " << child->GetLabel();
    EXPECT_GE(child->GetSize().y, best.y) << what << ": " << child->GetLabel();
    EXPECT_TRUE(Inside(dialog, child)) << what << ": " << child->GetLabel();
  }
}

// The dialogs in every language: nothing clipped, long paths shortened in
// the middle; screenshots of English, German and Japanese for a look.
TEST(ExportDialogLayoutTest, NothingIsClippedInAnyLanguage) {
  // Uses no fixture and no main window: the dialogs are built directly, without a parent, from a
  // made-up summary.
  ASSERT_TRUE(TransferApp::InitServices());
  wxFileTranslationsLoader::AddCatalogLookupPathPrefix(GLIDEPATH_STAGE_DIR "/Language");
  // GLIDEPATH_SHOTS names a folder to keep the screenshots in.
  wxString shots;
  // The temporary folder is deleted at exit, so the screenshots last only when the variable names
  // a folder.
  if (!wxGetEnv("GLIDEPATH_SHOTS", &shots)) shots = glidepath_test::MakeTempFolder();
  std::string long_path = "/home/someone/Music";
  // Makes a path of 366 characters, far wider than the dialog may become, so that it has to be
  // shortened.
  for (int i = 0; i < 12; ++i) long_path += "/A rather long folder name " + std::to_string(i);
  long_path += "/Song.mp3";
  ExportSummary summary;
  summary.exported = 2;
  summary.skipped = 1;
  summary.failed = 1;
  // 1 << 20 is 1048576 bytes, shown as 1.00MB below.
  summary.report.bytes = 1 << 20;
  summary.report.seconds = 3.5;
  summary.report.skipped_before = 1;
  summary.report.failed[static_cast<int>(FailureReason::kReadError)] = 1;
  summary.report.failed[static_cast<int>(FailureReason::kDiskFull)] = 1;
  summary.report.failures = {{long_path.substr(1), FailureReason::kReadError},
                             {"Road Trip/Road Trip.m3u8", FailureReason::kDiskFull, true}};
  // Counted apart from `failed`: one song and one playlist file make the "Failed: 2" of the
  // report.
  summary.report.playlist_failures = 1;
  summary.report.file = "/home/someone/Music/Export report.txt";
  for (const char* language : {"en", "de_DE", "fr_FR", "it_IT", "ja_JP", "zh_CN", "zh_TW"}) {
    auto* translations = new wxTranslations;
    // The toolkit takes ownership of the object and deletes the one set before, so nothing is
    // freed here.
    wxTranslations::Set(translations);
    translations->SetLanguage(language);
    // The texts in the program are English already, so a catalog is loaded, and required, for the
    // other languages alone.
    if (std::string(language) != "en") {
      ASSERT_TRUE(translations->AddCatalog("language"));
    }
    const std::string name(language);

    auto* dialog = new FileExistDialog(nullptr, kFileExistDialogId, _("File exist"));
    dialog->ZLSetMessage(wxString::FromUTF8(long_path));
    dialog->Centre(wxBOTH);
    // Show instead of ShowModal, so that the test goes on and can measure the dialog while it is
    // open.
    dialog->Show();
    EXPECT_TRUE(PumpUntilIdle());
    ExpectNothingClipped(dialog, std::string(language) + " file exists");
    const wxString label = dialog->message_text()->GetLabel();
    // Both ends of the path have to survive the shortening: the start tells where the folder is,
    // the end which file is meant. The mark between them may be one ellipsis character or three
    // dots.
    EXPECT_TRUE(label.Contains("/home/someone/Music")) << language;
    EXPECT_TRUE(label.Contains("Song.mp3")) << language;
    EXPECT_TRUE(label.Contains(wxString::FromUTF8("\xe2\x80\xa6")) || label.Contains("..."))
        << language;
    // The whole path stays available as a tooltip.
    EXPECT_EQ(dialog->message_text()->GetToolTipText(), wxString::FromUTF8(long_path));
    EXPECT_LE(dialog->GetSize().x, 700) << language;
    if (name == "en" || name == "de_DE" || name == "ja_JP") {
      shell_test::Grab(dialog).SaveFile(shots + "/file_exist_" + name + ".png", wxBITMAP_TYPE_PNG);
    }
    dialog->Destroy();
    // Waits for the deletion, so that this dialog cannot cover the next one in its screenshot.
    EXPECT_TRUE(glidepath_test::Gone(dialog));

    auto* report = new ExportReportDialog(nullptr, summary, true);
    report->Centre(wxBOTH);
    report->Show();
    EXPECT_TRUE(PumpUntilIdle());
    // The failure list is passed as the one that scrolls, since its long path need not fit; a
    // minimum width is checked for it instead.
    ExpectNothingClipped(report, std::string(language) + " report", report->failure_list());
    EXPECT_GE(report->failure_list()->GetSize().x, 400) << language;
    EXPECT_LE(report->GetSize().x, 800) << language;
    if (name == "en" || name == "de_DE" || name == "ja_JP") {
      shell_test::Grab(report).SaveFile(shots + "/export_report_" + name + ".png",
                                        wxBITMAP_TYPE_PNG);
    }
    // The wording is compared in English alone; the other languages are checked for layout.
    if (name == "en") {
      EXPECT_EQ(report->failure_list()->GetValue(),
                wxString::FromUTF8(long_path.substr(1)) +
                    ": read error\nRoad Trip/Road Trip.m3u8: disk full\n");
      // Copy puts everything the dialog says on the clipboard.
      static wxString copied;
      // The copy function is static and shared, so it is saved, replaced by one that keeps the
      // text in `copied`, and put back right after the click. The real clipboard stays untouched.
      const ExportReportDialog::TextCopier clipboard = ExportReportDialog::copy_text_;
      ExportReportDialog::copy_text_ = [](const wxString& text) { copied = text; };
      wxCommandEvent copy(wxEVT_BUTTON, wxID_COPY);
      copy.SetEventObject(report->FindWindow(wxID_COPY));
      report->GetEventHandler()->ProcessEvent(copy);
      ExportReportDialog::copy_text_ = clipboard;
      EXPECT_EQ(copied, report->report_text());
      EXPECT_TRUE(report->report_text().StartsWith(
          "Some files could not be exported.\n\nExported: 2 (1.00MB) in 3.5 s\n"
          "Skipped: 1 (exported before: 1)\nFailed: 2 (read error: 1, disk full: 1)\n\n"));
      EXPECT_NE(report->FindWindow(wxID_OPEN), nullptr);
    }
    report->Destroy();
    EXPECT_TRUE(glidepath_test::Gone(report));

    // The longest headline, dates the disk did not keep, and a report that
    // could not be saved.
    ExportSummary stopped = summary;
    stopped.end = ExportEnd::kNotAFolder;
    stopped.not_tried = 40;
    stopped.report.dates_not_kept = 2;
    stopped.report.file.clear();
    // Together with the empty file name this stands for a report that could not be written to the
    // disk.
    stopped.report.file_failed = true;
    auto* refused = new ExportReportDialog(nullptr, stopped, false);
    refused->Centre(wxBOTH);
    refused->Show();
    EXPECT_TRUE(PumpUntilIdle());
    ExpectNothingClipped(refused, name + " stopped report", refused->failure_list());
    EXPECT_LE(refused->GetSize().x, 800) << language;
    if (name == "en") {
      // The note on the dates follows the time on the same line, so the line is longer than in the
      // report before.
      EXPECT_TRUE(refused->report_text().StartsWith(
          "The export folder's path leads to a file, not a folder. The export has stopped.\n\n"
          "Exported: 2 (1.00MB) in 3.5 s; dates could not be kept on this disk\n"))
          << refused->report_text();
    }
    if (name == "en" || name == "de_DE" || name == "ja_JP") {
      shell_test::Grab(refused).SaveFile(shots + "/export_stopped_" + name + ".png",
                                         wxBITMAP_TYPE_PNG);
    }
    refused->Destroy();
    EXPECT_TRUE(glidepath_test::Gone(refused));
  }
  // Deletes the last language's translations, so that later tests in this process see the English
  // texts again.
  wxTranslations::Set(nullptr);
  std::printf("screenshots in %s\n", shots.utf8_str().data());
}

}  // namespace
