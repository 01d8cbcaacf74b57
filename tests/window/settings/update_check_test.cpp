// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/transfer_app.h"
#include "app/transfer_frame.h"
#include "core/domain/domain_option.h"
#include "core/events.h"
#include "core/thread/report_target.h"
#include "core/thread/worker_group.h"
#include "core/util/zl_app_path.h"
#include "loopback_http_server.h"
#include "support/gui_test_support.h"
#include "support/test_support.h"
#include "window/tool_bar.h"

namespace {

using glidepath_test::LoopbackHttpServer;
using glidepath_test::WaitUntil;

const char kNewer[] = "<v><p name=\"Ardentix Glidepath\" version=\"2.2.6\"/></v>";
const char kSame[] = "<v><p name=\"Ardentix Glidepath\" version=\"2.2.5\"/></v>";

// A window that records the update check's answers.
class UpdateCheckTest : public testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "top");
    wxTheApp->SetTopWindow(frame_);
    frame_->Bind(wxEVT_CHECK_FOR_UPDATE, [this](wxCommandEvent& event) {
      answers_.push_back(event.GetString().utf8_string());
    });
    target_ = std::make_unique<ReportTarget>(frame_);
  }
  void TearDown() override {
    target_.reset();
    wxTheApp->SetTopWindow(nullptr);
    frame_->Destroy();
    wxTheApp->ProcessIdle();
  }

  // A URL file whose update entry is `update`.
  static wxString UrlFile(const std::string& update) {
    const wxString path = glidepath_test::MakeTempFolder() + "/option.cfg";
    glidepath_test::WriteFile(path, "<o><u><a>h</a><b>m</b><c>s</c><d>n</d><e>" + update +
                                        "</e><f>http://127.0.0.1/download</f></u></o>");
    return path;
  }

  // Handles the window's events until the next answer arrives.
  std::string NextAnswer() {
    const size_t before = answers_.size();
    EXPECT_TRUE(WaitUntil([this, before] { return answers_.size() > before; },
                          "the update check to answer", 2 * glidepath_test::kDeadlineMs));
    return answers_.size() > before ? answers_.back() : "<no answer>";
  }

  // Lets every queued event run without waiting for new ones.
  static void Drain() {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessPendingEvents();
  }

  wxFrame* frame_ = nullptr;
  std::unique_ptr<ReportTarget> target_;
  std::vector<std::string> answers_;
  WorkerGroup checks_{"test update checks"};
};

TEST_F(UpdateCheckTest, TheWindowGetsTheRemoteVersionOrEmpty) {
  LoopbackHttpServer server;
  server.Serve("/newer-update.xml", {200, kNewer});
  server.Serve("/same-update.xml", {200, kSame});
  server.Serve("/gone-update.xml", {404, kNewer});
  const struct {
    std::string update_entry;
    const char* answer;
  } cases[] = {
      {server.Url("/newer"), "2.2.6"},
      {server.Url("/same"), "2.2.5"},
      {server.Url("/gone"), ""},
      {"http://127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort()) + "/closed", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    DomainOption(UrlFile(c.update_entry)).StartCheckVersionNoForUpdate(checks_, target_->link());
    EXPECT_EQ(NextAnswer(), c.answer) << c.update_entry;
  }
  EXPECT_EQ(
      server.requested_paths(),
      (std::vector<std::string>{"/newer-update.xml", "/same-update.xml", "/gone-update.xml"}));
}

TEST_F(UpdateCheckTest, TheWindowKeepsWorkingWhileTheServerIsSlow) {
  LoopbackHttpServer server;
  server.Serve("/slow-update.xml", {200, "", true});
  DomainOption option(UrlFile(server.Url("/slow")));
  option.StartCheckVersionNoForUpdate(checks_, target_->link());
  ASSERT_TRUE(server.WaitForRequests(1));

  // The request is open, yet the window thread is free and has no answer.
  Drain();
  EXPECT_TRUE(answers_.empty());
  // A second click while the first check runs starts nothing new.
  option.StartCheckVersionNoForUpdate(checks_, target_->link());

  server.ReleaseHeld({200, kNewer});
  EXPECT_EQ(NextAnswer(), "2.2.6");
  Drain();
  EXPECT_EQ(answers_.size(), 1u);
  EXPECT_EQ(server.requested_paths().size(), 1u);
}

// Answers the program's message boxes in place of the user and records them.
class MessageAnswer : public wxModalDialogHook {
 public:
  explicit MessageAnswer(int answer) : answer_(answer) { Register(); }
  ~MessageAnswer() override { Unregister(); }

  struct Shown {
    std::string message;
    std::string caption;
    long style;
  };
  std::vector<Shown> shown;

 protected:
  int Enter(wxDialog* dialog) override {
    auto* box = wxDynamicCast(dialog, wxMessageDialog);
    if (box == nullptr) return wxID_NONE;
    shown.push_back({box->GetMessage().utf8_string(), box->GetTitle().utf8_string(),
                     box->GetMessageDialogStyle()});
    return answer_;
  }
  void Exit(wxDialog*) override {}

 private:
  int answer_;
};

// The main window's answers to a finished check, with the URL file and a
// browser of the test's own in place.
class UpdateAnswerTest : public testing::Test {
 protected:
  void SetUp() override {
    glidepath_test::UseTemporaryDocuments();
    ASSERT_TRUE(TransferApp::InitServices());
    ZLAppPath::SetAppDirOverride(glidepath_test::MakeTempFolder());
    url_file_ = ZLAppPath::GetUrlFilePath();
    // A browser that only notes what it was asked to open.
    const wxString bin = glidepath_test::MakeTempFolder();
    opened_ = bin + "/opened.txt";
    glidepath_test::WriteFile(
        bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened_.utf8_string() + "'\n");
    wxChmod(bin + "/xdg-open", 0755);
    wxGetEnv("PATH", &path_);
    wxSetEnv("PATH", bin + ":" + path_);
    frame_ = new TransferFrame(nullptr, wxID_ANY, TransferApp::GetTitle(), wxDefaultPosition,
                               wxDefaultSize);
    wxGetApp().frame_ = frame_;
    wxTheApp->SetTopWindow(frame_);
  }
  void TearDown() override {
    wxSetEnv("PATH", path_);
    ZLAppPath::SetAppDirOverride(wxString());
    wxTheApp->SetTopWindow(nullptr);
    // Top windows go at the next idle time; the next test must not meet this one.
    frame_->Destroy();
    wxTheApp->ProcessIdle();
  }

  void WriteUrlFile(const std::string& update) {
    glidepath_test::WriteFile(url_file_,
                              "<o><u><a>h</a><b>m</b><c>s</c><d>n</d><e>" + update +
                                  "</e><f>https://download.example/glidepath</f></u></o>");
  }

  // Every address the browser was asked to open, one a line, once `lines`
  // of them have arrived and every browser started has ended (the program
  // starts it without waiting for it).
  std::string Opened(size_t lines) {
    EXPECT_TRUE(WaitUntil(
        [this, lines] {
          const std::string text = glidepath_test::ReadFile(opened_);
          return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines;
        },
        "the browser to be asked"));
    EXPECT_TRUE(glidepath_test::ChildProcessesEnded());
    return glidepath_test::ReadFile(opened_);
  }

  TransferFrame* frame_ = nullptr;
  wxString url_file_;
  wxString opened_;
  wxString path_;
};

TEST_F(UpdateAnswerTest, TellsTheUserAndOffersTheDownloadPage) {
  WriteUrlFile("http://127.0.0.1:1/v");
  const struct {
    const char* remote;
    int answer;
    const char* message;
  } cases[] = {
      {"", wxID_OK, "Update failed!Please check if the network is available."},
      {"2.2.6", wxID_NO,
       "A new version of Ardentix Glidepath(2.2.6) is available. Click Yes to open download "
       "page."},
      {"2.2.5", wxID_OK, "This version of Ardentix Glidepath(2.2.5) is the latest version."},
      {"2.2.4", wxID_OK, "This version of Ardentix Glidepath(2.2.5) is the latest version."},
      {"2.2.10", wxID_YES,
       "A new version of Ardentix Glidepath(2.2.10) is available. Click Yes to open download "
       "page."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.remote);
    MessageAnswer answer(c.answer);
    wxCommandEvent finished(wxEVT_CHECK_FOR_UPDATE, 0);
    finished.SetString(c.remote);
    frame_->GetEventHandler()->ProcessEvent(finished);
    ASSERT_EQ(answer.shown.size(), 1u);
    EXPECT_EQ(answer.shown[0].message, c.message);
    EXPECT_EQ(answer.shown[0].caption, "Ardentix Glidepath");
    EXPECT_EQ((answer.shown[0].style & wxYES_NO) != 0, c.answer != wxID_OK);
  }
  // Only the one Yes opened a page: the download page of the URL file.
  EXPECT_EQ(Opened(1), "https://download.example/glidepath\n");
}

// The whole road: the Help menu's command, the download from a server on
// this machine, the answer in a message box.
TEST_F(UpdateAnswerTest, CheckForUpdateCommandAsksTheServerOfTheUrlFile) {
  LoopbackHttpServer server;
  server.Serve("/glidepath/version-update.xml", {200, kNewer});
  WriteUrlFile(server.Url("/glidepath/version"));
  MessageAnswer answer(wxID_NO);
  wxCommandEvent check(wxEVT_MENU, kCheckForUpdateId);
  wxGetApp().tool_bar_->GetEventHandler()->ProcessEvent(check);

  // The answer comes from a worker through the event queue.
  ASSERT_TRUE(WaitUntil([&answer] { return !answer.shown.empty(); }, "the update check to answer",
                        2 * glidepath_test::kDeadlineMs));
  ASSERT_EQ(answer.shown.size(), 1u);
  EXPECT_EQ(answer.shown[0].message,
            "A new version of Ardentix Glidepath(2.2.6) is available. Click Yes to open download "
            "page.");
  EXPECT_EQ(server.requested_paths(), std::vector<std::string>{"/glidepath/version-update.xml"});
}

}  // namespace
