#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <string>

#include "app/my_event.h"
#include "domain/domain_option.h"
#include "loopback_http_server.h"
#include "support/test_support.h"

namespace {

using glidepath_test::LoopbackHttpServer;

const char kNewer[] = "<v><p name=\"Ardentix Glidepath\" version=\"2.2.6\"/></v>";
const char kSame[] = "<v><p name=\"Ardentix Glidepath\" version=\"2.2.5\"/></v>";

// A top window that records the update check's answers.
class UpdateCheckTest : public testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "top");
    wxTheApp->SetTopWindow(frame_);
    frame_->Bind(wxEVT_CHECK_FOR_UPDATE, [this](wxCommandEvent& event) {
      answers_.push_back(event.GetString().utf8_string());
      if (loop_ != nullptr) loop_->Exit();
    });
  }
  void TearDown() override {
    wxTheApp->SetTopWindow(nullptr);
    frame_->Destroy();
  }

  // A URL file whose update entry is `update`.
  static wxString UrlFile(const std::string& update) {
    const wxString path = glidepath_test::MakeTempFolder() + "/option.cfg";
    glidepath_test::WriteFile(path, "<o><u><a>h</a><b>m</b><c>s</c><d>n</d><e>" + update +
                                        "</e><f>http://127.0.0.1/download</f></u></o>");
    return path;
  }

  // Runs the window's event loop until the next answer arrives.
  std::string NextAnswer() {
    const size_t before = answers_.size();
    wxEventLoop loop;
    loop_ = &loop;
    wxTimer give_up;
    give_up.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
    give_up.StartOnce(20000);
    loop.Run();
    loop_ = nullptr;
    return answers_.size() > before ? answers_.back() : "<no answer>";
  }

  // Lets every queued event run without waiting for new ones.
  static void Drain() {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessPendingEvents();
  }

  wxFrame* frame_ = nullptr;
  std::vector<std::string> answers_;
  wxEventLoop* loop_ = nullptr;
};

TEST_F(UpdateCheckTest, TheTopWindowGetsTheRemoteVersionOrEmpty) {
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
    DomainOption(UrlFile(c.update_entry)).StartCheckVersionNoForUpdate();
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
  option.StartCheckVersionNoForUpdate();
  ASSERT_TRUE(server.WaitForRequests(1));

  // The request is open, yet the window thread is free and has no answer.
  Drain();
  EXPECT_TRUE(answers_.empty());
  // A second click while the first check runs starts nothing new.
  option.StartCheckVersionNoForUpdate();

  server.ReleaseHeld({200, kNewer});
  EXPECT_EQ(NextAnswer(), "2.2.6");
  Drain();
  EXPECT_EQ(answers_.size(), 1u);
  EXPECT_EQ(server.requested_paths().size(), 1u);
}

}  // namespace
