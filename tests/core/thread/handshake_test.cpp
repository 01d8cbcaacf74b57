// SPDX-License-Identifier: GPL-3.0-or-later
// The handshake between a worker and the window thread: an answer reaches
// the worker that asked, and every wait ends: on a stop, a new generation, or
// a window that is missing or goes away. The test's own thread plays the
// window thread.
#include "core/thread/handshake.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto kDeadline = 20s;

// A condition looked at again every millisecond, until a deadline.
bool Eventually(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + kDeadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Stands in for a window: it handles questions when the test says so, and
// tells when one has been queued to it.
class FakeWindow : public wxEvtHandler {
 public:
  explicit FakeWindow(std::shared_ptr<Handshake> handshake)
      : attachment_(std::move(handshake), this) {
    Bind(wxEVT_THREAD, [this](wxThreadEvent& event) {
      ++handled_;
      on_question(event);
    });
  }

  std::function<void(wxThreadEvent&)> on_question = [](wxThreadEvent&) {};

  void QueueEvent(wxEvent* event) override {
    wxEvtHandler::QueueEvent(event);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++queued_;
    }
    queued_changed_.notify_all();
  }

  /// Waits until `total` questions have come in all, then handles them.
  /// False when they do not come in time.
  bool HandleQuestions(int total) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!queued_changed_.wait_for(lock, kDeadline, [&] { return queued_ >= total; })) {
        return false;
      }
    }
    return Eventually([&] {
      ProcessPendingEvents();
      return handled_ >= total;
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable queued_changed_;
  int queued_ = 0;
  int handled_ = 0;                 // window thread only
  HandshakeAttachment attachment_;  // last: it goes first
};

// A worker thread. One still waiting when the test ends is a failure; its
// handshake is closed then, so that the test ends instead of hanging.
class Worker {
 public:
  Worker(std::shared_ptr<Handshake> handshake, std::function<HandshakeResult()> work)
      : handshake_(std::move(handshake)),
        result_(promise_.get_future().share()),
        thread_([this, work] { promise_.set_value(work()); }) {}

  ~Worker() {
    if (!Finished()) {
      ADD_FAILURE() << "a worker still waits at the end of the test";
      if (handshake_) handshake_->Close();
    }
    thread_.join();
  }

  bool Finished() const { return result_.wait_for(0s) == std::future_status::ready; }

  /// What the worker's work returned; a failure when it does not end in time.
  HandshakeResult Result() const {
    if (result_.wait_for(kDeadline) != std::future_status::ready) {
      ADD_FAILURE() << "the worker did not end in time";
      return HandshakeResult::kStopped;
    }
    return result_.get();
  }

 private:
  std::shared_ptr<Handshake> handshake_;
  std::promise<HandshakeResult> promise_;
  std::shared_future<HandshakeResult> result_;
  std::thread thread_;
};

// The export's question about a file that is there already.
struct FileExist {
  wxString path;
  int action = 0;
};

TEST(HandshakeTest, AnExportsQuestionsAreAnsweredInTurn) {
  auto handshake = std::make_shared<Handshake>();
  FakeWindow window(handshake);
  std::vector<std::string> seen;
  window.on_question = [&](wxThreadEvent& event) {
    HandshakeReply reply(event);
    EXPECT_TRUE(reply);
    std::string line = std::to_string(event.GetId()) + " " + event.GetString().ToStdString() + " " +
                       std::to_string(event.GetInt());
    if (FileExist* question = reply.record<FileExist>()) {
      line += " " + question->path.ToStdString();
      question->action = 2;
    }
    EXPECT_EQ(reply.record<int>(), nullptr) << "a record of another type";
    seen.push_back(line);
  };
  auto question = std::make_shared<FileExist>();
  question->path = "/music/Song.mp3";
  const HandshakeToken token = handshake->Token();
  const std::function<HandshakeResult()> questions[] = {
      [&] { return token.Ask(105, "Exporting 1 of 1 file: Song"); },
      [&] { return token.Ask(106, question); },
      [&] { return token.Ask(107, wxString(), 5000); },
      [&] { return token.Ask(108, "/music"); },
  };
  Worker worker(handshake, [&] {
    for (const auto& ask : questions) {
      const HandshakeResult result = ask();
      if (result != HandshakeResult::kAnswered) return result;
    }
    return HandshakeResult::kAnswered;
  });
  for (int total = 1; total <= 4; ++total) ASSERT_TRUE(window.HandleQuestions(total));
  ASSERT_EQ(worker.Result(), HandshakeResult::kAnswered);
  EXPECT_EQ(question->action, 2);
  EXPECT_EQ(seen,
            (std::vector<std::string>{"105 Exporting 1 of 1 file: Song 0", "106  0 /music/Song.mp3",
                                      "107  5000", "108 /music 0"}));
}

// A picture loader's cycle: the window picks the picture, the worker loads
// it, the window takes the thumbnail.
struct PictureRequest {
  uint32_t generation = 0;
  long index = -1;
  wxString path;
  std::unique_ptr<std::string> thumbnail;
};

TEST(HandshakeTest, APictureLoadersCycleHandsTheThumbnailOver) {
  auto handshake = std::make_shared<Handshake>();
  handshake->NewGeneration();
  FakeWindow window(handshake);
  std::string shown;
  window.on_question = [&](wxThreadEvent& event) {
    HandshakeReply reply(event);
    PictureRequest* request = reply.record<PictureRequest>();
    ASSERT_NE(request, nullptr);
    if (event.GetId() == 207) {
      EXPECT_EQ(request->generation, 1u);
      request->index = 3;
      request->path = "/DCIM/100APPLE/IMG_0004.JPG";
    } else if (request->thumbnail) {
      shown = *request->thumbnail;
    }
  };
  const HandshakeToken token = handshake->Token();
  Worker worker(handshake, [&] {
    auto request = std::make_shared<PictureRequest>();
    request->generation = token.generation();
    HandshakeResult result = token.Ask(207, request);
    if (result != HandshakeResult::kAnswered) return result;
    request->thumbnail = std::make_unique<std::string>(
        "thumbnail " + std::to_string(request->index) + " " + request->path.ToStdString());
    return token.Ask(208, request);
  });
  ASSERT_TRUE(window.HandleQuestions(1));
  ASSERT_TRUE(window.HandleQuestions(2));
  EXPECT_EQ(worker.Result(), HandshakeResult::kAnswered);
  EXPECT_EQ(shown, "thumbnail 3 /DCIM/100APPLE/IMG_0004.JPG");
}

// Every question of a handshake waits on one condition: to a waiting worker,
// the answer to another question is a wake-up that is not for it, just as a
// spurious one is. It must wait on.
TEST(HandshakeTest, AWakeUpThatIsNotAnAnswerDoesNotEndTheWait) {
  auto handshake = std::make_shared<Handshake>();
  FakeWindow window(handshake);
  std::unique_ptr<wxEvent> held;
  window.on_question = [&](wxThreadEvent& event) {
    if (event.GetId() == 1) {
      held.reset(event.Clone());  // answered later
      return;
    }
    HandshakeReply reply(event);
    *reply.record<int>() = 2;
  };
  const HandshakeToken token = handshake->Token();
  auto first = std::make_shared<int>(0), second = std::make_shared<int>(0);
  Worker waiting(handshake, [&] { return token.Ask(1, first); });
  ASSERT_TRUE(window.HandleQuestions(1));
  Worker answered(handshake, [&] { return token.Ask(2, second); });
  ASSERT_TRUE(window.HandleQuestions(2));
  EXPECT_EQ(answered.Result(), HandshakeResult::kAnswered);
  EXPECT_EQ(*second, 2);

  // Both woke; the first looked at its own question and waits again.
  ASSERT_TRUE(Eventually([&] { return handshake->wakeups() >= 2; }));
  EXPECT_EQ(handshake->waiting(), 1);
  EXPECT_FALSE(waiting.Finished());
  EXPECT_EQ(*first, 0);

  ASSERT_TRUE(held);
  {
    HandshakeReply reply(static_cast<wxThreadEvent&>(*held));
    ASSERT_TRUE(reply);
    *reply.record<int>() = 1;
  }
  EXPECT_EQ(waiting.Result(), HandshakeResult::kAnswered);
  EXPECT_EQ(*first, 1);
}

TEST(HandshakeTest, WithoutAWindowAQuestionReturnsAtOnce) {
  const struct {
    const char* name;
    std::function<std::shared_ptr<Handshake>()> make;
  } cases[] = {
      {"no handshake", [] { return std::shared_ptr<Handshake>(); }},
      {"no window attached", [] { return std::make_shared<Handshake>(); }},
      {"window gone before the question",
       [] {
         auto handshake = std::make_shared<Handshake>();
         delete new FakeWindow(handshake);
         return handshake;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<Handshake> handshake = c.make();
    const HandshakeToken token = handshake ? handshake->Token() : HandshakeToken();
    Worker worker(handshake, [&] { return token.Ask(105, "Exporting"); });
    EXPECT_EQ(worker.Result(), HandshakeResult::kNoWindow);
    EXPECT_FALSE(token.StopRequested());
  }
}

TEST(HandshakeTest, AWindowThatGoesEndsTheWait) {
  using Windows = std::unique_ptr<FakeWindow>[2];
  const struct {
    const char* name;
    std::function<void(Windows&, const std::shared_ptr<Handshake>&)> go;
  } cases[] = {
      {"destroyed",
       [](Windows& windows, const std::shared_ptr<Handshake>&) { windows[0].reset(); }},
      {"replaced by another",
       [](Windows& windows, const std::shared_ptr<Handshake>& handshake) {
         windows[1] = std::make_unique<FakeWindow>(handshake);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto handshake = std::make_shared<Handshake>();
    Windows windows = {std::make_unique<FakeWindow>(handshake)};
    auto question = std::make_shared<FileExist>();
    std::weak_ptr<FileExist> kept = question;
    const HandshakeToken token = handshake->Token();
    Worker worker(handshake, [&] {
      std::shared_ptr<FileExist> mine = std::move(question);
      return token.Ask(106, mine);
    });
    ASSERT_TRUE(Eventually([&] { return handshake->waiting() == 1; }));
    c.go(windows, handshake);
    EXPECT_EQ(worker.Result(), HandshakeResult::kNoWindow);
    for (auto& window : windows) window.reset();
    EXPECT_TRUE(kept.expired()) << "the question outlived both sides";
  }
}

TEST(HandshakeTest, AStopEndsTheWaitOfTheWorkersItConcerns) {
  const struct {
    const char* name;
    std::function<void(Handshake&)> stop;
    HandshakeResult next_worker;
  } cases[] = {
      {"the program closes", [](Handshake& h) { h.Close(); }, HandshakeResult::kStopped},
      {"a new generation", [](Handshake& h) { h.NewGeneration(); }, HandshakeResult::kAnswered},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto handshake = std::make_shared<Handshake>();
    FakeWindow window(handshake);
    bool still_waited = true;
    window.on_question = [&](wxThreadEvent& event) {
      HandshakeReply reply(event);
      still_waited = static_cast<bool>(reply);
    };
    const HandshakeToken token = handshake->Token();
    Worker worker(handshake, [&] { return token.Ask(205, "next picture?"); });
    ASSERT_TRUE(Eventually([&] { return handshake->waiting() == 1; }));
    EXPECT_FALSE(token.StopRequested());
    c.stop(*handshake);
    EXPECT_EQ(worker.Result(), HandshakeResult::kStopped);
    EXPECT_TRUE(token.StopRequested());
    // The question is still queued; the window finds nobody waiting for it.
    ASSERT_TRUE(window.HandleQuestions(1));
    EXPECT_FALSE(still_waited);
    EXPECT_EQ(token.Ask(205), HandshakeResult::kStopped) << "asked again after the stop";

    const HandshakeToken next = handshake->Token();
    Worker next_worker(handshake, [&] { return next.Ask(205, "next picture?"); });
    if (c.next_worker == HandshakeResult::kAnswered) {
      ASSERT_TRUE(window.HandleQuestions(2));
    }
    EXPECT_EQ(next_worker.Result(), c.next_worker);
  }
}

}  // namespace
