// SPDX-License-Identifier: GPL-3.0-or-later
// The thumbnail loaders' threads against a folder device and a stand-in for
// the view that answers them as the window does: every picture tried once,
// the worker ending after the last one, on an empty view and on a new
// generation, an abandoned download, and only thumbnails left on disk.
#include "core/pictures/picture_loader_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/category.h"
#include "core/events.h"
#include "lib/device_fixture.h"
#include "picture_fixtures.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using device_test::FolderDevice;
using device_test::TempFolder;
using pictures::ItemLook;
using pictures::PictureItems;

constexpr auto kDeadline = 20s;
constexpr const char* kFolder = "DCIM/100APPLE/";

// A Camera Roll or Photos catalogue of these device paths.
struct Catalogue {
  explicit Catalogue(const std::vector<std::string>& paths, uint64_t size = 1000) {
    plist_t items = plist_new_array();
    for (const std::string& path : paths) {
      plist_t item = plist_new_dict();
      plist_dict_set_item(item, "path", plist_new_string(path.c_str()));
      plist_dict_set_item(item, "size", plist_new_uint(size));
      plist_dict_set_item(item, "time", plist_new_string("2024-05-01 10:00"));
      plist_array_append_item(items, item);
    }
    root = plist_new_dict();
    plist_dict_set_item(root, "number", plist_new_uint(paths.size()));
    plist_dict_set_item(root, "item", items);
  }
  ~Catalogue() { plist_free(root); }
  plist_t root;
};

// The view's side, as the navigation pane plays it: requests answered from
// the items, results taken, both only for the current generation.
class FakeView : public wxEvtHandler {
 public:
  explicit FakeView(std::shared_ptr<Handshake> handshake)
      : handshake_(handshake), attachment_(std::move(handshake), this) {
    Bind(wxEVT_THREAD, [this](wxThreadEvent& event) {
      ++handled_;
      Handle(event);
    });
  }

  void QueueEvent(wxEvent* event) override {
    ++queued_;
    wxEvtHandler::QueueEvent(event);
  }

  PictureItems items;
  long first_visible = -1;
  int32_t generation = 0;
  wxMutex generation_lock;
  int requests = 0;
  int results = 0;
  int discarded = 0;
  /// When set, requests are left waiting.
  bool hold_requests = false;
  std::vector<long> order;

  PictureGeneration Generation() { return PictureGeneration{&generation, &generation_lock}; }
  void NewGeneration() {
    {
      wxMutexLocker lock(generation_lock);
      ++generation;
    }
    handshake_->NewGeneration();
  }

  /// Handles the events queued so far.
  void PumpPending() {
    while (queued_ > handled_) ProcessPendingEvents();
  }

  /// Handles events until `condition` holds; false at the deadline.
  bool PumpUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      if (queued_ > handled_) ProcessPendingEvents();
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

 private:
  bool Current(const LoadPictureInfo& info) {
    wxMutexLocker lock(generation_lock);
    return info.generation == generation;
  }

  void Handle(wxThreadEvent& event) {
    const bool request = event.GetId() == kThreadEventGetLoadPhotoPictureInfo;
    if (request && hold_requests) {
      held_.reset(event.Clone());
      return;
    }
    HandshakeReply reply(event);
    LoadPictureInfo* info = reply.record<LoadPictureInfo>();
    if (!reply || info == nullptr || !Current(*info)) {
      ++discarded;
      return;
    }
    if (request) {
      ++requests;
      items.AnswerRequest(*info, first_visible);
      if (!info->all_shown && !info->no_item) order.push_back(info->index);
    } else {
      ++results;
      EXPECT_TRUE(items.TakeResult(*info)) << info->path;
    }
  }

  std::shared_ptr<Handshake> handshake_;
  std::atomic<int> queued_{0};
  int handled_ = 0;
  std::unique_ptr<wxEvent> held_;
  HandshakeAttachment attachment_;
};

class PictureLoaderThreadTest : public testing::Test {
 protected:
  PictureLoaderThreadTest()
      : handshake_(std::make_shared<Handshake>()), view_(handshake_), device_(media_.path()) {
    const std::string photo = picture_test::Jpeg(picture_test::Banded(640, 480), 90);
    Put("IMG_0001.JPG", photo);
    Put("IMG_0002.HEIC",
        picture_test::ReadBytes(std::string(GLIDEPATH_PICTURE_FIXTURES) + "/plain.heic"));
    Put("IMG_0003.MOV", "a video that must never be read");
    Put("IMG_0004.JPG", "damaged: not a JPEG at all");
    Put("IMG_0005.AAE", "<plist/>");
    Put("IMG_0006.png", picture_test::Png(picture_test::Banded(320, 240)));
  }

  void Put(const std::string& name, const std::string& bytes) {
    media_.Write(kFolder + name, bytes);
    paths_.push_back(kFolder + name);
  }

  void Fill(const std::vector<std::string>& paths) {
    Catalogue catalogue(paths);
    view_.items.Fill(kCategoryPhotos, catalogue.root);
  }

  // Downloads through the library's copy, as on a device without ranged reads.
  pictures::DeviceFileAccess Download() {
    pictures::DeviceFileAccess access;
    PodDevice* device = device_.get();
    access.download = [this, device](const std::string& path, const std::string& local) {
      ++copies_;
      return device->ExportFile(device, path.c_str(), local.c_str(),
                                &pictures::StopAwareProgress) == 0;
    };
    return access;
  }

  // Starts a photo loader in `workers`; the future is ready once its body
  // has returned.
  std::future<void> Start(pictures::DeviceFileAccess access, WorkerGroup& workers,
                          PodDevice* device = nullptr) {
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> future = ended->get_future();
    DoLoadPicture::Setup setup;
    setup.token = handshake_->Token();
    setup.generation = view_.Generation();
    setup.device_lock = &device_lock_;
    setup.device = device;
    setup.pause = pause_;
    setup.loader = std::make_unique<pictures::ThumbnailLoader>(
        std::move(access),
        std::make_shared<pictures::ThumbnailCache>(
            pictures::ThumbnailCache::FolderOf(working_.path())),
        working_ / "photo");
    auto loader = std::make_shared<DoLoadPhotoPicture>(std::move(setup));
    EXPECT_TRUE(workers.Start([loader, ended](const StopToken& stop) {
      loader->Entry(stop);
      ended->set_value();
    }));
    return future;
  }
  std::future<void> Start(pictures::DeviceFileAccess access) {
    return Start(std::move(access), workers_);
  }
  // `count` loaders of one view, as the pane starts one a core.
  std::vector<std::future<void>> StartSeveral(const pictures::DeviceFileAccess& access, int count) {
    std::vector<std::future<void>> loaders;
    for (int i = 0; i < count; ++i) loaders.push_back(Start(access));
    return loaders;
  }
  bool AllEnded(std::vector<std::future<void>>& loaders) {
    return view_.PumpUntil([&] {
      for (auto& loader : loaders) {
        if (loader.wait_for(0s) != std::future_status::ready) return false;
      }
      return true;
    });
  }

  // Ranged reads of the folder device that note each reading thread and
  // fail the test for any read once `gone` is set (the device freed).
  struct ReadWatch {
    std::mutex mutex;
    std::set<std::thread::id> threads;
    int reads = 0;
    bool gone = false;
    int reads_after_gone = 0;
  };
  pictures::DeviceFileAccess WatchedReads(ReadWatch& watch) {
    pictures::DeviceFileAccess access = pictures::LibraryAccess(device_.get());
    access.read = [&watch, read = access.read](const std::string& path, uint64_t offset,
                                               uint32_t length, uint8_t* buffer, uint32_t* got) {
      {
        std::lock_guard<std::mutex> lock(watch.mutex);
        ++watch.reads;
        watch.threads.insert(std::this_thread::get_id());
        if (watch.gone) ++watch.reads_after_gone;
      }
      return read(path, offset, length, buffer, got);
    };
    return access;
  }

  // `count` copies of one photo large enough that decoding takes a while.
  std::vector<std::string> ManyPhotos(int count) {
    const std::string photo = picture_test::Jpeg(picture_test::Banded(1600, 1200, 8), 90);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
      const std::string path = std::string(kFolder) + "MANY_" + std::to_string(i) + ".JPG";
      media_.Write(path, photo);
      paths.push_back(path);
    }
    return paths;
  }

  bool Ended(std::future<void>& worker) {
    return view_.PumpUntil([&] { return worker.wait_for(0s) == std::future_status::ready; });
  }

  TempFolder media_;
  TempFolder working_;
  std::shared_ptr<Handshake> handshake_;
  FakeView view_;
  FolderDevice device_;
  wxMutex device_lock_;
  std::vector<std::string> paths_;
  std::atomic<int> copies_{0};
  std::shared_ptr<pictures::PictureLoaderPause> pause_;
  // Last: the loaders have ended before anything they use goes.
  WorkerGroup workers_{"test loaders"};
};

TEST_F(PictureLoaderThreadTest, EveryPictureIsTriedOnceAndTheWorkerEndsAfterTheLast) {
  Fill(paths_);
  // Placeholders for every item before any load.
  ASSERT_EQ(view_.items.size(), paths_.size());
  for (size_t i = 0; i < paths_.size(); ++i) {
    EXPECT_EQ(view_.items.look(i), ItemLook::kPlaceholder);
    EXPECT_FALSE(view_.items.Data(i).shown);
  }
  std::future<void> worker = Start(Download());
  ASSERT_TRUE(Ended(worker));

  EXPECT_EQ(view_.results, 6);
  EXPECT_EQ(view_.requests, 7) << "one request after the last picture";
  EXPECT_EQ(view_.order, (std::vector<long>{0, 1, 2, 3, 4, 5}));
  const ItemLook looks[] = {ItemLook::kThumbnail,   ItemLook::kThumbnail,   ItemLook::kVideo,
                            ItemLook::kPlaceholder, ItemLook::kPlaceholder, ItemLook::kThumbnail};
  for (size_t i = 0; i < paths_.size(); ++i) {
    EXPECT_EQ(view_.items.look(i), looks[i]) << paths_[i];
    EXPECT_TRUE(view_.items.Data(i).shown) << paths_[i];
  }
  // The video and the unsupported file were never copied; the damaged one
  // was, once.
  EXPECT_EQ(copies_, 4);
  // Nothing but the thumbnails stays behind.
  EXPECT_TRUE(working_.List("photo").empty());
  EXPECT_EQ(working_.List("thumbnails").size(), 3u);
}

// Three loaders of one view share its pictures: each is tried once, in the
// view's order, and every loader ends after the last.
TEST_F(PictureLoaderThreadTest, SeveralLoadersTryEveryPictureOnce) {
  Fill(paths_);
  std::vector<std::future<void>> loaders = StartSeveral(Download(), 3);
  ASSERT_TRUE(AllEnded(loaders));
  EXPECT_EQ(view_.results, 6);  // a second result of a picture fails in the view
  EXPECT_EQ(view_.order, (std::vector<long>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(view_.requests, 6 + 3) << "each loader ends on a request";
  EXPECT_TRUE(view_.items.IsAllPictureShow());
  EXPECT_EQ(copies_, 4);
  EXPECT_TRUE(working_.List("photo").empty());
}

// A new generation (another device) while the loaders decode: every one of
// them ends, and none reads the device after the detection took its lock
// to free it, nor hands a result to the new generation.
TEST_F(PictureLoaderThreadTest, ANewGenerationEndsEveryLoaderWhileTheyDecode) {
  const int kLoaders = 3;
  Fill(ManyPhotos(60));
  ReadWatch watch;
  std::vector<std::future<void>> loaders = StartSeveral(WatchedReads(watch), kLoaders);
  ASSERT_TRUE(view_.PumpUntil([&] {
    std::lock_guard<std::mutex> lock(watch.mutex);
    return static_cast<int>(watch.threads.size()) == kLoaders;
  })) << "every loader reads";
  view_.NewGeneration();
  {
    // As a detection frees the devices: under the device lock.
    wxMutexLocker lock(device_lock_);
    std::lock_guard<std::mutex> watch_lock(watch.mutex);
    watch.gone = true;
  }
  const int results = view_.results;
  ASSERT_TRUE(AllEnded(loaders));
  EXPECT_EQ(view_.results, results) << "no result taken after the generation moved on";
  EXPECT_LT(results, 60);
  std::lock_guard<std::mutex> lock(watch.mutex);
  EXPECT_EQ(watch.reads_after_gone, 0);
}

// Paused loaders ask for nothing and read nothing; what they loaded stays,
// and they go on from there once the pause ends.
TEST_F(PictureLoaderThreadTest, PausedLoadersWaitAndGoOnWhereTheyWere) {
  const int kLoaders = 2;
  Fill(ManyPhotos(30));
  pause_ = std::make_shared<pictures::PictureLoaderPause>();
  pause_->Set(pictures::PictureLoaderPause::kNoPictureView, true);
  ReadWatch watch;
  std::vector<std::future<void>> loaders = StartSeveral(WatchedReads(watch), kLoaders);
  ASSERT_TRUE(view_.PumpUntil([&] { return pause_->waiting() == kLoaders; }));
  EXPECT_EQ(view_.requests, 0);

  // Going, then held again (as by an export) between two reads.
  pause_->Set(pictures::PictureLoaderPause::kNoPictureView, false);
  ASSERT_TRUE(view_.PumpUntil([&] { return view_.results >= 3; }));
  pause_->Set(pictures::PictureLoaderPause::kExportRunning, true);
  ASSERT_TRUE(view_.PumpUntil([&] { return pause_->waiting() == kLoaders; }));
  view_.PumpPending();
  const int results = view_.results;
  int reads = 0;
  {
    std::lock_guard<std::mutex> lock(watch.mutex);
    reads = watch.reads;
  }
  std::vector<long> loaded;
  for (size_t i = 0; i < view_.items.size(); ++i) {
    if (view_.items.look(i) == ItemLook::kThumbnail) loaded.push_back(static_cast<long>(i));
  }
  EXPECT_EQ(static_cast<int>(loaded.size()), results);
  // Everything queued was handled: the paused loaders send nothing more.
  view_.PumpPending();
  EXPECT_EQ(view_.results, results);
  {
    std::lock_guard<std::mutex> lock(watch.mutex);
    EXPECT_EQ(watch.reads, reads);
  }

  pause_->Set(pictures::PictureLoaderPause::kExportRunning, false);
  ASSERT_TRUE(AllEnded(loaders));
  EXPECT_EQ(view_.results, 30);
  for (long i : loaded) EXPECT_EQ(view_.items.look(static_cast<size_t>(i)), ItemLook::kThumbnail);
  EXPECT_TRUE(view_.items.IsAllPictureShow());
}

// A paused loader still ends on a new generation.
TEST_F(PictureLoaderThreadTest, ANewGenerationEndsPausedLoaders) {
  Fill(paths_);
  pause_ = std::make_shared<pictures::PictureLoaderPause>();
  pause_->Set(pictures::PictureLoaderPause::kExportRunning, true);
  std::vector<std::future<void>> loaders = StartSeveral(Download(), 2);
  ASSERT_TRUE(view_.PumpUntil([&] { return pause_->waiting() == 2; }));
  view_.NewGeneration();
  ASSERT_TRUE(AllEnded(loaders));
  EXPECT_EQ(view_.requests, 0);
  EXPECT_EQ(copies_, 0);
}

TEST_F(PictureLoaderThreadTest, AnEmptyViewEndsTheWorkerOnItsFirstRequest) {
  Fill({});
  std::future<void> worker = Start(Download());
  ASSERT_TRUE(Ended(worker));
  EXPECT_EQ(view_.requests, 1);
  EXPECT_EQ(view_.results, 0);
  EXPECT_EQ(copies_, 0);
}

TEST_F(PictureLoaderThreadTest, ANewGenerationEndsAWaitingWorker) {
  Fill(paths_);
  view_.hold_requests = true;
  std::future<void> worker = Start(Download());
  ASSERT_TRUE(view_.PumpUntil([&] { return handshake_->waiting() == 1; }));
  view_.NewGeneration();
  ASSERT_TRUE(Ended(worker));
  EXPECT_EQ(view_.results, 0);
  EXPECT_EQ(copies_, 0);
}

TEST_F(PictureLoaderThreadTest, ANewGenerationAbandonsADownloadAndItsResult) {
  Put("IMG_0100.JPG", "never finished");
  Fill({paths_.back()});
  std::atomic<bool> copying{false};
  pictures::DeviceFileAccess access;
  // A copy that goes on until its progress callback says to stop, as a
  // large video's would.
  access.download = [&copying](const std::string&, const std::string& local) {
    std::FILE* file = std::fopen(local.c_str(), "wb");
    copying = true;
    while (pictures::StopAwareProgress(100, 1, 0, nullptr) == 0) {
      std::fputs("partial", file);
      std::this_thread::sleep_for(1ms);
    }
    std::fclose(file);
    return false;
  };
  std::future<void> worker = Start(std::move(access));
  ASSERT_TRUE(view_.PumpUntil([&] { return copying.load(); }));
  view_.NewGeneration();
  ASSERT_TRUE(Ended(worker));
  EXPECT_EQ(view_.results, 0);
  EXPECT_FALSE(view_.items.Data(0).shown) << "an abandoned picture is not marked tried";
  EXPECT_TRUE(working_.List("photo").empty());
}

TEST_F(PictureLoaderThreadTest, AResultOfAnOlderGenerationIsDiscarded) {
  Fill(paths_);
  // The first result arrives after the generation moved on.
  std::future<void> worker = Start(Download());
  ASSERT_TRUE(view_.PumpUntil([&] { return view_.requests == 1; }));
  // Awake from the request and waiting again: its result is queued.
  const auto end = std::chrono::steady_clock::now() + kDeadline;
  while (handshake_->wakeups() < 1 || handshake_->waiting() != 1) {
    ASSERT_LT(std::chrono::steady_clock::now(), end);
    std::this_thread::sleep_for(1ms);
  }
  {
    wxMutexLocker lock(view_.generation_lock);
    ++view_.generation;  // the counter alone, as a detection moves it
  }
  ASSERT_TRUE(Ended(worker));
  EXPECT_EQ(view_.results, 0);
  EXPECT_GE(view_.discarded, 1);
  EXPECT_FALSE(view_.items.Data(0).shown);
}

// The pane's end while a picture is read from a device that stopped
// answering: the read is broken off, the loader ends before its owner has
// gone, and nothing of the picture reaches the view or stays on disk.
TEST_F(PictureLoaderThreadTest, ItsOwnersEndBreaksOffAReadThatGetsNoAnswer) {
  Fill({paths_[0]});
  struct Hung {
    std::mutex mutex;
    std::condition_variable changed;
    bool reading = false;
    bool interrupted = false;
  } hung;
  PodDevice device{};
  device.impl = &hung;
  device.Interrupt = [](PodDevice* self) {
    auto* state = static_cast<Hung*>(self->impl);
    std::lock_guard<std::mutex> lock(state->mutex);
    state->interrupted = true;
    state->changed.notify_all();
  };
  pictures::DeviceFileAccess access;
  // Deaf to the stop: only the device's interrupt ends the wait.
  access.download = [&hung](const std::string&, const std::string& local) {
    std::FILE* file = std::fopen(local.c_str(), "wb");
    std::fputs("partial", file);
    std::fclose(file);
    std::unique_lock<std::mutex> lock(hung.mutex);
    hung.reading = true;
    hung.changed.wait(lock, [&hung] { return hung.interrupted; });
    return false;
  };
  auto owner = std::make_unique<WorkerGroup>("test loader");
  std::future<void> worker = Start(std::move(access), *owner, &device);
  ASSERT_TRUE(view_.PumpUntil([&hung] {
    std::lock_guard<std::mutex> lock(hung.mutex);
    return hung.reading;
  }));
  owner.reset();

  EXPECT_EQ(worker.wait_for(0s), std::future_status::ready);
  EXPECT_TRUE(hung.interrupted);
  glidepath_test::PumpEvents();
  EXPECT_EQ(view_.results, 0);
  EXPECT_FALSE(view_.items.Data(0).shown);
  EXPECT_TRUE(working_.List("photo").empty());
}

// The window's choice of the next picture: the first untried one at or
// after the first visible item, else the first untried one of all.
TEST(PictureItemsTest, TheNextPictureFollowsTheVisibleArea) {
  std::vector<std::string> paths;
  for (int i = 0; i < 10; ++i) paths.push_back("DCIM/IMG_" + std::to_string(i) + ".JPG");
  Catalogue catalogue(paths);
  PictureItems items;
  items.Fill(kCategoryCameraRoll, catalogue.root);
  struct Step {
    long first_visible;
    long chosen;
  };
  const Step steps[] = {{-1, 0}, {6, 6}, {6, 7}, {8, 8}, {8, 9}, {8, 1}, {-1, 2}, {20, 3}};
  for (const Step& step : steps) {
    LoadPictureInfo info;
    items.AnswerRequest(info, step.first_visible);
    ASSERT_FALSE(info.all_shown);
    EXPECT_EQ(info.index, step.chosen) << "visible from " << step.first_visible;
    EXPECT_EQ(info.path, paths[step.chosen]);
    info.loaded = false;
    EXPECT_TRUE(items.TakeResult(info));
    EXPECT_FALSE(items.TakeResult(info)) << "tried twice";
  }
  EXPECT_EQ(items.GetFirstInvisibleItem(0), 4);
  EXPECT_EQ(items.GetFirstInvisibleItem(-1), -1);
  EXPECT_EQ(items.GetFirstInvisibleItem(10), -1);
  for (long i = 4; i < 6; ++i) {
    LoadPictureInfo info;
    info.index = i;
    info.path = paths[i];
    EXPECT_TRUE(items.TakeResult(info));
  }
  LoadPictureInfo last;
  items.AnswerRequest(last, 0);
  EXPECT_TRUE(last.all_shown);
  EXPECT_TRUE(items.IsAllPictureShow());

  // A result naming an item of another fill is not taken.
  Catalogue other({"DCIM/OTHER.JPG"});
  items.Fill(kCategoryCameraRoll, other.root);
  LoadPictureInfo stale;
  stale.index = 0;
  stale.path = paths[0];
  EXPECT_FALSE(items.TakeResult(stale));
  EXPECT_FALSE(items.Data(0).shown);
}

TEST(PictureItemsTest, SelectionKeepsItsCountAndSize) {
  Catalogue catalogue({"a/1.JPG", "a/2.JPG", "a/3.JPG", "a/4.JPG"}, 1000);
  PictureItems items;
  items.Fill(kCategoryPhotos, catalogue.root);
  EXPECT_EQ(items.FileName(2), "3.JPG");
  EXPECT_EQ(items.Data(2).name, "3");
  EXPECT_TRUE(items.Select(0, true));
  EXPECT_TRUE(items.Select(2, true));
  EXPECT_FALSE(items.Select(2, true));
  EXPECT_TRUE(items.InvertSelection());
  EXPECT_EQ(items.Selected(), (std::vector<size_t>{1, 3}));
  EXPECT_EQ(items.selected_size(), 2000u);
  EXPECT_TRUE(items.SelectRange(2, 0, false));
  EXPECT_EQ(items.Selected(), (std::vector<size_t>{0, 1, 2}));
  EXPECT_TRUE(items.SelectRange(3, 3, true));
  EXPECT_EQ(items.selected_count(), 4u);
  EXPECT_TRUE(items.SelectAll(false));
  EXPECT_EQ(items.selected_count(), 0u);
  EXPECT_EQ(items.selected_size(), 0u);
}

}  // namespace
