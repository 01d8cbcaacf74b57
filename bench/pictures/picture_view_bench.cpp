// SPDX-License-Identifier: GPL-3.0-or-later
// A device with 20,000 pictures in Camera Roll and 20,000 in Photos, through
// the program's own main window (run under Xvfb): how long choosing the
// device holds the window thread (goal: 0.2 s, placeholders included), how
// fast the two loaders make every thumbnail, and the resident memory once
// every thumbnail is loaded and the whole grid has been scrolled through
// (goal: under 600 MB).
#include <malloc.h>
#include <time.h>
#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/transfer_app.h"
#include "app/transfer_frame.h"
#include "bench_library.h"
#include "catalog.h"
#include "core/app_data.h"
#include "core/browse/media_rows.h"
#include "core/category.h"
#include "core/device/do_detect_device.h"
#include "core/domain/domain_face.h"
#include "core/util/zl_app_path.h"
#include "picture_fixtures.h"
#include "support/gui_test_support.h"
#include "window/image_util.h"
#include "window/left_pane.h"
#include "window/picture_grid_view.h"
#include "window/selection_combo_box_data.h"

namespace {

using Clock = std::chrono::steady_clock;
int kPerCategory = 20000;  // or as the first argument says

// Keeps fractions of a millisecond: 1,500,000 ns comes out as 1.5, where a cast to whole
// milliseconds would give 1.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double Mb(size_t bytes) { return bytes / 1048576.0; }

// Resident memory by kind, from /proc: anonymous, file-backed, shared.
std::string ResidentKinds() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return {};
  std::string kinds;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    // Matches only at the start of a line, so RssAnon, RssFile and RssShmem are taken and the
    // VmRSS total is not. Each kept line brings its own newline, which the final printf relies on.
    if (std::strncmp(line, "Rss", 3) == 0) kinds += line;
  }
  std::fclose(status);
  return kinds;
}

// Counts the calling thread only: the loaders' work is not in it. Wall time well above this figure
// means the window thread was waiting or not scheduled.
double CpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// `count` small photos under `folder` of the device, and their catalogue.
std::vector<glidepath::MediaItem> WritePictures(const std::string& root, const std::string& folder,
                                                int count) {
  // Encoded once and written `count` times, so setting up 40,000 files costs a single JPEG encode
  // and every item has the same size.
  const std::string bytes = picture_test::Jpeg(picture_test::PhotoLike(320, 240), 85);
  std::filesystem::create_directories(root + "/" + folder);
  std::vector<glidepath::MediaItem> items;
  for (int i = 0; i < count; ++i) {
    glidepath::MediaItem item;
    char name[32];
    // The name starts with the slash that joins it to `folder`; index 7 gives "/IMG_00007.JPG".
    // The item's path stays relative to the device's root, which is added only for writing.
    std::snprintf(name, sizeof name, "/IMG_%05d.JPG", i);
    item.path = folder + name;
    item.size = bytes.size();
    item.date = "2024-05-01 10:00";
    picture_test::WriteBytes(root + "/" + item.path, bytes);
    items.push_back(item);
  }
  return items;
}

}  // namespace

int main(int argc, char** argv) {
  // atoi yields 0 for text that is no number; max lifts that, and negative counts, to 1.
  if (argc > 1) kPerCategory = std::max(1, std::atoi(argv[1]));
  const std::string work = std::filesystem::temp_directory_path() / "glidepath-picture-bench";
  // Clears what an earlier run left behind: the early returns below skip the removal at the end.
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work + "/Documents");
  ZLAppPath::SetDocumentsDirOverride(wxString::FromUTF8(work + "/Documents"));
  // Must precede wxEntryStart, which would otherwise create an application object of its own. It
  // is on the heap because wxEntryCleanup deletes it.
  wxApp::SetInstance(new TransferApp);
  if (!wxEntryStart(argc, argv)) return 2;
  wxInitAllImageHandlers();
  ImageUtil::SetArchivePathOverride(GLIDEPATH_STAGE_DIR "/Themes/default.zip");
  DomainFace::LoadFace(GLIDEPATH_STAGE_DIR "/Themes/face.xml");
  {
    // wxEntryStart runs neither OnInit nor a main loop, so the bench activates a loop and starts
    // the services itself. The enclosing block ends the loop, and the activator with it, before
    // wxEntryCleanup.
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    if (!TransferApp::InitServices()) return 2;

    const std::string phone = work + "/phone";
    glidepath::Catalogs catalogs;
    catalogs.camera_roll = WritePictures(phone, "DCIM/100APPLE", kPerCategory);
    catalogs.photos = WritePictures(phone, "Photos/Library", kPerCategory);
    plist_t camera_roll =
        glidepath::CatalogToPlist(catalogs, glidepath::Category::kCameraRoll, 0, 0);
    plist_t photos = glidepath::CatalogToPlist(catalogs, glidepath::Category::kPhotos, 0, 0);
    PodDeviceService* service = CreatePodDeviceService();
    Device device(service->CreateDevice(service, phone.c_str(), "path"));

    auto* frame = new TransferFrame(nullptr, wxID_ANY, TransferApp::GetTitle(), wxPoint(0, 0),
                                    wxSize(1100, 760));
    wxGetApp().frame_ = frame;
    wxTheApp->SetTopWindow(frame);
    frame->Show();
    glidepath_test::WaitUntil([frame] { return frame->detection_started(); }, "detection");
    glidepath_test::FinishDetection();
    frame->Show();
    glidepath_test::PumpUntilIdle();
    // The baseline, taken once the window is up and its start-up events are handled, but after the
    // catalogues were built: their memory is part of it.
    const size_t resident_start = browse_bench::ResidentBytes();

    DeviceContext record;
    record.connected = true;
    // A pointer to a local: the record must leave the shared list before this block ends.
    record.device = &device;
    record.id = "bench-phone";
    record.name = "Bench Phone";
    record.info = plist_new_dict();
    record.camera_roll_list = camera_roll;
    record.photo_list = photos;
    {
      // Held for the write alone; the block releases it before the selection event is handled.
      wxMutexLocker lock(AppData::current_device_list_lock_);
      AppData::current_device_list_.items[0] = record;
      AppData::current_device_list_.count = 1;
    }
    TransferApp& app = wxGetApp();
    app.device_combo_box_->Append(record.name, new SelectionComboBoxData(record, 0));
    // Appending an entry to a combo box sends no event, so the user's choice is played by a
    // hand-made one.
    wxCommandEvent select(wxEVT_COMBOBOX, kDeviceComboBoxId);
    select.SetEventObject(app.device_combo_box_);
    select.SetInt(0);

    // The selection itself: tree, lists, thumbnail views with every
    // placeholder, loaders started.
    auto start = Clock::now();
    double cpu = CpuMs();
    // The rows are thrown away. This times the reading of one catalogue by itself, to set beside
    // the whole selection below.
    browse::ReadRows(kCategoryPhotos, photos);
    const double read_rows_ms = Ms(Clock::now() - start);
    const double read_rows_cpu_ms = CpuMs() - cpu;
    start = Clock::now();
    cpu = CpuMs();
    // ProcessEvent runs the handlers before it returns, unlike a queued event, so the elapsed time
    // is how long the window thread is held.
    app.left_pane_->GetEventHandler()->ProcessEvent(select);
    const double select_ms = Ms(Clock::now() - start);
    const double select_cpu_ms = CpuMs() - cpu;
    wxTreeCtrl* tree = app.navigation_tree_;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId node = tree->GetFirstChild(tree->GetRootItem(), cookie); node.IsOk();
         node = tree->GetNextChild(tree->GetRootItem(), cookie)) {
      // Compares only the start of the label, so text after the name does not matter.
      if (tree->GetItemText(node).StartsWith("Camera Roll")) tree->SelectItem(node);
    }
    start = Clock::now();
    // Update repaints the invalidated area at once instead of leaving it to the event loop, so the
    // paint falls inside the timing.
    app.camera_roll_icon_view_->Update();
    const double first_paint_ms = Ms(Clock::now() - start);
    const size_t resident_selected = browse_bench::ResidentBytes();

    start = Clock::now();
    glidepath_test::WaitUntil(
        [&] {
          return app.camera_roll_icon_view_->items().IsAllPictureShow() &&
                 app.photo_icon_view_->items().IsAllPictureShow();
        },
        "every thumbnail", 30 * 60 * 1000);
    const double load_s = Ms(Clock::now() - start) / 1000;
    const size_t resident_loaded = browse_bench::ResidentBytes();
    const std::string kinds_loaded = ResidentKinds();

    // Page through the whole grid: every thumbnail drawn once more, from
    // memory or the disk cache.
    PictureGridView* grid = app.camera_roll_icon_view_;
    start = Clock::now();
    // With 20,000 pictures this makes 417 steps, the last to index 19,968.
    for (size_t i = 0; i < grid->items().size(); i += 48) {
      grid->EnsureVisible(i);
      grid->Update();
      // As between a user's turns of the wheel: the X server's answers to
      // the scrolling are handled, not left to pile up.
      while (loop.Pending()) loop.Dispatch();
    }
    const double scroll_s = Ms(Clock::now() - start) / 1000;
    glidepath_test::PumpUntilIdle();
    const size_t resident_scrolled = browse_bench::ResidentBytes();
    // What of that is freed memory the allocator has not handed back yet.
    malloc_trim(0);
    const size_t resident_trimmed = browse_bench::ResidentBytes();

    std::printf("pictures: %d Camera Roll + %d Photos\n", kPerCategory, kPerCategory);
    std::printf("reading one catalogue's rows        %8.1f ms (%.1f ms processor time)\n",
                read_rows_ms, read_rows_cpu_ms);
    std::printf(
        "device selection holds the window   %8.1f ms (%.1f ms processor time; goal 200) %s\n",
        select_ms, select_cpu_ms, select_ms <= 200 ? "ok" : "MISSED");
    std::printf("first paint of the grid             %8.1f ms\n", first_paint_ms);
    // The rate covers both categories: 40,000 thumbnails in 80 s would print 500 per second.
    std::printf("every thumbnail made                %8.1f s  (%.0f per second)\n", load_s,
                2 * kPerCategory / load_s);
    std::printf("paging through %6d thumbnails     %8.1f s\n", kPerCategory, scroll_s);
    // Judged on the figure from before malloc_trim. 600u << 20 is 629,145,600 bytes, 600 of the
    // units Mb prints; 599.7 MB prints as 600 and still passes.
    std::printf(
        "resident: start %.0f MB, selected %.0f MB, loaded %.0f MB, scrolled %.0f MB "
        "(goal < 600) %s\n",
        Mb(resident_start), Mb(resident_selected), Mb(resident_loaded), Mb(resident_scrolled),
        resident_scrolled < (600u << 20) ? "ok" : "MISSED");
    std::printf("resident after handing freed memory back: %.0f MB\n", Mb(resident_trimmed));
    // The second set is read here, after malloc_trim, so it can add up to less than the scrolled
    // figure above.
    std::printf("loaded:\n%sscrolled:\n%s", kinds_loaded.c_str(), ResidentKinds().c_str());
    std::printf("bitmaps kept by the grid: %zu\n", grid->bitmaps_in_memory());

    // Teardown runs from users to data: the generations move on, the record leaves the list, the
    // window goes, and only then are the plists freed.
    IncrementPictureGenerations();
    {
      wxMutexLocker lock(AppData::current_device_list_lock_);
      AppData::current_device_list_.items[0] = DeviceContext();
      AppData::current_device_list_.count = 0;
    }
    glidepath_test::TakeDownMainWindow();
    // Freed through one pointer each: `record` holds the same camera_roll and photos pointers, so
    // freeing its fields as well would free them twice.
    plist_free(record.info);
    plist_free(camera_roll);
    plist_free(photos);
  }
  wxEntryCleanup();
  std::filesystem::remove_all(work);
  // A missed goal shows only in the printed text; the exit status stays 0.
  return 0;
}
