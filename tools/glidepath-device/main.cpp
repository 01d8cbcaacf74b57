// glidepath-device: the device library from the command line.
//   glidepath-device --version
//   glidepath-device list [--device DIR]...
//   glidepath-device info DEVICE
//   glidepath-device catalog DEVICE CATEGORY
//   glidepath-device export DEVICE CATEGORY DEST [--playlist NAME | --collection NAME]
//                           [--rule rename|replace|skip] [--only-new] [--memory FILE]
//                           [--folder-pattern PATTERN] [--name-pattern PATTERN] [--write-tags]
//                           [--album NAME [--index N]] [--hidden] [--live-still]
//                           [--convert-heic] [--edited original|edited|both]
//   glidepath-device pair DEVICE
// DEVICE is a folder or a USB device identifier. Property lists are printed
// as XML; an error is one line on standard error and a non-zero exit.
#include <glidepath/ipod_reader.h>
#include <glidepath/local_files.h>
#include <glidepath/pod_device.h>
#include <glidepath/usb_stack.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <wx/init.h>

#include "core/device/device_messages.h"
#include "core/domain/option_data.h"
#include "core/export/export_engine.h"
#include "core/export/export_files.h"
#include "core/export/export_memory.h"
#include "core/export/export_reader.h"
#include "core/export/name_pattern.h"
#include "core/pictures/camera_roll_rules.h"
#include "plist_values.h"

namespace {

constexpr const char* kUsage =
    "usage: glidepath-device --version\n"
    "       glidepath-device list [--device DIR]...\n"
    "       glidepath-device info DEVICE\n"
    "       glidepath-device catalog DEVICE CATEGORY\n"
    "       glidepath-device export DEVICE CATEGORY DEST [--playlist NAME | --collection NAME]\n"
    "                               [--rule rename|replace|skip] [--only-new] [--memory FILE]\n"
    "                               [--folder-pattern PATTERN] [--name-pattern PATTERN]\n"
    "                               [--write-tags]\n"
    "                               [--album NAME [--index N]] [--hidden] [--live-still]\n"
    "                               [--convert-heic] [--edited original|edited|both]\n"
    "       glidepath-device pair DEVICE\n"
    "CATEGORY: music movies tvshows podcasts audiobooks books ringtones playlists\n"
    "          voicememos cameraroll photos\n"
    "PATTERN:  music-like categories {artist} {album} {title} {track} {year} {genre},\n"
    "          {track:02} pads with zeros; pictures (folders only) {year} {month} {day}\n";

using Getter = plist_t (*)(PodDevice*, uint32_t, uint32_t);
using Reader = void (*)(ExportItemList&, plist_t);

// The export codes are a local stand-in for the category table.
struct CategoryName {
  const char* name;
  Getter PodDevice::*getter;
  int32_t export_type;
  Reader reader;
};

const CategoryName kCategories[] = {
    {"music", &PodDevice::GetMusicList, kCategoryMusic, export_reader::GetExportList},
    {"movies", &PodDevice::GetMovieList, kCategoryMovies, export_reader::GetExportList},
    {"tvshows", &PodDevice::GetTVShowList, kCategoryTVShows, export_reader::GetExportList},
    {"podcasts", &PodDevice::GetPodcastList, kCategoryPodcasts, export_reader::GetExportList},
    {"audiobooks", &PodDevice::GetAudiobookList, kCategoryAudiobooks, export_reader::GetExportList},
    {"books", &PodDevice::GetBookList, kCategoryBooks, export_reader::GetBookExportList},
    {"ringtones", &PodDevice::GetRingtoneList, kCategoryRingtones, export_reader::GetExportList},
    {"playlists", &PodDevice::GetPlaylistList, kCategoryPlaylists,
     export_reader::GetPlaylistExportList},
    {"voicememos", &PodDevice::GetVoiceMemoList, kCategoryVoiceMemos,
     export_reader::GetVoiceMemoExportList},
    {"cameraroll", &PodDevice::GetCameraRollList, kCategoryCameraRoll,
     export_reader::GetPictureExportList},
    {"photos", &PodDevice::GetPhotoList, kCategoryPhotos, export_reader::GetPictureExportList},
};

const CategoryName* FindCategory(const std::string& name) {
  for (const CategoryName& known : kCategories) {
    if (name == known.name) return &known;
  }
  return nullptr;
}

int Fail(const std::string& message) {
  fprintf(stderr, "glidepath-device: %s\n", message.c_str());
  return 1;
}

// Said when usbmuxd does not answer, in place of an empty list of devices.
constexpr const char* kUsbmuxdSilent =
    "usbmuxd is not running, so no USB device can be reached. It starts by itself when a device "
    "is plugged in; if one is, install it (Debian's package: sudo apt install usbmuxd) and start "
    "it (sudo systemctl start usbmuxd)";

// A device the library cannot find: unplugged, or out of reach without usbmuxd.
std::string NotConnected(const std::string& id) {
  std::string message = "no device " + id + " is connected";
  if (!glidepath::UsbmuxdAnswers()) message += ": " + std::string(kUsbmuxdSilent);
  return message;
}

std::string SecureSessionFailed(const std::string& id) {
  return "the secure connection to device " + id + " failed: its TLS handshake did not succeed. " +
         SecureSessionAdvice(glidepath::UsbLibraryVersion()).utf8_string();
}

// Texts from a device may carry terminal control sequences: every control
// character is shown as U+FFFD, so that none reaches the terminal. Tabs and
// line breaks are kept where they lay out the output, and replaced inside
// the fields of a line.
std::string Printable(const std::string& text, bool keep_layout) {
  const char kReplacement[] = "\xef\xbf\xbd";
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool layout = c == '\t' || c == '\n' || c == '\r';
    // C1 controls in their UTF-8 form (U+0080 to U+009F).
    bool c1 = c == 0xc2 && i + 1 < text.size() &&
              (static_cast<unsigned char>(text[i + 1]) & 0xe0) == 0x80;
    if ((c < 0x20 && !(layout && keep_layout)) || c == 0x7f || c1) {
      out += kReplacement;
      if (c1) ++i;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

void PrintXml(plist_t node) {
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(node, &xml, &length);
  if (xml != nullptr) fputs(Printable(std::string(xml, length), true).c_str(), stdout);
  free(xml);
}

// One device, opened for as long as the command runs. A USB device and a
// player in disk mode get a working folder of their own that goes away with
// it.
class OpenDevice {
 public:
  explicit OpenDevice(PodDeviceService* service) : service_(service) {}
  ~OpenDevice() {
    if (device_ != nullptr) service_->FreeDevice(service_, device_);
    if (!work_folder_.empty()) glidepath::RemoveTree(work_folder_);
  }

  bool Open(const std::string& id, std::string* error) {
    struct stat st;
    bool folder = stat(id.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (!folder && id.find('/') != std::string::npos) {
      *error = "no such folder: " + id;
      return false;
    }
    device_ = service_->CreateDevice(service_, id.c_str(), folder ? "path" : "usb");
    if (device_ == nullptr) {
      *error = "cannot use device " + id;
      return false;
    }
    work_folder_ = glidepath::MakeTempDir("glidepath-device");
    if (work_folder_.empty()) {
      *error = "cannot make a working folder";
      return false;
    }
    const int result = device_->Init(device_, work_folder_.c_str());
    const int status = device_->GetStatus(device_);
    if (result == 0) return true;
    if (result == 3) {
      *error = NotConnected(id);
    } else if (status == POD_STATUS_PASSCODE) {
      *error = "device " + id + " is locked with its passcode: unlock it and retry";
    } else if (status == POD_STATUS_TRUST_PENDING || status == POD_STATUS_TRUST_DENIED) {
      *error = "device " + id + " does not trust this computer yet: run 'glidepath-device pair " +
               id + "' and tap Trust on the device";
    } else if (status == POD_STATUS_SECURE_SESSION_FAILED) {
      *error = SecureSessionFailed(id);
    } else {
      *error = "cannot open device " + id;
    }
    return false;
  }

  PodDevice* get() const { return device_; }

  /// Says once, on standard error, that a player's database could not be
  /// read and its music is listed from the files.
  void TellUnreadable() {
    if (told_) return;
    told_ = true;
    plist_t info = device_->GetInfo(device_);
    plist_t node = glidepath::DictItem(info, kPodInfoDatabaseUnreadable);
    uint8_t unreadable = 0;
    if (node != nullptr && plist_get_node_type(node) == PLIST_BOOLEAN)
      plist_get_bool_val(node, &unreadable);
    plist_free(info);
    if (unreadable != 0) {
      fputs(
          "glidepath-device: this player's database could not be read; its music is listed "
          "by the files' own tags, without playlists\n",
          stderr);
    }
  }

 private:
  bool told_ = false;
  PodDeviceService* service_;
  PodDevice* device_ = nullptr;
  std::string work_folder_;
};

int List(PodDeviceService* service, int argc, char** argv) {
  for (int i = 2; i < argc; ++i) {
    if (strcmp(argv[i], "--device") != 0 || i + 1 >= argc)
      return Fail(std::string("bad argument: ") + argv[i]);
    PodDeviceServiceAddFolder(service, argv[++i]);
  }
  plist_t list = service->GetDeviceList(service);
  if (!service->UsbmuxdAnswered(service)) fprintf(stderr, "glidepath-device: %s\n", kUsbmuxdSilent);
  for (uint32_t i = 0; list != nullptr && i < plist_array_get_size(list); ++i) {
    plist_t entry = plist_array_get_item(list, i);
    std::string type = glidepath::DictString(entry, "type"),
                value = glidepath::DictString(entry, "value");
    PodDevice* device = service->CreateDevice(service, value.c_str(), type.c_str());
    plist_t info = device != nullptr ? device->GetInfo(device) : nullptr;
    printf("%s\t%s\t%s\n", Printable(type, false).c_str(), Printable(value, false).c_str(),
           Printable(glidepath::DictString(info, "DeviceName"), false).c_str());
    plist_free(info);
    if (device != nullptr) service->FreeDevice(service, device);
  }
  plist_free(list);
  return 0;
}

int Info(PodDeviceService* service, const std::string& id) {
  OpenDevice device(service);
  std::string error;
  if (!device.Open(id, &error)) return Fail(error);
  device.TellUnreadable();
  plist_t info = device.get()->GetInfo(device.get());
  if (info == nullptr) return Fail("cannot read device " + id);
  PrintXml(info);
  plist_free(info);
  return 0;
}

int Catalog(PodDeviceService* service, const std::string& id, const std::string& category) {
  const CategoryName* chosen = FindCategory(category);
  if (chosen == nullptr) return Fail("unknown category: " + category);
  OpenDevice device(service);
  std::string error;
  if (!device.Open(id, &error)) return Fail(error);
  device.TellUnreadable();
  plist_t catalog = (device.get()->*(chosen->getter))(device.get(), 0, 0);
  if (catalog == nullptr) {
    fprintf(stderr, "glidepath-device: the device holds no %s\n", category.c_str());
    return 0;
  }
  PrintXml(catalog);
  plist_free(catalog);
  return 0;
}

// Ctrl-C or a termination request stops an export between two steps, so
// that no partial file is left behind.
std::atomic<bool> g_interrupted{false};

void OnInterrupt(int) { g_interrupted = true; }

void StopOnInterrupt() {
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// Answers an export's questions from the command line: without a rule a
// clash is skipped; every file is reported on a line of its own.
class TerminalExchange : public ExportExchange {
 public:
  explicit TerminalExchange(const std::string& folder) : folder_(folder) {}

  void CurrentFile(const ExportPosition&) override {}
  void FileExists(FileExistData& question) override { question.action = kCopyRuleSkip; }
  void ProgressStep(uint32_t) override {}
  void Finished(const ExportSummary&) override {}
  bool StopRequested() override { return g_interrupted; }

  void Settled(const ExportItemInfo&, const ExportOutcome& outcome) override {
    std::string shown = Printable(Relative(outcome.destination), false);
    switch (outcome.kind) {
      case ExportOutcome::kExported:
        printf("exported: %s\n", shown.c_str());
        break;
      case ExportOutcome::kSkipped:
        printf(outcome.before ? "skipped: %s (exported before)\n"
                              : "skipped: %s (a file of that name exists)\n",
               shown.c_str());
        break;
      case ExportOutcome::kFailed:
        printf("failed: %s (%s)\n", shown.c_str(), DescribeFailure(outcome.failure));
        break;
    }
    fflush(stdout);
  }

 private:
  // The path below the destination folder, as the user named it.
  std::string Relative(const std::string& path) const {
    if (path.compare(0, folder_.size(), folder_) != 0) return path;
    size_t start = folder_.size();
    while (start < path.size() && path[start] == '/') ++start;
    return path.substr(start);
  }

  std::string folder_;
};

struct ExportOptions {
  std::string device, category, folder;
  const char* group_option = nullptr;  // --playlist or --collection
  std::string group;
  int32_t rule = kCopyRuleAsk;
  const char* folder_pattern = nullptr;
  const char* name_pattern = nullptr;
  bool only_new = false;
  bool write_tags = false;
  std::string memory;  // "" for the program's own
  // Camera roll.
  const char* album = nullptr;
  int index = 0;  // among albums of the same name, from 1; 0 when not given
  bool hidden = false;
  picture_export::PictureOptions pictures;
};

// Returns "" when the arguments are usable, else what is wrong with them.
std::string ParseExport(int argc, char** argv, ExportOptions* options) {
  std::vector<std::string> positional;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--playlist" || arg == "--collection") {
      if (i + 1 >= argc) return arg + " needs a NAME";
      if (options->group_option != nullptr) return "give one --playlist or --collection";
      options->group_option = argv[i];
      options->group = argv[++i];
    } else if (arg == "--rule") {
      std::string rule = i + 1 < argc ? argv[++i] : "";
      if (rule == "rename") {
        options->rule = kCopyRuleRename;
      } else if (rule == "replace") {
        options->rule = kCopyRuleReplace;
      } else if (rule == "skip") {
        options->rule = kCopyRuleSkip;
      } else {
        return "--rule takes rename, replace or skip";
      }
    } else if (arg == "--folder-pattern" || arg == "--name-pattern") {
      if (i + 1 >= argc) return arg + " needs a PATTERN";
      (arg == "--folder-pattern" ? options->folder_pattern : options->name_pattern) = argv[++i];
    } else if (arg == "--only-new") {
      options->only_new = true;
    } else if (arg == "--write-tags") {
      options->write_tags = true;
    } else if (arg == "--album") {
      if (i + 1 >= argc) return "--album needs a NAME";
      options->album = argv[++i];
    } else if (arg == "--index") {
      const std::string number = i + 1 < argc ? argv[++i] : "";
      char* end = nullptr;
      const long value = strtol(number.c_str(), &end, 10);
      if (number.empty() || *end != '\0' || value < 1 || value > 1000000) {
        return "--index takes a number from 1";
      }
      options->index = static_cast<int>(value);
    } else if (arg == "--hidden") {
      options->hidden = true;
    } else if (arg == "--live-still") {
      options->pictures.live_still = true;
    } else if (arg == "--convert-heic") {
      options->pictures.convert_heic = true;
    } else if (arg == "--edited") {
      const std::string which = i + 1 < argc ? argv[++i] : "";
      if (which == "original") {
        options->pictures.edited = kEditedOriginal;
      } else if (which == "edited") {
        options->pictures.edited = kEditedOnly;
      } else if (which == "both") {
        options->pictures.edited = kEditedBoth;
      } else {
        return "--edited takes original, edited or both";
      }
    } else if (arg == "--memory") {
      if (i + 1 >= argc) return "--memory needs a FILE";
      options->memory = argv[++i];
    } else if (arg.compare(0, 2, "--") == 0) {
      return "bad argument: " + arg;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 3) return "export takes DEVICE CATEGORY DEST";
  if (options->index != 0 && options->album == nullptr) return "--index goes with --album";
  options->device = positional[0];
  options->category = positional[1];
  options->folder = positional[2];
  return std::string();
}

std::string Quoted(const wxString& name) {
  return "\"" + Printable(name.utf8_string(), false) + "\"";
}

// One playlist or book collection by name: the exact name, else the same
// letters in any case. A name that several share is refused with the list,
// since which one is meant cannot be told.
plist_t ChooseGroup(plist_t groups, const char* key, const char* what, const std::string& wanted,
                    std::string* error) {
  const wxString name = wxString::FromUTF8(wanted);
  std::vector<plist_t> exact, folded;
  for (uint32_t i = 0; i < plist_array_get_size(groups); ++i) {
    plist_t group = plist_array_get_item(groups, i);
    wxString label = wxString::FromUTF8(glidepath::DictString(group, key));
    if (label == name) exact.push_back(group);
    if (label.CmpNoCase(name) == 0) folded.push_back(group);
  }
  const std::vector<plist_t>& matches = !exact.empty() ? exact : folded;
  if (matches.size() == 1) return matches[0];
  if (matches.empty()) {
    *error = std::string("no ") + what + " is named " + Quoted(name);
    return nullptr;
  }
  *error = std::to_string(matches.size()) + " " + what + "s are named " + Quoted(name) +
           "; give a name only one has:";
  for (plist_t group : matches) {
    uint64_t items = glidepath::DictUint(group, "number");
    *error += "\n  " + Quoted(wxString::FromUTF8(glidepath::DictString(group, key))) + " (" +
              std::to_string(items) + (items == 1 ? " item)" : " items)");
  }
  return nullptr;
}

// One album of the camera roll by name, as a playlist is chosen; with
// `index`, the index-th (from 1, in the phone's order) of the albums that
// have the name. "Favourites" names the favourites unless an album of the
// user's has that name.
plist_t ChooseAlbum(plist_t camera_roll, const std::string& wanted, int index, std::string* error) {
  const wxString name = wxString::FromUTF8(wanted);
  std::vector<plist_t> exact, folded;
  plist_t albums = camera_roll::Albums(camera_roll);
  for (uint32_t i = 0; albums != nullptr && i < plist_array_get_size(albums); ++i) {
    plist_t album = plist_array_get_item(albums, i);
    const wxString label = wxString::FromUTF8(glidepath::DictString(album, "name"));
    if (label == name) exact.push_back(album);
    if (label.CmpNoCase(name) == 0) folded.push_back(album);
  }
  const std::vector<plist_t>& matches = !exact.empty() ? exact : folded;
  if (matches.empty() && name.CmpNoCase("Favourites") == 0 &&
      camera_roll::Favorites(camera_roll) != nullptr) {
    if (index <= 1) return camera_roll::Favorites(camera_roll);
  }
  if (matches.empty()) {
    *error = "no album is named " + Quoted(name);
    return nullptr;
  }
  if (index > 0) {
    if (static_cast<size_t>(index) <= matches.size()) return matches[index - 1];
    *error = std::to_string(matches.size()) + (matches.size() == 1 ? " album is" : " albums are") +
             " named " + Quoted(name) + "; --index " + std::to_string(index) + " is not one";
    return nullptr;
  }
  if (matches.size() == 1) return matches[0];
  *error = std::to_string(matches.size()) + " albums are named " + Quoted(name) +
           "; give --index N (from 1) to choose one:";
  int number = 0;
  for (plist_t album : matches) {
    const uint64_t items = glidepath::DictUint(album, "number");
    *error += "\n  " + std::to_string(++number) + ": " +
              Quoted(wxString::FromUTF8(glidepath::DictString(album, "name"))) + " (" +
              std::to_string(items) + (items == 1 ? " item)" : " items)");
  }
  return nullptr;
}

// The patterns the options give, checked against the category they are for;
// "" when usable, else what is wrong.
std::string ReadPatterns(const ExportOptions& options, int32_t category,
                         name_pattern::NamePatterns* patterns) {
  using name_pattern::PatternKind;
  const PatternKind kind = name_pattern::KindOf(category);
  const struct {
    const char* option;
    const char* text;
  } given[] = {{"--folder-pattern", options.folder_pattern},
               {"--name-pattern", options.name_pattern}};
  for (const auto& pattern : given) {
    if (pattern.text == nullptr) continue;
    const bool name = pattern.text == options.name_pattern;
    if (kind == PatternKind::kNone || (name && kind == PatternKind::kPicture)) {
      return std::string(pattern.option) + " does not go with " + options.category;
    }
    const wxString text = wxString::FromUTF8(pattern.text);
    const wxString problem = name_pattern::Problem(text, kind);
    if (!problem.empty()) return std::string(pattern.option) + ": " + problem.utf8_string();
    wxString& field = kind == PatternKind::kPicture ? patterns->picture_folder
                      : name                        ? patterns->music_name
                                                    : patterns->music_folder;
    field = text;
  }
  return std::string();
}

// The device as the memory knows it: by serial number where its information
// has one, else by its USB identifier or folder.
std::string DeviceKey(PodDevice* device, const std::string& id) {
  struct stat st;
  const bool folder = stat(id.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  plist_t info = device->GetInfo(device);
  std::string key = ExportDeviceKey(folder ? "path" : "usb", id, info);
  plist_free(info);
  return key;
}

// The closing lines before the counts: skips and failures by reason, bytes
// and time, the report file and the playlist files that failed.
void PrintReport(const ExportSummary& summary) {
  const ExportReport& report = summary.report;
  for (const ExportReport::Failure& failure : report.failures) {
    if (!failure.playlist) continue;
    printf("failed: %s (%s)\n", Printable(failure.name, false).c_str(), ReasonText(failure.reason));
  }
  printf("%s\n",
         Printable(ExportReportCounts(summary.exported, report).utf8_string(), true).c_str());
  // The report lies in DEST, beside the files.
  if (!report.file.empty()) {
    printf("report: %s\n",
           Printable(report.file.substr(report.file.rfind('/') + 1), false).c_str());
  }
}

int Export(PodDeviceService* service, const ExportOptions& options) {
  const CategoryName* chosen = FindCategory(options.category);
  if (chosen == nullptr) return Fail("unknown category: " + options.category);
  ExportSettings settings;
  settings.copy_rule = options.rule;
  settings.write_tags = options.write_tags;
  const std::string pattern_error = ReadPatterns(options, chosen->export_type, &settings.patterns);
  if (!pattern_error.empty()) return Fail(pattern_error);
  const bool playlist =
      options.group_option != nullptr && strcmp(options.group_option, "--playlist") == 0;
  if (options.group_option != nullptr && options.category != (playlist ? "playlists" : "books")) {
    return Fail(std::string(options.group_option) + " goes with the category " +
                (playlist ? "playlists" : "books"));
  }
  ExportCatalogInfo request;
  request.type = chosen->export_type;
  request.folder = wxString::FromUTF8(options.folder);
  if (request.folder.utf8_string() != options.folder) return Fail("DEST must be UTF-8 text");
  OpenDevice device(service);
  std::string error;
  if (!device.Open(options.device, &error)) return Fail(error);
  device.TellUnreadable();
  plist_t catalog = (device.get()->*(chosen->getter))(device.get(), 0, 0);
  if (chosen->export_type == kCategoryCameraRoll) {
    camera_roll::ApplyShowHidden(catalog, options.hidden);
  }
  settings.pictures = options.pictures;
  if (options.album != nullptr) {
    if (chosen->export_type != kCategoryCameraRoll) {
      plist_free(catalog);
      return Fail("--album goes with the category cameraroll");
    }
    plist_t album = ChooseAlbum(catalog, options.album, options.index, &error);
    if (album == nullptr) {
      plist_free(catalog);
      return Fail(error);
    }
    export_reader::GetPictureExportList(request.items, album);
    const wxString name = album == camera_roll::Favorites(catalog)
                              ? wxString("Favourites")
                              : wxString::FromUTF8(glidepath::DictString(album, "name"));
    for (ExportItemInfo& item : request.items) item.catalog = name;
    const camera_roll::LeftOut left_out = camera_roll::LeftOutOf(album);
    request.left_out_hidden = left_out.hidden;
    request.left_out_trashed = left_out.trashed;
  } else if (options.group_option != nullptr) {
    const char* what = playlist ? "playlist" : "book collection";
    plist_t group =
        catalog != nullptr && plist_get_node_type(catalog) == PLIST_ARRAY
            ? ChooseGroup(catalog, playlist ? "name" : "catalog", what, options.group, &error)
            : nullptr;
    if (group == nullptr) {
      plist_free(catalog);
      return Fail(!error.empty() ? error : std::string("the device holds no ") + what + "s");
    }
    request.type = playlist ? kCategoryOnePlaylist : kCategoryOneBookCollection;
    (playlist ? export_reader::GetSubPlaylistExportList : export_reader::GetSubBookExportList)(
        request.items, group);
  } else if (catalog != nullptr) {
    chosen->reader(request.items, catalog);
    if (chosen->export_type == kCategoryCameraRoll) {
      const camera_roll::LeftOut left_out = camera_roll::LeftOutOf(catalog);
      request.left_out_hidden = left_out.hidden;
      request.left_out_trashed = left_out.trashed;
    }
  }
  plist_free(catalog);
  if (request.items.empty()) {
    fprintf(stderr, "glidepath-device: the device holds no %s\n", options.category.c_str());
    printf("0 exported, 0 skipped, 0 failed\n");
    return 0;
  }
  const int made = export_files::MakeExportFolder(options.folder);
  if (made != 0) return Fail("cannot make " + options.folder + ": " + strerror(made));

  StopOnInterrupt();
  TerminalExchange exchange(options.folder);
  settings.memory.database = !options.memory.empty() ? options.memory : ExportMemoryFile();
  settings.memory.device = DeviceKey(device.get(), options.device);
  settings.memory.only_new = options.only_new;
  // Without its memory "only new" would export everything again.
  if (options.only_new && !ExportMemory(settings.memory.database).ok()) {
    return Fail("cannot open the export memory " + settings.memory.database);
  }
  ExportEngine engine(device.get(), exchange, settings);
  const ExportSummary summary = engine.Run(request);
  if (summary.end == ExportEnd::kDiskFull) {
    printf("stopped: the disk is full; %d not tried\n", summary.not_tried);
  } else if (summary.end == ExportEnd::kDeviceGone) {
    printf("stopped: the device was unplugged; %d not tried\n", summary.not_tried);
  } else if (summary.end == ExportEnd::kStopped) {
    printf("stopped: interrupted; %d not tried\n", summary.not_tried);
  }
  PrintReport(summary);
  printf("%d exported, %d skipped, %d failed\n", summary.exported, summary.skipped, summary.failed);
  return summary.NeedsReport() ? 1 : 0;
}

// Asks a USB device to trust this computer and waits for its answer, as the
// program does; Ctrl-C or a termination request stops the wait.
int Pair(const std::string& id) {
  struct stat st;
  if (stat(id.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return Fail(Printable(id, false) + " is a folder: folder devices need no pairing");
  }
  const std::string shown = Printable(id, false);
  glidepath::DevicePairing pairing(id);

  // The signals go to a thread of their own, which interrupts the pairing;
  // SIGUSR2 tells it that the pairing has ended.
  sigset_t signals, old;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &signals, &old);
  std::thread waiter([&signals, &pairing] {
    int signal = 0;
    if (sigwait(&signals, &signal) == 0 && signal != SIGUSR2) pairing.Interrupt();
  });
  using glidepath::PairingStep;
  const PairingStep step = pairing.Run(
      [&shown](PairingStep now) {
        if (now == PairingStep::kWaitingForTap) {
          fprintf(stderr,
                  "glidepath-device: waiting for %s to trust this computer: unlock it and tap "
                  "Trust when it asks (Ctrl-C stops)\n",
                  shown.c_str());
        } else if (now == PairingStep::kPasscodeFirst) {
          fprintf(stderr,
                  "glidepath-device: %s is locked: unlock it with its passcode, then tap Trust "
                  "when it asks\n",
                  shown.c_str());
        }
      },
      std::chrono::milliseconds(1000));
  pthread_kill(waiter.native_handle(), SIGUSR2);
  waiter.join();
  pthread_sigmask(SIG_SETMASK, &old, nullptr);

  switch (step) {
    case PairingStep::kPaired:
      printf("paired: %s trusts this computer\n", shown.c_str());
      return 0;
    case PairingStep::kRefused:
      return Fail(shown +
                  " was told not to trust this computer: unplug it, plug it in again, run this "
                  "again and tap Trust");
    case PairingStep::kGone:
      return Fail(NotConnected(shown));
    case PairingStep::kSecureSessionFailed:
      return Fail("paired, but " + SecureSessionFailed(shown));
    case PairingStep::kInterrupted:
      return Fail("pairing with " + shown + " stopped");
    default:
      return Fail("cannot pair " + shown + ": unplug it, plug it in again and retry");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "--version") == 0) {
    printf("glidepath-device %s\n%s\n", GLIDEPATH_VERSION,
           glidepath::UsbLibraryVersionText().c_str());
    return 0;
  }
  // The program's folders (the export memory's) come from the toolkit's
  // standard paths, which need it started.
  wxInitializer toolkit;
  std::string command = argc > 1 ? argv[1] : "";
  PodDeviceService* service = CreatePodDeviceService();
  int status;
  if (command == "pair" && argc == 3) {
    status = Pair(argv[2]);
  } else if (command == "list") {
    status = List(service, argc, argv);
  } else if (command == "info" && argc == 3) {
    status = Info(service, argv[2]);
  } else if (command == "catalog" && argc == 4) {
    status = Catalog(service, argv[2], argv[3]);
  } else if (command == "export" && argc >= 5) {
    ExportOptions options;
    std::string error = ParseExport(argc, argv, &options);
    status = error.empty() ? Export(service, options) : Fail(error);
  } else {
    fputs(kUsage, stderr);
    status = 2;
  }
  FreePodDeviceService(service);
  return status;
}
