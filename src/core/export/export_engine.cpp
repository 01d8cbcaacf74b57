#include "core/export/export_engine.h"

#include <ftw.h>
#include <glidepath/epub.h>
#include <glidepath/local_files.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/domain/option_data.h"
#include "core/export/converted_copy.h"
#include "core/export/export_files.h"
#include "core/export/export_ledger.h"
#include "core/export/export_names.h"
#include "core/export/export_tags.h"
#include "core/thread/worker_pool.h"

namespace {

// The engine whose copy runs on this thread: the device library hands its
// progress callback no pointer of ours.
thread_local ExportEngine* t_engine = nullptr;

bool IsAnswer(int32_t rule) {
  return rule == kCopyRuleRename || rule == kCopyRuleReplace || rule == kCopyRuleSkip;
}

bool IsFull(int error) { return error == ENOSPC || error == EDQUOT; }

ExportFailure WriteFailure(int error) {
  return IsFull(error) ? ExportFailure::kDiskFull : ExportFailure::kWrite;
}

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
  }
  return "";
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
  const int total = static_cast<int>(request.items.size());
  const std::string base = request.folder.utf8_string();
  naming_ = ExportNaming(settings_.patterns, request.type, settings_.name_rules(base));
  ExportLedger ledger(settings_.memory, request);
  ledger.LeaveOut(left_out);
  bool ended = false;
  for (int i = 0; i < total && !ended; ++i) {
    if (Stopped()) {
      summary.end = ExportEnd::kStopped;
      break;
    }
    const ExportItemInfo& item = request.items[i];
    ExportOutcome outcome;
    // Items exported before take no question and no progress line.
    if (ledger.ExportedBefore(item, &outcome)) {
      ++summary.skipped;
      ledger.Settled(item, outcome, naming_.Folder(base, item));
      exchange_.Settled(item, outcome);
      continue;
    }
    exchange_.CurrentFile({i + 1, total, item.title});
    if (Stopped()) {
      summary.end = ExportEnd::kStopped;
      break;
    }
    std::string folder;
    current_ = static_cast<size_t>(i);
    outcome = ExportItem(item, base, &folder);
    if (std::exchange(deferred_, false)) {
      ended = SettleConversions(false, request, &summary, &ledger);
      continue;
    }
    // A copy broken off by the stop (a device call interrupted at the
    // program's end) ended because of the stop, as on Cancel.
    if (outcome.kind == ExportOutcome::kFailed && Stopped()) {
      outcome.failure = ExportFailure::kStopped;
    }
    // A date that cannot be set leaves the copy as good as it is.
    if (outcome.kind == ExportOutcome::kExported) SetItemDate(outcome.destination, item.fields);
    // A file that broke off or cannot be found on a device that is gone
    // failed because of the unplug, and so will every item after it.
    if ((outcome.failure == ExportFailure::kTransfer ||
         outcome.failure == ExportFailure::kNotOnDevice) &&
        DeviceGone()) {
      outcome.failure = ExportFailure::kDeviceGone;
    }
    ended = Account(&summary, &ledger, item, outcome, folder) ||
            SettleConversions(false, request, &summary, &ledger);
  }
  // Conversions not begun are dropped when the export ends early; those
  // under way are waited for.
  if (pool_ != nullptr && (summary.end != ExportEnd::kCompleted || Stopped())) pool_->Stop();
  SettleConversions(true, request, &summary, &ledger);
  // A stop asked for during the last item still counts, as it was not heeded.
  if (summary.end == ExportEnd::kCompleted && Stopped()) summary.end = ExportEnd::kStopped;
  summary.not_tried = total - summary.exported - summary.skipped - summary.failed;
  ledger.Finish(&summary);
  exchange_.Finished(summary);
  return summary;
}

ExportEngine::~ExportEngine() = default;

bool ExportEngine::Account(ExportSummary* summary, ExportLedger* ledger, const ExportItemInfo& item,
                           const ExportOutcome& outcome, const std::string& folder) {
  summary->folder = folder;
  int& count = outcome.kind == ExportOutcome::kExported  ? summary->exported
               : outcome.kind == ExportOutcome::kSkipped ? summary->skipped
                                                         : summary->failed;
  ++count;
  ledger->Settled(item, outcome, folder);
  exchange_.Settled(item, outcome);
  const ExportEnd ends = outcome.failure == ExportFailure::kDiskFull     ? ExportEnd::kDiskFull
                         : outcome.failure == ExportFailure::kStopped    ? ExportEnd::kStopped
                         : outcome.failure == ExportFailure::kDeviceGone ? ExportEnd::kDeviceGone
                                                                         : ExportEnd::kCompleted;
  if (ends == ExportEnd::kCompleted) return false;
  if (summary->end == ExportEnd::kCompleted) summary->end = ends;
  return true;
}

bool ExportEngine::SettleConversions(bool wait, const ExportCatalogInfo& request,
                                     ExportSummary* summary, ExportLedger* ledger) {
  if (wait && pool_ != nullptr) pool_->WaitIdle();
  std::vector<Converted> done;
  {
    std::lock_guard<std::mutex> lock(*converted_lock_);
    done.swap(*converted_);
  }
  bool ended = false;
  for (const Converted& converted : done) {
    ended = Account(summary, ledger, request.items[converted.index], converted.outcome,
                    converted.folder) ||
            ended;
  }
  return ended;
}

bool ExportEngine::Stopped() { return exchange_.StopRequested(); }

bool ExportEngine::DeviceGone() {
  return device_ != nullptr && device_->GetStatus != nullptr &&
         device_->GetStatus(device_) == POD_STATUS_GONE;
}

ExportOutcome ExportEngine::ExportItem(const ExportItemInfo& item, const std::string& base,
                                       std::string* item_folder) {
  const std::string folder = naming_.Folder(base, item);
  *item_folder = folder;
  // The device went away before the export could start.
  if (device_ == nullptr) return Failed(folder, ExportFailure::kNotOnDevice);
  const int made = PrepareFolder(base, folder);
  if (made != 0)
    return Failed(folder, IsFull(made) ? ExportFailure::kDiskFull : ExportFailure::kFolder);
  if (item.path.Lower().EndsWith(".epub")) return ExportBook(item, folder);
  if (item.picture.to_jpeg) {
    ExportConverted(item, folder);
    return ExportOutcome();
  }
  return ExportFile(item, folder);
}

void ExportEngine::BeginSteps() {
  exchange_.ProgressStep(0);
  last_step_ = 0;
  last_step_time_ = std::chrono::steady_clock::now();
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
  return 0;
}

ExportOutcome ExportEngine::ExportFile(const ExportItemInfo& item, const std::string& folder) {
  const std::string destination = Join(folder, naming_.FileName(item));
  const std::string device_path = item.path.utf8_string();
  int32_t action = kCopyRuleAsk;
  ExportOutcome ended;
  if (export_files::EntryExists(destination)) {
    action = DecideClash(destination);
    if (EndsAtClash(action, destination, &ended)) return ended;
  }
  // Tags go into a temporary copy before it takes its name.
  const bool tagged = settings_.write_tags && export_tags::Taggable(destination);
  if (device_->ExportFileExclusive == nullptr || tagged) {
    std::string temp;
    ExportFailure copied = CopyFile(device_path, destination, &temp);
    if (copied == ExportFailure::kNone && tagged) copied = TagCopy(item, destination, &temp);
    if (copied != ExportFailure::kNone) return Failed(destination, copied);
    return Place(temp, destination, action);
  }
  // The copy takes its final name in one step and replaces a file only under
  // the Replace rule; a clash that appears while it runs is settled by the
  // rule, and the file copied again.
  for (;;) {
    if (action == kCopyRuleReplace && export_files::IsFolderEntry(destination)) {
      return Failed(destination, ExportFailure::kNameTaken);
    }
    const std::string target =
        action == kCopyRuleRename ? export_files::FreeNumberedName(destination) : destination;
    if (target.empty()) return Failed(destination, ExportFailure::kNameTaken);
    BeginSteps();
    int result;
    {
      CallbackScope scope(this);
      auto copy = action == kCopyRuleReplace ? device_->ExportFile : device_->ExportFileExclusive;
      result = copy(device_, device_path.c_str(), target.c_str(), FileProgress);
    }
    if (result != kPodExportExists) {
      return result == kPodExportOk ? Exported(target) : Failed(target, CopyFailure(result));
    }
    if (action == kCopyRuleAsk) {
      action = DecideClash(destination);
      if (EndsAtClash(action, destination, &ended)) return ended;
    } else if (Stopped()) {
      return Failed(destination, ExportFailure::kStopped);
    }
  }
}

void ExportEngine::ExportConverted(const ExportItemInfo& item, const std::string& folder) {
  ExportItemInfo original = item;
  original.picture.to_jpeg = false;
  const std::string destination = Join(folder, naming_.FileName(item));
  // Should the photo not convert, its own file is kept under its own name.
  const std::string fallback = Join(folder, naming_.FileName(original));
  int32_t action = kCopyRuleAsk;
  ExportOutcome ended;
  if (export_files::EntryExists(destination)) {
    action = DecideClash(destination);
    if (EndsAtClash(action, destination, &ended)) {
      // Counted now, as any item settled at its clash.
      std::lock_guard<std::mutex> lock(*converted_lock_);
      converted_->push_back({current_, folder, ended});
      deferred_ = true;
      return;
    }
  }
  std::string heic;
  const ExportFailure copied = CopyFile(item.path.utf8_string(), destination, &heic);
  deferred_ = true;
  if (copied != ExportFailure::kNone) {
    const bool gone =
        (copied == ExportFailure::kTransfer || copied == ExportFailure::kNotOnDevice) &&
        DeviceGone();
    std::lock_guard<std::mutex> lock(*converted_lock_);
    converted_->push_back(
        {current_, folder, Failed(destination, gone ? ExportFailure::kDeviceGone : copied)});
    return;
  }
  if (pool_ == nullptr) {
    pool_ = std::make_unique<WorkerPool>(
        settings_.conversion_workers > 0 ? settings_.conversion_workers : DefaultWorkerCount());
  }
  pool_->Submit([lock = converted_lock_, results = converted_, index = current_, folder, heic,
                 destination, fallback, action, fields = item.fields](bool run) {
    ExportOutcome outcome =
        run ? converted_copy::ConvertAndPlace(heic, destination, fallback, action)
            : Failed(destination, ExportFailure::kStopped);
    if (!run) unlink(heic.c_str());
    if (outcome.kind == ExportOutcome::kExported) SetItemDate(outcome.destination, fields);
    std::lock_guard<std::mutex> guard(*lock);
    results->push_back({index, folder, outcome});
  });
}

ExportFailure ExportEngine::CopyFile(const std::string& device_path, const std::string& destination,
                                     std::string* temp) {
  int fd = glidepath::CreateSiblingTemp(destination, temp);
  if (fd < 0) return WriteFailure(errno);
  close(fd);
  BeginSteps();
  int result;
  {
    CallbackScope scope(this);
    result = device_->ExportFile(device_, device_path.c_str(), temp->c_str(), FileProgress);
  }
  if (result != kPodExportOk) {
    unlink(temp->c_str());
    return CopyFailure(result);
  }
  return ExportFailure::kNone;
}

ExportFailure ExportEngine::TagCopy(const ExportItemInfo& item, const std::string& destination,
                                    std::string* temp) {
  if (export_tags::WriteTags(*temp, destination, item) != export_tags::TagResult::kNotSaved)
    return ExportFailure::kNone;
  // TagLib may have left the copy half rewritten: it is made again, untagged.
  unlink(temp->c_str());
  return CopyFile(item.path.utf8_string(), destination, temp);
}

ExportOutcome ExportEngine::ExportBook(const ExportItemInfo& item, const std::string& folder) {
  const std::string destination = Join(folder, naming_.BookFileName(item));
  int32_t action = kCopyRuleAsk;
  ExportOutcome ended;
  if (export_files::EntryExists(destination)) {
    action = DecideClash(destination);
    if (EndsAtClash(action, destination, &ended)) return ended;
  }
  const std::string device_path = item.path.utf8_string();
  const std::string staging = glidepath::CreateSiblingTempDir(destination);
  if (staging.empty()) return Failed(destination, WriteFailure(errno));
  BeginSteps();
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
  std::string temp;
  if (result == kPodExportNoSource) {
    // Not a folder after all: a book kept as one EPUB file is copied as it is.
    glidepath::RemoveTree(staging);
    ExportFailure copied = CopyFile(device_path, destination, &temp);
    if (copied != ExportFailure::kNone) return Failed(destination, copied);
    return Place(temp, destination, action);
  }
  if (result != kPodExportOk) {
    glidepath::RemoveTree(staging);
    return Failed(destination, CopyFailure(result));
  }
  int fd = glidepath::CreateSiblingTemp(destination, &temp);
  if (fd < 0) {
    const int error = errno;
    glidepath::RemoveTree(staging);
    return Failed(destination, WriteFailure(error));
  }
  close(fd);
  errno = 0;
  const int packed = HM_CreateEpubFromDir((staging + "/").c_str(), temp.c_str());
  const bool full = packed != 0 && (IsFull(errno) || TooLittleRoomFor(folder, staging));
  glidepath::RemoveTree(staging);
  if (packed != 0) {
    unlink(temp.c_str());
    return Failed(destination, full ? ExportFailure::kDiskFull : ExportFailure::kPack);
  }
  exchange_.ProgressStep(10000);
  return Place(temp, destination, action);
}

int32_t ExportEngine::DecideClash(const std::string& destination) {
  if (IsAnswer(settings_.copy_rule)) return settings_.copy_rule;
  if (IsAnswer(apply_to_all_rule_)) return apply_to_all_rule_;
  FileExistData question;
  question.path = wxString::FromUTF8(destination);
  exchange_.FileExists(question);
  if (Stopped()) return kCopyRuleAsk;
  const int32_t action = IsAnswer(question.action) ? question.action : kCopyRuleSkip;
  if (question.apply_to_all) apply_to_all_rule_ = action;
  return action;
}

ExportOutcome ExportEngine::Place(const std::string& temp, const std::string& destination,
                                  int32_t action) {
  if (action == kCopyRuleAsk) {
    // No clash before the copy: the name is taken only if it is still free.
    const int placed = glidepath::RenameNoReplace(temp, destination);
    if (placed == 0) return Exported(destination);
    if (placed != EEXIST) {
      unlink(temp.c_str());
      return Failed(destination, WriteFailure(placed));
    }
    action = DecideClash(destination);
    ExportOutcome ended;
    if (EndsAtClash(action, destination, &ended)) {
      unlink(temp.c_str());
      return ended;
    }
  }
  if (action == kCopyRuleReplace) {
    const int placed = export_files::RenameReplace(temp, destination);
    if (placed == 0) return Exported(destination);
    unlink(temp.c_str());
    return Failed(destination, placed == EISDIR || placed == ENOTEMPTY || placed == EEXIST
                                   ? ExportFailure::kNameTaken
                                   : WriteFailure(placed));
  }
  const std::string renamed = export_files::AutoRename(temp, destination);
  if (!renamed.empty()) return Exported(renamed);
  const int error = errno;
  unlink(temp.c_str());
  return Failed(destination,
                error == ENAMETOOLONG ? ExportFailure::kNameTaken : WriteFailure(error));
}

int ExportEngine::OnProgress(uint64_t total, uint64_t done, uint8_t state) {
  if (Stopped()) return -1;
  const uint32_t step = ExportStepValue(total, done, state);
  const auto now = std::chrono::steady_clock::now();
  if (step == last_step_) return 0;
  if (state != 1 && now - last_step_time_ < settings_.progress_interval) return 0;
  last_step_ = step;
  last_step_time_ = now;
  exchange_.ProgressStep(step);
  return Stopped() ? -1 : 0;
}

int ExportEngine::FileProgress(uint64_t total, uint64_t done, uint8_t state, void*) {
  return t_engine != nullptr ? t_engine->OnProgress(total, done, state) : 0;
}

int ExportEngine::FolderProgress(uint64_t, uint64_t, uint8_t, void*) {
  return t_engine != nullptr && t_engine->Stopped() ? -1 : 0;
}
