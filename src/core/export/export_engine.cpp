// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/export/export_engine.h"

#include <fcntl.h>
#include <ftw.h>
#include <glidepath/epub.h>
#include <glidepath/local_files.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <utility>

#include "core/domain/option_data.h"
#include "core/export/export_files.h"
#include "core/export/export_ledger.h"
#include "core/export/export_names.h"
#include "core/export/export_read_ahead.h"
#include "core/export/export_tags.h"
#include "core/pictures/heic_to_jpeg.h"
#include "core/thread/worker_pool.h"

namespace {

// The engine whose copy runs on this thread: the device library hands its
// progress callback no pointer of ours.
thread_local ExportEngine* t_engine = nullptr;

bool IsAnswer(int32_t rule) {
  return rule == kCopyRuleRename || rule == kCopyRuleReplace || rule == kCopyRuleSkip;
}

bool IsFull(int error) { return error == ENOSPC || error == EDQUOT; }

// Why something could not be written at the destination. A read-only disk,
// a missing permission or a file in the export folder's place hold for every
// item alike and so end the export; `fallback` is the item's own failure.
ExportFailure DestinationFailure(int error, ExportFailure fallback, bool export_folder = false) {
  if (IsFull(error)) return ExportFailure::kDiskFull;
  if (error == EROFS) return ExportFailure::kReadOnly;
  if (error == EACCES || error == EPERM) return ExportFailure::kNoPermission;
  if (error == ENOTDIR && export_folder) return ExportFailure::kNotAFolder;
  return fallback;
}

ExportFailure WriteFailure(int error) { return DestinationFailure(error, ExportFailure::kWrite); }

ExportFailure CopyFailure(int result) {
  switch (result) {
    case kPodExportBadPath:
      return ExportFailure::kDevicePath;
    case kPodExportNoSource:
      return ExportFailure::kNotOnDevice;
    case kPodExportNoTarget:
      return ExportFailure::kWrite;
    case kPodExportAbandoned:
      return ExportFailure::kStopped;
    case kPodExportNoSpace:
      return ExportFailure::kDiskFull;
    default:
      return ExportFailure::kTransfer;
  }
}

ExportOutcome Exported(const std::string& destination) {
  return {ExportOutcome::kExported, destination, ExportFailure::kNone};
}

// The stat of a file by a descriptor or path, or errno.
int Stat(const std::string& path, struct stat* st) {
  return lstat(path.c_str(), st) == 0 ? 0 : errno;
}

ExportOutcome Skipped(const std::string& destination) {
  return {ExportOutcome::kSkipped, destination, ExportFailure::kNone};
}

ExportOutcome Failed(const std::string& destination, ExportFailure failure) {
  return {ExportOutcome::kFailed, destination, failure};
}

// Whether the item ends at a clash: the export was stopped at the question
// (no rule came back), or the answer is to skip.
bool EndsAtClash(int32_t action, const std::string& destination, ExportOutcome* outcome) {
  if (action == kCopyRuleAsk) {
    *outcome = Failed(destination, ExportFailure::kStopped);
  } else if (action == kCopyRuleSkip) {
    *outcome = Skipped(destination);
  } else {
    return false;
  }
  return true;
}

// `name` with the extension of the device file `path` in place of its own.
std::string OwnExtension(const std::string& name, const wxString& path) {
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  return path.Find('.') == wxNOT_FOUND ? stem : stem + "." + path.AfterLast('.').utf8_string();
}

std::string Join(const std::string& folder, const std::string& name) {
  return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

thread_local uint64_t t_tree_bytes = 0;

int AddFileSize(const char*, const struct stat* st, int type, struct FTW*) {
  if (type == FTW_F) t_tree_bytes += static_cast<uint64_t>(st->st_size);
  return 0;
}

// Whether a book that failed to pack most likely met a full disk: the packer
// may not say why it failed, and an archive of a book's files takes about as
// much room as the files themselves.
bool TooLittleRoomFor(const std::string& folder, const std::string& tree) {
  t_tree_bytes = 0;
  nftw(tree.c_str(), AddFileSize, 16, FTW_PHYS);
  struct statvfs fs;
  if (statvfs(folder.c_str(), &fs) != 0) return false;
  return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize < t_tree_bytes;
}

}  // namespace

// Routes the device library's progress calls on this thread to one engine.
class ExportEngine::CallbackScope {
 public:
  explicit CallbackScope(ExportEngine* engine) : previous_(t_engine) { t_engine = engine; }
  ~CallbackScope() { t_engine = previous_; }
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;

 private:
  ExportEngine* previous_;
};

const char* DescribeFailure(ExportFailure failure) {
  switch (failure) {
    case ExportFailure::kNone:
      return "";
    case ExportFailure::kFolder:
      return "its folder could not be made";
    case ExportFailure::kDevicePath:
      return "the device refused its path";
    case ExportFailure::kNotOnDevice:
      return "it is missing or unreadable on the device";
    case ExportFailure::kTransfer:
      return "the transfer from the device broke off";
    case ExportFailure::kWrite:
      return "it could not be written here";
    case ExportFailure::kDiskFull:
      return "the disk is full";
    case ExportFailure::kStopped:
      return "the export was stopped";
    case ExportFailure::kPack:
      return "the book could not be packed";
    case ExportFailure::kNameTaken:
      return "its name is taken by a folder, or no numbered name is free";
    case ExportFailure::kDeviceGone:
      return "the device was unplugged";
    case ExportFailure::kReadOnly:
      return "the disk is read-only";
    case ExportFailure::kNotAFolder:
      return "the export folder's path leads to a file, not a folder";
    case ExportFailure::kNoPermission:
      return "permission to write there is denied";
  }
  return "";
}

ExportEnd EndAfter(ExportFailure failure) {
  switch (failure) {
    case ExportFailure::kDiskFull:
      return ExportEnd::kDiskFull;
    case ExportFailure::kStopped:
      return ExportEnd::kStopped;
    case ExportFailure::kDeviceGone:
      return ExportEnd::kDeviceGone;
    case ExportFailure::kReadOnly:
      return ExportEnd::kReadOnly;
    case ExportFailure::kNotAFolder:
      return ExportEnd::kNotAFolder;
    case ExportFailure::kNoPermission:
      return ExportEnd::kNoPermission;
    default:
      return ExportEnd::kCompleted;
  }
}

uint32_t ExportProgress::step() const {
  if (bytes_total > 0) return ExportStepValue(bytes_total, bytes_done, 0);
  return items_total > 0 ? ExportStepValue(static_cast<uint64_t>(items_total),
                                           static_cast<uint64_t>(items_done), 0)
                         : 0;
}

int SetFileTimes(int fd, const char* path, const struct timespec times[2]) {
  return fd >= 0 ? futimens(fd, times) : utimensat(AT_FDCWD, path, times, AT_SYMLINK_NOFOLLOW);
}

uint32_t ExportStepValue(uint64_t total, uint64_t done, uint8_t state) {
  if (state == 1) return 10000;
  if (state != 0 || total == 0) return 0;
  if (done >= total) return 10000;
  return static_cast<uint32_t>(static_cast<unsigned __int128>(done) * 10000 / total);
}

ExportEngine::ExportEngine(PodDevice* device, ExportExchange& exchange, ExportSettings settings)
    : device_(device), exchange_(exchange), settings_(settings) {}

ExportSummary ExportEngine::Run(const ExportCatalogInfo& asked) {
  ExportSummary summary;
  // A picture request brings motion clips and edits, and leaves out what is
  // only in iCloud.
  ExportCatalogInfo expanded;
  ExportReport left_out;
  const ExportCatalogInfo& request =
      picture_export::Expand(asked, settings_.pictures, &expanded, &left_out) ? expanded : asked;
  apply_to_all_rule_ = kCopyRuleAsk;
  prepared_folders_.clear();
  empty_folders_.clear();
  shared_.clear();
  const int total = static_cast<int>(request.items.size());
  const std::string base = request.folder.utf8_string();
  rules_ = settings_.name_rules(base);
  const ExportNaming naming(settings_.patterns, request.type, rules_, request.groups);
  plan_ = ExportPlan(naming, base, request, rules_);
  ExportLedger ledger(settings_.memory, request);
  ledger_ = &ledger;
  ledger.LeaveOut(left_out);
  progress_ = ExportProgress();
  ahead_ = std::make_unique<ExportReadAhead>(device_);
  asked_ = -1;
  reported_ = false;
  position_pending_ = false;
  for (int i = 0; i < total; ++i) {
    if (plan_[i].same_as >= 0) continue;
    ++progress_.items_total;
    progress_.bytes_total += request.items[i].size;
  }
  for (int i = 0; i < total; ++i) {
    if (Stopped()) {
      summary.end = ExportEnd::kStopped;
      break;
    }
    const ExportItemInfo& item = request.items[i];
    const ExportPlan::Entry& entry = plan_[i];
    // Written once, listed again where the playlist lists it again.
    if (entry.same_as >= 0) {
      auto first = shared_.find(static_cast<size_t>(entry.same_as));
      if (first == shared_.end() && pool_ != nullptr) {
        // The first may still be converting.
        SettleConversions(true, request, &summary);
        first = shared_.find(static_cast<size_t>(entry.same_as));
      }
      if (first != shared_.end()) ledger.ListAgain(item, first->second, entry.folder);
      continue;
    }
    ExportOutcome outcome;
    item_size_ = item.size;
    item_done_ = 0;
    bool ended = false;
    // Items exported before take no question and no progress line.
    if (ledger.ExportedBefore(item, &outcome)) {
      ended = Account(&summary, request, static_cast<size_t>(i), outcome);
    } else {
      position_ = {progress_.items_done + 1, progress_.items_total, item.title};
      position_pending_ = true;
      Report(!reported_);
      if (Stopped()) {
        summary.end = ExportEnd::kStopped;
        break;
      }
      current_ = static_cast<size_t>(i);
      // While this thread reads a file itself, the next one is read on the
      // device's other connection; that one is then only written out, and
      // the one after it read here again, so both connections keep busy.
      // (A new reading ahead drops the one before: never this item's own.)
      if (settings_.read_ahead && asked_ != i) AskAhead(request, i);
      outcome = ExportItem(item, entry, base);
      if (!std::exchange(deferred_, false)) {
        // A copy broken off by the stop (a device call interrupted at the
        // program's end) ended because of the stop, as on Cancel.
        if (outcome.kind == ExportOutcome::kFailed && Stopped()) {
          outcome.failure = ExportFailure::kStopped;
        }
        // A file that broke off or cannot be found on a device that is gone
        // failed because of the unplug, and so will every item after it.
        if ((outcome.failure == ExportFailure::kTransfer ||
             outcome.failure == ExportFailure::kNotOnDevice) &&
            DeviceGone()) {
          outcome.failure = ExportFailure::kDeviceGone;
        }
        ended = Account(&summary, request, static_cast<size_t>(i), outcome);
      }
    }
    ++progress_.items_done;
    progress_.bytes_done += item.size;
    item_size_ = item_done_ = 0;
    if (SettleConversions(false, request, &summary) || ended) break;
  }
  // Conversions not begun are dropped when the export ends early; those
  // under way are waited for.
  if (pool_ != nullptr && (summary.end != ExportEnd::kCompleted || Stopped())) pool_->Stop();
  SettleConversions(true, request, &summary);
  ahead_.reset();
  // A stop asked for during the last item still counts, as it was not heeded.
  if (summary.end == ExportEnd::kCompleted && Stopped()) summary.end = ExportEnd::kStopped;
  if (reported_ && summary.end == ExportEnd::kCompleted) Report(true);
  summary.not_tried = progress_.items_total - summary.exported - summary.skipped - summary.failed;
  ledger.Finish(&summary);
  ledger_ = nullptr;
  exchange_.Finished(summary);
  return summary;
}

ExportEngine::~ExportEngine() = default;

bool ExportEngine::Account(ExportSummary* summary, const ExportCatalogInfo& request, size_t index,
                           const ExportOutcome& outcome) {
  const ExportItemInfo& item = request.items[index];
  const ExportPlan::Entry& entry = plan_[index];
  if (!outcome.before) summary->folder = entry.folder;
  int& count = outcome.kind == ExportOutcome::kExported  ? summary->exported
               : outcome.kind == ExportOutcome::kSkipped ? summary->skipped
                                                         : summary->failed;
  ++count;
  ledger_->Settled(item, outcome, entry.folder);
  exchange_.Settled(item, outcome);
  if (entry.shared) shared_[index] = outcome;
  const ExportEnd end = EndAfter(outcome.failure);
  if (end == ExportEnd::kCompleted) return false;
  // The first end met is the one said.
  if (summary->end == ExportEnd::kCompleted) summary->end = end;
  return true;
}

bool ExportEngine::SettleConversions(bool wait, const ExportCatalogInfo& request,
                                     ExportSummary* summary) {
  if (wait && pool_ != nullptr) pool_->WaitIdle();
  std::vector<Converted> done;
  {
    std::lock_guard<std::mutex> lock(converted_lock_);
    done.swap(converted_);
  }
  bool ended = false;
  for (const Converted& converted : done) {
    ended = Account(summary, request, converted.index, converted.outcome) || ended;
  }
  return ended;
}

bool ExportEngine::Stopped() { return exchange_.StopRequested(); }

bool ExportEngine::DeviceGone() {
  return device_ != nullptr && device_->GetStatus != nullptr &&
         device_->GetStatus(device_) == POD_STATUS_GONE;
}

void ExportEngine::Report(bool now) {
  const auto time = std::chrono::steady_clock::now();
  if (!now && reported_ && time - last_report_ < settings_.progress_interval) return;
  reported_ = true;
  last_report_ = time;
  if (position_pending_) {
    position_pending_ = false;
    exchange_.CurrentFile(position_);
  }
  ExportProgress progress = progress_;
  progress.bytes_done += std::min(item_done_, item_size_);
  exchange_.ProgressStep(progress);
}

ExportOutcome ExportEngine::ExportItem(const ExportItemInfo& item, const ExportPlan::Entry& entry,
                                       const std::string& base) {
  const std::string would_be = Join(entry.folder, entry.name);
  // The device went away before the export could start.
  if (device_ == nullptr) return Failed(would_be, ExportFailure::kNotOnDevice);
  const int made = PrepareFolder(base, entry.folder);
  if (made != 0) {
    // The export folder itself refused tells why every item will fail.
    const bool export_folder = !export_files::IsFolderEntry(base);
    return Failed(would_be, DestinationFailure(made, ExportFailure::kFolder, export_folder));
  }
  if (item.path.Lower().EndsWith(".epub")) return ExportBook(item, entry);
  if (item.picture.to_jpeg) return ExportConverted(item, entry);
  return ExportFile(item, entry);
}

void ExportEngine::BeginFile() { item_done_ = 0; }

void ExportEngine::AskAhead(const ExportCatalogInfo& request, int current) {
  for (size_t next = static_cast<size_t>(current) + 1; next < request.items.size(); ++next) {
    if (plan_[next].same_as >= 0) continue;
    // A book folder is copied file by file, not read ahead.
    if (request.items[next].path.Lower().EndsWith(".epub")) return;
    asked_ = static_cast<int>(next);
    ahead_->Ask(request.items[next].path.utf8_string());
    return;
  }
}

int ExportEngine::PrepareFolder(const std::string& base, const std::string& folder) {
  if (prepared_folders_.count(folder) != 0) return 0;
  int made = export_files::MakeExportFolder(base);
  // Level by level, so that a link planted in place of any of them is refused.
  for (size_t at = base.size(); made == 0 && at < folder.size();) {
    size_t end = folder.find('/', at + 1);
    if (end == std::string::npos) end = folder.size();
    made = export_files::MakeSubFolder(folder.substr(0, end));
    at = end;
  }
  if (made != 0) return made;
  prepared_folders_.insert(folder);
  glidepath::RemoveStaleTemps(folder);
  if (export_files::IsEmptyFolder(folder)) empty_folders_.insert(folder);
  return 0;
}

bool ExportEngine::EndsBeforeCopy(const ExportPlan::Entry& entry, const std::string& destination,
                                  int32_t* action, ExportOutcome* ended) {
  // Only a file that was there before this export can clash: the plan gives
  // every item of the export a name of its own, and a folder that was empty
  // had none. (A file another program puts there meanwhile is met when the
  // copy takes its name.)
  if (empty_folders_.count(entry.folder) != 0 || !export_files::EntryExists(destination)) {
    return false;
  }
  *action = DecideClash(destination);
  if (EndsAtClash(*action, destination, ended)) return true;
  if (*action == kCopyRuleReplace && export_files::IsFolderEntry(destination)) {
    *ended = Failed(destination, ExportFailure::kNameTaken);
    return true;
  }
  return false;
}

ExportOutcome ExportEngine::ExportFile(const ExportItemInfo& item, const ExportPlan::Entry& entry) {
  const std::string destination = Join(entry.folder, entry.name);
  int32_t action = kCopyRuleAsk;
  ExportOutcome ended;
  if (EndsBeforeCopy(entry, destination, &action, &ended)) return ended;
  // Tags go into the temporary copy before it takes its name.
  const bool tagged = settings_.write_tags && export_tags::Taggable(destination);
  export_files::TempFile temp;
  uint64_t bytes = 0;
  ExportFailure copied = CopyToTemp(item.path.utf8_string(), destination, tagged, &temp, &bytes);
  if (copied == ExportFailure::kNone && tagged) copied = TagCopy(item, destination, &temp, &bytes);
  if (copied != ExportFailure::kNone) return Failed(destination, copied);
  return Finish(temp, bytes, item, entry, destination, action);
}

ExportOutcome ExportEngine::ExportConverted(const ExportItemInfo& item,
                                            const ExportPlan::Entry& entry) {
  const std::string destination = Join(entry.folder, entry.name);
  int32_t action = kCopyRuleAsk;
  ExportOutcome ended;
  if (EndsBeforeCopy(entry, destination, &action, &ended)) return ended;
  // The converter reads and writes by name.
  auto heic = std::make_shared<export_files::TempFile>();
  uint64_t bytes = 0;
  const ExportFailure copied =
      CopyToTemp(item.path.utf8_string(), destination, true, heic.get(), &bytes);
  if (copied != ExportFailure::kNone) return Failed(destination, copied);
  heic->Close();
  if (pool_ == nullptr) {
    pool_ = std::make_unique<WorkerPool>(
        settings_.conversion_workers > 0 ? settings_.conversion_workers : DefaultWorkerCount());
  }
  deferred_ = true;
  // The plan and the settings stay as they are until Run has waited for
  // every conversion.
  pool_->Submit(
      [this, heic, bytes, index = current_, &item, &entry, destination, action](bool run) {
        const ExportOutcome outcome = run ? Convert(*heic, bytes, item, entry, destination, action)
                                          : Failed(destination, ExportFailure::kStopped);
        std::lock_guard<std::mutex> guard(converted_lock_);
        converted_.push_back({index, outcome});
      });
  return ExportOutcome();
}

ExportOutcome ExportEngine::Convert(export_files::TempFile& heic, uint64_t heic_bytes,
                                    const ExportItemInfo& item, const ExportPlan::Entry& entry,
                                    const std::string& destination, int32_t action) {
  export_files::TempFile jpeg;
  const int opened = jpeg.Open(destination, true);
  if (opened != 0) return Failed(destination, WriteFailure(opened));
  jpeg.Close();
  struct stat st;
  if (pictures::ConvertHeicToJpeg(heic.path(), jpeg.path()) && Stat(jpeg.path(), &st) == 0) {
    return Finish(jpeg, static_cast<uint64_t>(st.st_size), item, entry, destination, action, false);
  }
  // Nothing is lost: the photo as the device keeps it, under its own name
  // when that is free (no one was asked about replacing it), else numbered.
  ExportPlan::Entry own = entry;
  own.name = OwnExtension(entry.name, item.path);
  own.plain = OwnExtension(entry.plain, item.path);
  return Finish(heic, heic_bytes, item, own, Join(own.folder, own.name), kCopyRuleAsk, false);
}

// The steps of one file, in this order: the copy into a fresh temporary, a
// look that it holds every byte read, the tags where asked for, the final
// name, a look that the file is there whole, its date set and read back.
ExportFailure ExportEngine::CopyToTemp(const std::string& device_path,
                                       const std::string& destination, bool named,
                                       export_files::TempFile* temp, uint64_t* bytes) {
  *bytes = 0;
  // A device table that copies only to a name needs a temporary with one.
  const bool by_name = device_->ExportFileToDescriptor == nullptr;
  const int opened = temp->Open(destination, named || by_name);
  if (opened != 0) return WriteFailure(opened);
  BeginFile();
  int result;
  uint64_t written = 0;
  {
    CallbackScope scope(this);
    if (!by_name) {
      result = device_->ExportFileToDescriptor(device_, device_path.c_str(), temp->fd(),
                                               FileProgress, &written);
    } else {
      temp->Close();
      result =
          device_->ExportFile(device_, device_path.c_str(), temp->path().c_str(), FileProgress);
      written = item_done_;
    }
  }
  if (result != kPodExportOk) return CopyFailure(result);
  // A disk that takes bytes and keeps fewer fails the file here.
  struct stat st;
  const int looked =
      temp->fd() >= 0 ? (fstat(temp->fd(), &st) == 0 ? 0 : errno) : Stat(temp->path(), &st);
  if (looked != 0) return WriteFailure(looked);
  if (!S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) != written) {
    return ExportFailure::kWrite;
  }
  *bytes = written;
  return ExportFailure::kNone;
}

ExportFailure ExportEngine::TagCopy(const ExportItemInfo& item, const std::string& destination,
                                    export_files::TempFile* temp, uint64_t* bytes) {
  if (export_tags::WriteTags(temp->path(), destination, item) !=
      export_tags::TagResult::kNotSaved) {
    // The tags changed the file's size: the checks after its naming go by it.
    struct stat st;
    const int looked = Stat(temp->path(), &st);
    if (looked != 0) return WriteFailure(looked);
    *bytes = static_cast<uint64_t>(st.st_size);
    return ExportFailure::kNone;
  }
  // TagLib may have left the copy half rewritten: it is made again, untagged.
  temp->Reset();
  return CopyToTemp(item.path.utf8_string(), destination, true, temp, bytes);
}

ExportOutcome ExportEngine::Finish(export_files::TempFile& temp, uint64_t bytes,
                                   const ExportItemInfo& item, const ExportPlan::Entry& entry,
                                   const std::string& destination, int32_t action, bool may_ask) {
  ExportOutcome placed = Place(temp, destination, action, entry, may_ask);
  if (placed.kind != ExportOutcome::kExported) return placed;
  // A file that was given its name by a link (a local file system) is still
  // open and is looked at through its descriptor; a renamed one by its name,
  // once closed: some file systems tell only at the close that they could not
  // keep it.
  if (temp.linked()) {
    placed = Check(placed, temp.fd(), bytes, item);
    const int closed = temp.Close();
    if (closed == 0 || placed.kind != ExportOutcome::kExported) return placed;
    unlink(placed.destination.c_str());
    return Failed(placed.destination, WriteFailure(closed));
  }
  const int closed = temp.Close();
  if (closed != 0) {
    unlink(placed.destination.c_str());
    return Failed(placed.destination, WriteFailure(closed));
  }
  return Check(placed, -1, bytes, item);
}

ExportOutcome ExportEngine::Check(ExportOutcome placed, int fd, uint64_t bytes,
                                  const ExportItemInfo& item) {
  const std::string& path = placed.destination;
  const int64_t date = item.fields.date;
  if (date > 0) {
    // Both times: a disk may ignore a change of the modification time alone
    // (exfat-fuse returns success and keeps the old time).
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[1] = {static_cast<time_t>(date), 0};
    settings_.set_times(fd, path.c_str(), times);
  }
  struct stat st;
  const int looked = fd >= 0 ? (fstat(fd, &st) == 0 ? 0 : errno) : Stat(path, &st);
  // An open file that has lost its name has no link left.
  const bool there = looked == 0 && S_ISREG(st.st_mode) && (fd < 0 || st.st_nlink > 0);
  if (!there || static_cast<uint64_t>(st.st_size) != bytes) {
    // Placed yet not there whole: what is there is not the item.
    if (looked == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
    return Failed(path, ExportFailure::kWrite);
  }
  placed.bytes = bytes;
  if (date > 0) {
    // A disk keeps the time in its own steps (FAT and exFAT: even seconds).
    const int64_t kept = static_cast<int64_t>(st.st_mtim.tv_sec);
    placed.dated =
        kept > date - disk_names::TimeStep(rules_) && kept < date + disk_names::TimeStep(rules_);
  }
  return placed;
}

ExportOutcome ExportEngine::ExportBook(const ExportItemInfo& item, const ExportPlan::Entry& entry) {
  const std::string destination = Join(entry.folder, entry.name);
  int32_t action = kCopyRuleAsk;
  ExportOutcome ended;
  if (export_files::EntryExists(destination)) {
    action = DecideClash(destination);
    if (EndsAtClash(action, destination, &ended)) return ended;
    if (action == kCopyRuleReplace && export_files::IsFolderEntry(destination)) {
      return Failed(destination, ExportFailure::kNameTaken);
    }
  }
  const std::string device_path = item.path.utf8_string();
  const std::string staging = glidepath::CreateSiblingTempDir(destination);
  if (staging.empty()) return Failed(destination, WriteFailure(errno));
  BeginFile();
  int result;
  {
    CallbackScope scope(this);
    result = device_->ExportDirectoryWithProgress != nullptr
                 ? device_->ExportDirectoryWithProgress(device_, device_path.c_str(),
                                                        staging.c_str(), FolderProgress)
                 : device_->ExportDirectory(device_, device_path.c_str(), staging.c_str());
  }
  // Packing takes a while: a stop asked for during the copy is heeded first.
  if (result == kPodExportOk && Stopped()) result = kPodExportAbandoned;
  export_files::TempFile temp;
  uint64_t bytes = 0;
  if (result == kPodExportNoSource) {
    // Not a folder after all: a book kept as one EPUB file is copied as it is.
    glidepath::RemoveTree(staging);
    ExportFailure copied = CopyToTemp(device_path, destination, false, &temp, &bytes);
    if (copied != ExportFailure::kNone) return Failed(destination, copied);
    return Finish(temp, bytes, item, entry, destination, action);
  }
  if (result != kPodExportOk) {
    glidepath::RemoveTree(staging);
    return Failed(destination, CopyFailure(result));
  }
  // The packer writes the file by its name.
  const int opened = temp.Open(destination, true);
  if (opened != 0) {
    glidepath::RemoveTree(staging);
    return Failed(destination, WriteFailure(opened));
  }
  temp.Close();
  errno = 0;
  const int packed = HM_CreateEpubFromDir((staging + "/").c_str(), temp.path().c_str());
  const bool full = packed != 0 && (IsFull(errno) || TooLittleRoomFor(entry.folder, staging));
  glidepath::RemoveTree(staging);
  struct stat st;
  if (packed != 0 || Stat(temp.path(), &st) != 0) {
    return Failed(destination, full ? ExportFailure::kDiskFull : ExportFailure::kPack);
  }
  bytes = static_cast<uint64_t>(st.st_size);
  return Finish(temp, bytes, item, entry, destination, action);
}

int32_t ExportEngine::DecideClash(const std::string& destination) {
  if (IsAnswer(settings_.copy_rule)) return settings_.copy_rule;
  if (IsAnswer(apply_to_all_rule_)) return apply_to_all_rule_;
  // No transaction of the memory stays open while the user thinks: another
  // program of ours would wait for it.
  if (ledger_ != nullptr) ledger_->Commit();
  FileExistData question;
  question.path = wxString::FromUTF8(destination);
  exchange_.FileExists(question);
  if (Stopped()) return kCopyRuleAsk;
  const int32_t action = IsAnswer(question.action) ? question.action : kCopyRuleSkip;
  if (question.apply_to_all) apply_to_all_rule_ = action;
  return action;
}

ExportOutcome ExportEngine::Place(export_files::TempFile& temp, const std::string& destination,
                                  int32_t action, const ExportPlan::Entry& entry, bool may_ask) {
  if (action == kCopyRuleAsk) {
    // No clash before the copy: the name is taken only if it is still free.
    const int placed = temp.PlaceNoReplace(destination);
    if (placed == 0) return Exported(destination);
    if (placed != EEXIST) return Failed(destination, WriteFailure(placed));
    // Another program took the name while the file was copied.
    action = may_ask ? DecideClash(destination) : kCopyRuleRename;
    ExportOutcome ended;
    if (EndsAtClash(action, destination, &ended)) return ended;
  }
  if (action == kCopyRuleReplace) {
    const int placed = temp.PlaceReplace(destination);
    if (placed == 0) return Exported(destination);
    return Failed(destination, placed == EISDIR || placed == ENOTEMPTY || placed == EEXIST
                                   ? ExportFailure::kNameTaken
                                   : WriteFailure(placed));
  }
  // Rename: the first number that is free on disk and that no item of this
  // export is to have; another program may take it between look and rename.
  for (;;) {
    const std::string candidate = plan_.FreeNumberedName(entry);
    if (candidate.empty()) return Failed(destination, ExportFailure::kNameTaken);
    const int placed = temp.PlaceNoReplace(candidate);
    if (placed == 0) return Exported(candidate);
    if (placed != EEXIST) {
      return Failed(destination,
                    placed == ENAMETOOLONG ? ExportFailure::kNameTaken : WriteFailure(placed));
    }
  }
}

int ExportEngine::OnProgress(uint64_t, uint64_t done, uint8_t state) {
  if (Stopped()) return -1;
  if (state == 0 || state == 1) item_done_ = done;
  // A long copy must not keep the memory's batch, and its lock, open.
  if (ledger_ != nullptr) ledger_->CommitIfDue();
  const auto before = last_report_;
  Report(false);
  if (last_report_ == before) return 0;
  return Stopped() ? -1 : 0;
}

int ExportEngine::FileProgress(uint64_t total, uint64_t done, uint8_t state, void*) {
  return t_engine != nullptr ? t_engine->OnProgress(total, done, state) : 0;
}

int ExportEngine::FolderProgress(uint64_t, uint64_t, uint8_t, void*) {
  if (t_engine == nullptr) return 0;
  if (t_engine->ledger_ != nullptr) t_engine->ledger_->CommitIfDue();
  return t_engine->Stopped() ? -1 : 0;
}
