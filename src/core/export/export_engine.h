// SPDX-License-Identifier: GPL-3.0-or-later
// The steps of one export, without windows: names from titles, sub-folders
// for collections and playlists, the clash rule, the copy through the device
// library, book folders packed into EPUB files, and the closing counts.
// Everything it needs from the user goes through an ExportExchange.
#ifndef GLIDEPATH_CORE_EXPORT_EXPORT_ENGINE_H
#define GLIDEPATH_CORE_EXPORT_EXPORT_ENGINE_H

#include <glidepath/pod_device.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <wx/string.h>

#include "core/export/disk_names.h"
#include "core/export/export_files.h"
#include "core/export/export_memory.h"
#include "core/export/export_naming.h"
#include "core/export/export_plan.h"
#include "core/export/export_report.h"
#include "core/export/export_request.h"
#include "core/export/name_pattern.h"
#include "core/export/picture_export.h"

class ExportLedger;
class ExportReadAhead;
class WorkerPool;

/// The item about to be exported, for the progress line.
struct ExportPosition {
  int number = 0;  // from 1
  int total = 0;
  wxString title;
};

/// How far the whole export has come.
struct ExportProgress {
  /// Items settled (exported, skipped or failed) and all of them.
  int items_done = 0;
  int items_total = 0;
  /// Bytes of the items settled and of the file being copied, and of all
  /// the items whose size the catalogue gives.
  uint64_t bytes_done = 0;
  uint64_t bytes_total = 0;

  /// The whole export in hundredths of a percent, 0 to 10000: by bytes where
  /// the sizes are known, else by items.
  uint32_t step() const;
};

/// The file-exists question and its answer.
struct FileExistData {
  /// Full path of the file or folder that already has the name.
  wxString path;
  /// The answer: a CopyRule value, rename, replace or skip. Anything else
  /// counts as skip.
  int32_t action = 3;
  /// The answer holds for the later clashes of this export.
  bool apply_to_all = false;
};

enum class ExportEnd {
  kCompleted,   // every item was tried
  kStopped,     // the stop flag ended it
  kDiskFull,    // the destination filled up; the remaining items were not tried
  kDeviceGone,  // the device was unplugged; the remaining items were not tried
  // The destination cannot be written, so no item could be: the remaining
  // items were not tried.
  kReadOnly,      // a read-only file system
  kNotAFolder,    // the export folder's path leads to a file
  kNoPermission,  // writing there is not permitted
};

struct ExportSummary {
  int exported = 0;
  int skipped = 0;
  int failed = 0;
  /// Items never reached because the export ended early.
  int not_tried = 0;
  ExportEnd end = ExportEnd::kCompleted;
  /// Destination folder of the last item reached (UTF-8).
  std::string folder;
  ExportReport report;

  /// Whether the counts must be shown whatever the "show finished" option says.
  bool NeedsReport() const { return failed > 0 || end != ExportEnd::kCompleted; }
};

enum class ExportFailure {
  kNone,
  kFolder,       // the export folder or a sub-folder could not be made
  kDevicePath,   // the device refused the path
  kNotOnDevice,  // missing or unreadable on the device
  kTransfer,     // the transfer broke off or came out short
  kWrite,        // the copy could not be written here
  kDiskFull,
  kStopped,       // the export was stopped during this item
  kPack,          // the book folder could not be packed
  kNameTaken,     // no free name, or a folder where a file should be replaced
  kDeviceGone,    // the device was unplugged during or before this item
  kReadOnly,      // the destination is on a read-only file system
  kNotAFolder,    // the export folder's path leads to a file
  kNoPermission,  // writing into the destination is not permitted
};

/// The end an item's failure puts to the whole export; kCompleted when the
/// export goes on with the next item.
ExportEnd EndAfter(ExportFailure failure);

/// English description for the command line.
const char* DescribeFailure(ExportFailure failure);

/// How one item ended, as the command line reports it.
struct ExportOutcome {
  enum Kind { kExported, kSkipped, kFailed };
  Kind kind = kFailed;
  /// The exported file, or the name it would have had (UTF-8).
  std::string destination;
  ExportFailure failure = ExportFailure::kNone;
  /// Skipped as exported by an earlier export; `destination` is where it went.
  bool before = false;
  /// Bytes of the exported file.
  uint64_t bytes = 0;
  /// The file has the item's date; false when it has none to take or the
  /// disk did not keep it.
  bool dated = false;
};

/// The engine's four questions to the user, plus the stop flag it reads. The
/// window's worker answers them through the handshake with the window
/// thread; tests and the command line answer directly.
class ExportExchange {
 public:
  virtual ~ExportExchange() = default;
  /// Before each item.
  virtual void CurrentFile(const ExportPosition& position) = 0;
  /// The name is taken and the copy rule is to ask: fill in the answer.
  virtual void FileExists(FileExistData& question) = 0;
  /// Progress of the whole export, at most once per progress interval
  /// while it runs.
  virtual void ProgressStep(const ExportProgress& progress) = 0;
  /// Once at the end, however the export ended.
  virtual void Finished(const ExportSummary& summary) = 0;
  /// True ends the export at the next check: before each item, after each
  /// question, during and after each copy, between the files of a book folder.
  virtual bool StopRequested() = 0;
  /// Each item once settled.
  virtual void Settled(const ExportItemInfo& /*item*/, const ExportOutcome& /*outcome*/) {}
};

/// Progress value of a copy: done / total in hundredths of a percent, 10000
/// once finished, 0 for an unknown state or an empty total.
uint32_t ExportStepValue(uint64_t total, uint64_t done, uint8_t state);

/// Sets the access and modification times of the file open as `fd`, or
/// when `fd` is -1 of `path`, a link not followed; 0 or -1 with errno set.
int SetFileTimes(int fd, const char* path, const struct timespec times[2]);

struct ExportSettings {
  /// The CopyRule of the options.
  int32_t copy_rule = 0;
  /// Least time between two progress reports (current file and steps):
  /// enough for a smooth bar, rare enough to cost nothing next to the copy
  /// even when the files are small.
  std::chrono::milliseconds progress_interval{40};
  /// Folder and name patterns; an empty one is off.
  name_pattern::NamePatterns patterns;
  /// Tells which names the destination's file system takes; tests put in
  /// their own.
  disk_names::NameRules (*name_rules)(const std::string& folder) = disk_names::DetectNameRules;
  /// Sets a file's access and modification times (SetFileTimes); tests put
  /// in a disk that ignores it.
  int (*set_times)(int fd, const char* path, const struct timespec times[2]) = SetFileTimes;
  ExportMemorySettings memory;
  /// Write the catalogue's titles and tags into exported songs (a player's
  /// database knows them better than its files do).
  bool write_tags = false;
  /// Live Photos, edits and HEIC conversion in picture exports.
  picture_export::PictureOptions pictures;
  /// Threads converting HEIC photos beside the copy; 0 for one per core.
  int conversion_workers = 0;
  /// Read the next file on a second device connection while one is written
  /// (devices that have one); off only to measure what it brings.
  bool read_ahead = true;
};

class ExportLedger;

class ExportEngine {
 public:
  ExportEngine(PodDevice* device, ExportExchange& exchange, ExportSettings settings = {});
  ~ExportEngine();
  ExportEngine(const ExportEngine&) = delete;
  ExportEngine& operator=(const ExportEngine&) = delete;

  /// Exports every item of the request into its folder; "Apply to all"
  /// answers last for this call only.
  ExportSummary Run(const ExportCatalogInfo& request);

 private:
  class CallbackScope;

  bool Stopped();
  /// Whether the device went away: after a failed item the rest cannot come.
  bool DeviceGone();
  ExportOutcome ExportItem(const ExportItemInfo& item, const ExportPlan::Entry& entry,
                           const std::string& base);
  /// Settles a clash with a file that was there before the export: true,
  /// with the item's outcome, when the item ends there; else `action` is the
  /// rule for its name.
  bool EndsBeforeCopy(const ExportPlan::Entry& entry, const std::string& destination,
                      int32_t* action, ExportOutcome* ended);
  ExportOutcome ExportFile(const ExportItemInfo& item, const ExportPlan::Entry& entry);
  ExportOutcome ExportBook(const ExportItemInfo& item, const ExportPlan::Entry& entry);
  /// Copies a HEIC photo and hands it to the conversion pool; its outcome
  /// comes with SettleConversions unless it ends before the pool.
  ExportOutcome ExportConverted(const ExportItemInfo& item, const ExportPlan::Entry& entry);
  /// On a conversion thread: the JPEG made from the copy `heic` and given
  /// its name without a question (a clash was settled before the copy; one
  /// met since is numbered). A photo that does not convert keeps its own
  /// file under its own name.
  ExportOutcome Convert(export_files::TempFile& heic, uint64_t heic_bytes,
                        const ExportItemInfo& item, const ExportPlan::Entry& entry,
                        const std::string& destination, int32_t action);
  /// Counts an item's outcome; true when it ends the export.
  bool Account(ExportSummary* summary, const ExportCatalogInfo& request, size_t index,
               const ExportOutcome& outcome);
  /// Counts the conversions that ended, after waiting for all when `wait`;
  /// true when one ended the export.
  bool SettleConversions(bool wait, const ExportCatalogInfo& request, ExportSummary* summary);
  /// Copies a device file into a fresh temporary beside `destination` and
  /// checks that it holds every byte read; `bytes` gets their number. A
  /// `named` temporary can be opened by its path (by the tag writer).
  ExportFailure CopyToTemp(const std::string& device_path, const std::string& destination,
                           bool named, export_files::TempFile* temp, uint64_t* bytes);
  /// Between the copy and its name: writes the item's tags into the named
  /// temporary copy. A copy that takes no tags stays as it came; one whose
  /// tags could not be saved is copied again, untagged. `bytes` follows.
  ExportFailure TagCopy(const ExportItemInfo& item, const std::string& destination,
                        export_files::TempFile* temp, uint64_t* bytes);
  /// The steps that follow a whole temporary copy: the final name under the
  /// clash rule, a look that the file is there whole, the item's date.
  /// Off the export's thread (`may_ask` false) a name taken meanwhile is
  /// numbered without a question.
  ExportOutcome Finish(export_files::TempFile& temp, uint64_t bytes, const ExportItemInfo& item,
                       const ExportPlan::Entry& entry, const std::string& destination,
                       int32_t action, bool may_ask = true);
  /// The rule for a clash on `destination`: the options' rule, the answer
  /// given with "Apply to all", or the user's answer. 0 when stopped.
  int32_t DecideClash(const std::string& destination);
  /// Gives a finished temporary copy its name under the clash rule.
  ExportOutcome Place(export_files::TempFile& temp, const std::string& destination, int32_t action,
                      const ExportPlan::Entry& entry, bool may_ask);
  /// Whether the placed file is there with all its bytes, and its date set
  /// and kept; `fd` is the file's while it is open, else -1.
  ExportOutcome Check(ExportOutcome placed, int fd, uint64_t bytes, const ExportItemInfo& item);
  /// Makes an item's folder and the folders between it and the export
  /// folder once per export, sweeping out the temporaries an ended export
  /// left there. 0 or an errno value.
  int PrepareFolder(const std::string& base, const std::string& folder);
  /// Reports the current file and the progress when the interval has passed
  /// since the last report, or at once when `now`.
  void Report(bool now);
  void BeginFile();
  /// Has the item after `current` read ahead.
  void AskAhead(const ExportCatalogInfo& request, int current);
  int OnProgress(uint64_t total, uint64_t done, uint8_t state);

  static int FileProgress(uint64_t total, uint64_t done, uint8_t state, void* user);
  static int FolderProgress(uint64_t total, uint64_t done, uint8_t state, void* user);

  PodDevice* device_;
  ExportExchange& exchange_;
  ExportSettings settings_;
  int32_t apply_to_all_rule_ = 0;
  disk_names::NameRules rules_ = disk_names::NameRules::kPosix;
  ExportPlan plan_;
  ExportLedger* ledger_ = nullptr;
  std::set<std::string> prepared_folders_;
  /// Folders that were empty when the export came to them: no file of
  /// theirs was there before it.
  std::set<std::string> empty_folders_;

  ExportProgress progress_;
  /// Size the catalogue gives for the item being exported, and the bytes of
  /// it copied so far.
  uint64_t item_size_ = 0;
  uint64_t item_done_ = 0;
  /// The current file still to be reported.
  bool position_pending_ = false;
  ExportPosition position_;
  /// When progress was last reported; whether it ever was.
  std::chrono::steady_clock::time_point last_report_;
  bool reported_ = false;
  /// The item being exported; a converted one is counted once converted.
  size_t current_ = 0;
  bool deferred_ = false;
  /// The next file's reading on the device's other connection, and the
  /// item it was asked for (-1: none).
  std::unique_ptr<ExportReadAhead> ahead_;
  int asked_ = -1;
  /// How the items whose file a later one shares ended, for that one's entry.
  std::map<size_t, ExportOutcome> shared_;
  struct Converted {
    size_t index;
    ExportOutcome outcome;
  };
  /// Conversions that ended, filled by the pool's threads.
  std::mutex converted_lock_;
  std::vector<Converted> converted_;
  /// Last, so that it goes first: its tasks use the engine.
  std::unique_ptr<WorkerPool> pool_;
};

#endif
