// The steps of one export, without windows: names from titles, sub-folders
// for collections and playlists, the clash rule, the copy through the device
// library, book folders packed into EPUB files, and the closing counts.
// Everything it needs from the user goes through an ExportExchange.
#ifndef GLIDEPATH_CORE_EXPORT_EXPORT_ENGINE_H
#define GLIDEPATH_CORE_EXPORT_EXPORT_ENGINE_H

#include <glidepath/pod_device.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <wx/string.h>

#include "core/export/disk_names.h"
#include "core/export/export_memory.h"
#include "core/export/export_naming.h"
#include "core/export/export_report.h"
#include "core/export/export_request.h"
#include "core/export/name_pattern.h"
#include "core/export/picture_export.h"

class ExportLedger;
class WorkerPool;

/// The item about to be exported, for the progress line.
struct ExportPosition {
  int number = 0;  // from 1
  int total = 0;
  wxString title;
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
  kStopped,     // the export was stopped during this item
  kPack,        // the book folder could not be packed
  kNameTaken,   // no free name, or a folder where a file should be replaced
  kDeviceGone,  // the device was unplugged during or before this item
};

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
  /// Progress of the current file in hundredths of a percent, 0 to 10000.
  virtual void ProgressStep(uint32_t step) = 0;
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

struct ExportSettings {
  /// The CopyRule of the options.
  int32_t copy_rule = 0;
  /// Least time between two progress steps within one file: enough for a
  /// smooth bar, rare enough to cost nothing next to the copy.
  std::chrono::milliseconds progress_interval{40};
  /// Folder and name patterns; an empty one is off.
  name_pattern::NamePatterns patterns;
  /// Tells which names the destination's file system takes; tests put in
  /// their own.
  disk_names::NameRules (*name_rules)(const std::string& folder) = disk_names::DetectNameRules;
  ExportMemorySettings memory;
  /// Write the catalogue's titles and tags into exported songs (a player's
  /// database knows them better than its files do).
  bool write_tags = false;
  /// Live Photos, edits and HEIC conversion in picture exports.
  picture_export::PictureOptions pictures;
  /// Threads converting HEIC photos beside the copy; 0 for one per core.
  int conversion_workers = 0;
};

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
  ExportOutcome ExportItem(const ExportItemInfo& item, const std::string& folder,
                           std::string* item_folder);
  ExportOutcome ExportFile(const ExportItemInfo& item, const std::string& folder);
  ExportOutcome ExportBook(const ExportItemInfo& item, const std::string& folder);
  /// Copies a HEIC photo and hands it to the conversion pool; its outcome
  /// comes with SettleConversions.
  void ExportConverted(const ExportItemInfo& item, const std::string& folder);
  /// Counts an item's outcome; true when it ends the export.
  bool Account(ExportSummary* summary, ExportLedger* ledger, const ExportItemInfo& item,
               const ExportOutcome& outcome, const std::string& folder);
  /// Counts the conversions that ended, after waiting for all when `wait`;
  /// true when one ended the export.
  bool SettleConversions(bool wait, const ExportCatalogInfo& request, ExportSummary* summary,
                         ExportLedger* ledger);
  /// Copies a device file to a fresh temporary name beside `destination`.
  ExportFailure CopyFile(const std::string& device_path, const std::string& destination,
                         std::string* temp);
  /// Between the copy and its rename: writes the item's tags into the
  /// temporary copy when the settings ask for it. A copy that takes no tags
  /// stays as it came; one whose tags could not be saved is copied again.
  ExportFailure TagCopy(const ExportItemInfo& item, const std::string& destination,
                        std::string* temp);
  /// The rule for a clash on `destination`: the options' rule, the answer
  /// given with "Apply to all", or the user's answer. 0 when stopped.
  int32_t DecideClash(const std::string& destination);
  /// Moves a finished temporary copy to its name under the clash rule.
  ExportOutcome Place(const std::string& temp, const std::string& destination, int32_t action);
  /// Makes an item's folder and the folders between it and the export
  /// folder once per export, sweeping out the temporaries an ended export
  /// left there. 0 or an errno value.
  int PrepareFolder(const std::string& base, const std::string& folder);
  /// A new file's progress starts at 0.
  void BeginSteps();
  int OnProgress(uint64_t total, uint64_t done, uint8_t state);

  static int FileProgress(uint64_t total, uint64_t done, uint8_t state, void* user);
  static int FolderProgress(uint64_t total, uint64_t done, uint8_t state, void* user);

  PodDevice* device_;
  ExportExchange& exchange_;
  ExportSettings settings_;
  int32_t apply_to_all_rule_ = 0;
  ExportNaming naming_;
  std::set<std::string> prepared_folders_;
  uint32_t last_step_ = 0;
  /// The item being exported; a converted one is counted once converted.
  size_t current_ = 0;
  bool deferred_ = false;
  struct Converted {
    size_t index;
    std::string folder;
    ExportOutcome outcome;
  };
  /// Conversions that ended, filled by the pool's threads.
  std::shared_ptr<std::mutex> converted_lock_ = std::make_shared<std::mutex>();
  std::shared_ptr<std::vector<Converted>> converted_ = std::make_shared<std::vector<Converted>>();
  std::unique_ptr<WorkerPool> pool_;
  /// When the last step was reported.
  std::chrono::steady_clock::time_point last_step_time_;
};

#endif
