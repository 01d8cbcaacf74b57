// SPDX-License-Identifier: GPL-3.0-or-later
// glidepath-device: the device library from the command line. `--help`
// prints the usage; DEVICE is a folder or a USB device identifier. Property
// lists are printed as XML; an error is one line on standard error. Exit
// status: 0 done, 1 failure, 2 usage error, 128 + the signal when Ctrl-C or
// a termination request stopped an export.
#include <dirent.h>
#include <glidepath/ipod_reader.h>
#include <glidepath/local_files.h>
#include <glidepath/pod_device.h>
#include <glidepath/usb_stack.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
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
#include "core/util/zl_string_helper.h"
#include "plist_values.h"

namespace {

// Runs one subcommand against the device library and turns the outcome into an exit status. main
// looks the command up in kCommands, creates the PodDeviceService it borrows and frees that once
// the command has returned. Info, Catalog and Export reach a device through OpenDevice, List
// creates devices directly, and Pair works with DevicePairing. Export is the longest path:
// arguments become ExportOptions, a catalogue becomes a list of items, and ExportEngine works
// through it while reporting to TerminalExchange. Names read from a device are cleaned by
// Printable before they are printed, and g_signal carries a stop request from the signal handler
// to the engine.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Kept in step by hand: nothing ties this text to kCommands, kCategories or the options
// ParseExport accepts, so a change there needs one here.
constexpr const char* kUsage =
    "usage: glidepath-device list [--device DIR]...\n"
    "       glidepath-device info DEVICE\n"
    "       glidepath-device catalog DEVICE CATEGORY\n"
    "       glidepath-device export DEVICE CATEGORY DEST [OPTION]...\n"
    "       glidepath-device pair DEVICE\n"
    "       glidepath-device --help | --version\n"
    "\n"
    "DEVICE     a folder that holds a device's media area (an ifuse or desktop\n"
    "           mount, a copy), or the identifier of a USB device as list shows it\n"
    "pair       asks a USB device to trust this computer and waits for the answer\n"
    "CATEGORY   music movies tvshows podcasts audiobooks books ringtones playlists\n"
    "           voicememos cameraroll photos\n"
    "\n"
    "export options:\n"
    "  --playlist NAME           one playlist (category playlists)\n"
    "  --collection NAME         one book collection (category books)\n"
    "  --album NAME              one album (category cameraroll); Favourites for the\n"
    "                            favourites\n"
    "  --index N                 with --playlist, --collection or --album: the N-th of\n"
    "                            the ones so named, from 1, in the device's order\n"
    "  --rule rename|replace|skip\n"
    "                            when a file of the name was there before: number the\n"
    "                            new one, replace the old one, or skip (the default)\n"
    "  --only-new                skip the items an earlier export exported\n"
    "  --memory FILE             the export memory to use instead of the program's\n"
    "  --folder-pattern PATTERN  folders below DEST\n"
    "  --name-pattern PATTERN    file names\n"
    "  --write-tags              write the catalogue's titles and tags into exported songs\n"
    "  --hidden                  the hidden pictures too (category cameraroll)\n"
    "  --live-still              a Live Photo's still picture only, without its motion\n"
    "  --convert-heic            HEIC photos as JPEG files\n"
    "  --edited original|edited|both\n"
    "                            which version of an edited picture (default original)\n"
    "  --verbose                 a line for every item skipped as well\n"
    "PATTERN    music-like categories {artist} {album} {title} {track} {year} {genre},\n"
    "           {track:02} pads with zeros; pictures (folders only) {year} {month} {day}\n"
    "\n"
    "Exit status: 0 done; 1 a failure (an item not exported, a device or folder that\n"
    "cannot be used); 2 a usage error; 130 or 143 an export stopped by Ctrl-C or a\n"
    "termination request.\n";

using Getter = plist_t (*)(PodDevice*, uint32_t, uint32_t);
using Reader = void (*)(ExportItemList&, plist_t);

struct CategoryName {
  const char* name;
  // Points to a member of PodDevice that itself holds a function pointer. A call therefore takes
  // two steps: `device->*getter` fetches the function for this device, and the device is then
  // passed again as the first argument.
  Getter PodDevice::*getter;
  int32_t export_type;
  // Turns the catalogue from `getter` into export items. It fits the shape of that category's
  // catalogue, so the two must be changed together. One playlist, book collection or album goes
  // through another reader, chosen in Export.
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

/// What --version prints, a line per part; the first names the program.
std::string VersionText() {
  return std::string("glidepath-device ") + GLIDEPATH_VERSION + "\n" +
         glidepath::UsbLibraryVersionText() + "\n";
}

// Returns the status as well as printing, so that a command can end with `return Fail(...)`. The
// message goes to standard error and leaves standard output to the results.
int Fail(const std::string& message) {
  fprintf(stderr, "glidepath-device: %s\n", message.c_str());
  return kExitFailure;
}

// Said when usbmuxd does not answer, in place of an empty list of devices.
constexpr const char* kUsbmuxdSilent =
    "usbmuxd is not running, so no USB device can be reached. It starts by itself when a device "
    "is plugged in; if one is, install it (Debian's package: sudo apt install usbmuxd) and start "
    "it (sudo systemctl start usbmuxd)";

// A device the library cannot find: unplugged, or out of reach without usbmuxd.
std::string NotConnected(const std::string& id) {
  // usbmuxd is asked only at this point, to tell an unplugged device from a computer on which no
  // USB device can be reached; the advice is added in the second case.
  std::string message = "no device " + id + " is connected";
  if (!glidepath::UsbmuxdAnswers()) message += ": " + std::string(kUsbmuxdSilent);
  return message;
}

// Shared by opening and pairing, since both can end in a failed handshake. The advice depends on
// the version of the USB library in use.
std::string SecureSessionFailed(const std::string& id) {
  return "the secure connection to device " + id + " failed: its TLS handshake did not succeed. " +
         SecureSessionAdvice(glidepath::UsbLibraryVersion()).utf8_string();
}

int UsageError(const std::string& message) {
  fprintf(stderr, "glidepath-device: %s\n(glidepath-device --help shows the usage)\n",
          message.c_str());
  return kExitUsage;
}

// Names must match exactly, case included. The result points into the static table and is not
// freed; on null, `error` lists the known names in table order.
const CategoryName* FindCategory(const std::string& name, std::string* error) {
  for (const CategoryName& known : kCategories) {
    if (name == known.name) return &known;
  }
  *error = "unknown category: " + name + "; the categories are";
  for (const CategoryName& known : kCategories) *error += std::string(" ") + known.name;
  return nullptr;
}

// Texts from a device may carry terminal control sequences: every control
// character is shown as U+FFFD, so that none reaches the terminal. Tabs and
// line breaks are kept where they lay out the output, and replaced inside
// the fields of a line. `emit` gets the runs of bytes shown as they are and
// the replacements between them, so that a catalogue of many thousands of
// items is written out without a copy.
template <typename Emit>
void ForEachPrintableRun(std::string_view text, bool keep_layout, Emit emit) {
  static constexpr char kReplacement[] = "\xef\xbf\xbd";
  // Start of the bytes not yet emitted. At a control character the run before it goes out, then
  // the replacement, and the run restarts behind it. "a", ESC, "[2J" gives "a", U+FFFD, "[2J".
  // Neighbouring control characters produce empty runs, so `emit` must accept a size of 0.
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool layout = c == '\t' || c == '\n' || c == '\r';
    // C1 controls in their UTF-8 form (U+0080 to U+009F).
    bool c1 = c == 0xc2 && i + 1 < text.size() &&
              (static_cast<unsigned char>(text[i + 1]) & 0xe0) == 0x80;
    if ((c < 0x20 && !(layout && keep_layout)) || c == 0x7f || c1) {
      emit(text.data() + run, i - run);
      emit(kReplacement, sizeof kReplacement - 1);
      // A C1 control takes two bytes; its second one is skipped too, or it would be left as a
      // stray byte in the next run.
      if (c1) ++i;
      run = i + 1;
    }
  }
  emit(text.data() + run, text.size() - run);
}

std::string Printable(const std::string& text, bool keep_layout) {
  std::string out;
  out.reserve(text.size());
  // `keep_layout` is false for a single field, so that a tab or line break inside a name cannot
  // split the output line, and true for text that has its own lines.
  ForEachPrintableRun(text, keep_layout,
                      [&out](const char* bytes, size_t size) { out.append(bytes, size); });
  return out;
}

void PrintXml(plist_t node) {
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(node, &xml, &length);
  if (xml != nullptr) {
    // Up to the first NUL, as a C string reads.
    ForEachPrintableRun(std::string_view(xml, strnlen(xml, length)), true,
                        [](const char* bytes, size_t size) { fwrite(bytes, 1, size, stdout); });
  }
  // libplist allocates the XML and leaves it to the caller. It stays null when the conversion
  // fails; then nothing is printed, and free accepts the null.
  free(xml);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether a folder holds what a device's media area holds (the folders the
// catalogues come from, or the information file of a copy made for tests).
// Names in any case: a player's disk may spell them in capitals.
bool HoldsDeviceMedia(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (const struct dirent* entry = readdir(dir)) {
    for (const char* name : {"iTunes_Control", "iPod_Control", "DCIM", "PhotoData", "Books",
                             "Recordings", "DeviceInfo.plist"}) {
      if (strcasecmp(entry->d_name, name) == 0) found = true;
    }
    // Checked after the names, so the directory is read no further than the first match, and
    // closedir below is still reached.
    if (found) break;
  }
  closedir(dir);
  return found;
}

// One device, opened for as long as the command runs. A USB device and a
// player in disk mode get a working folder of their own that goes away with
// it.
class OpenDevice {
 public:
  explicit OpenDevice(PodDeviceService* service) : service_(service) {}
  ~OpenDevice() {
    // The device goes before its working folder, since Init was given that folder and the device
    // may use it until it is freed. Both tests are needed because Open can fail before either
    // exists.
    if (device_ != nullptr) service_->FreeDevice(service_, device_);
    if (!work_folder_.empty()) glidepath::RemoveTree(work_folder_);
  }

  // Decides from `id` alone what is meant: an existing folder is a folder device, a text with a
  // slash that is no folder is a mistyped path, and the rest is taken as a USB identifier. On
  // false, `error` is set, and the destructor clears up whatever was already made. To be called
  // once per object, since a second call would overwrite the device.
  bool Open(const std::string& id, std::string* error) {
    folder_ = IsFolder(id);
    if (!folder_ && id.find('/') != std::string::npos) {
      *error = "no such folder: " + id;
      return false;
    }
    // Stops a wrong folder early with a message that says what was looked for, where an ordinary
    // folder might otherwise pass as a device without content.
    if (folder_ && !HoldsDeviceMedia(id)) {
      *error = id +
               " holds no device's media area (no iTunes_Control, iPod_Control, DCIM, Books or "
               "Recordings)";
      return false;
    }
    device_ = service_->CreateDevice(service_, id.c_str(), folder_ ? "path" : "usb");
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
    // Read whether or not Init succeeded, but used only to explain a failure. A result of 3 is
    // reported as not connected before the status is looked at; a status without a case of its own
    // falls through to the general message.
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
  bool folder() const { return folder_; }

  /// Says once, on standard error, that a player's database could not be
  /// read and its music is listed from the files.
  void TellUnreadable() {
    // Set before the device is asked, so a second call returns at once and does not fetch the
    // information again.
    if (told_) return;
    told_ = true;
    plist_t info = device_->GetInfo(device_);
    plist_t node = glidepath::DictItem(info, kPodInfoDatabaseUnreadable);
    uint8_t unreadable = 0;
    // The node's type is tested first, because the value is read as a boolean; a missing or
    // differently typed entry counts as readable and prints nothing.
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
  bool folder_ = false;
  std::string work_folder_;
};

using Args = std::vector<std::string>;

// Folders given with --device are registered with the service first, so that they appear in the
// same list as the USB devices. Any faulty argument ends the command before a line is printed.
int List(PodDeviceService* service, const Args& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--device") return UsageError("list takes --device DIR, not " + args[i]);
    if (i + 1 >= args.size()) return UsageError("--device needs a DIR");
    const std::string& folder = args[++i];
    if (!IsFolder(folder)) return Fail("no such folder: " + folder);
    PodDeviceServiceAddFolder(service, folder.c_str());
  }
  plist_t list = service->GetDeviceList(service);
  // A warning only: the folders can still be listed, so the command goes on and its status stays
  // 0.
  if (!service->UsbmuxdAnswered(service)) fprintf(stderr, "glidepath-device: %s\n", kUsbmuxdSilent);
  for (uint32_t i = 0; list != nullptr && i < plist_array_get_size(list); ++i) {
    plist_t entry = plist_array_get_item(list, i);
    std::string type = glidepath::DictString(entry, "type"),
                value = glidepath::DictString(entry, "value");
    // Created just to ask for the device's name and freed before the next one; Init is not called
    // here. A device that cannot be created still gets its line, with its type and identifier.
    PodDevice* device = service->CreateDevice(service, value.c_str(), type.c_str());
    plist_t info = device != nullptr ? device->GetInfo(device) : nullptr;
    // Three fields with tabs between them, for scripts. Printable replaces tabs and line breaks
    // within a field, so a device's name cannot add a column or a line.
    printf("%s\t%s\t%s\n", Printable(type, false).c_str(), Printable(value, false).c_str(),
           Printable(glidepath::DictString(info, "DeviceName"), false).c_str());
    plist_free(info);
    if (device != nullptr) service->FreeDevice(service, device);
  }
  plist_free(list);
  return 0;
}

int Info(PodDeviceService* service, const Args& args) {
  if (args.size() != 1) return UsageError("info takes DEVICE");
  const std::string& id = args[0];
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

int Catalog(PodDeviceService* service, const Args& args) {
  if (args.size() != 2) return UsageError("catalog takes DEVICE CATEGORY");
  std::string error;
  const CategoryName* chosen = FindCategory(args[1], &error);
  if (chosen == nullptr) return UsageError(error);
  OpenDevice device(service);
  if (!device.Open(args[0], &error)) return Fail(error);
  device.TellUnreadable();
  plist_t catalog = (device.get()->*(chosen->getter))(device.get(), 0, 0);
  // A category without content is no failure: the note goes to standard error, standard output
  // stays empty, and the status is 0.
  if (catalog == nullptr) {
    fprintf(stderr, "glidepath-device: the device holds no %s\n", args[1].c_str());
    return 0;
  }
  PrintXml(catalog);
  plist_free(catalog);
  return 0;
}

// Ctrl-C or a termination request stops an export between two steps, so
// that no partial file is left behind; the signal's number makes the exit
// status. A second one ends the program at once.
std::atomic<int> g_signal{0};

// Does nothing but store the number, as little else is allowed in a signal handler.
// TerminalExchange::StopRequested reads it later on the export's side.
void OnSignal(int signal) { g_signal = signal; }

void StopOnSignals() {
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  // SA_RESTART lets interrupted system calls such as reads continue, so the signal does not
  // surface as a failed copy. SA_RESETHAND restores the default action after the first delivery,
  // separately for each of the two signals.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// Columns a UTF-8 text takes on a terminal: East Asian wide characters two.
size_t Columns(uint32_t c) {
  // Takes a code point, not bytes. U+591C lies between U+2E80 and U+A4CF and counts two, U+00E9
  // counts one. Combining marks count one as well, so a text may be cut a little early but does
  // not run over because of them.
  const bool wide = (c >= 0x1100 && c <= 0x115f) || (c >= 0x2e80 && c <= 0xa4cf) ||
                    (c >= 0xac00 && c <= 0xd7a3) || (c >= 0xf900 && c <= 0xfaff) ||
                    (c >= 0xfe30 && c <= 0xfe4f) || (c >= 0xff00 && c <= 0xff60) ||
                    (c >= 0xffe0 && c <= 0xffe6) || (c >= 0x1f300 && c <= 0x1f64f) ||
                    (c >= 0x20000 && c <= 0x3fffd);
  return wide ? 2 : 1;
}

// The longest start of `text` that fits into `columns`.
std::string FitColumns(const std::string& text, size_t columns) {
  size_t used = 0, i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many bytes the character has: below 0x80 one, below 0xe0 two, below
    // 0xf0 three, else four. Cutting by whole characters keeps the result valid UTF-8 when the
    // input is.
    const size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    // The shift leaves just the lead byte's payload bits: 0x1f for two bytes, 0x0f for three, 0x07
    // for four. For 0xc3 0xa9 that is 3, then 3 << 6 | 0x29, which is U+00E9.
    uint32_t c = length == 1 ? lead : lead & (0x7f >> length);
    for (size_t k = 1; k < length && i + k < text.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
    }
    if (used + Columns(c) > columns) break;
    used += Columns(c);
    i += length;
  }
  // With a character cut off at the end of the text, `i` may lie past its size; substr then simply
  // takes what is there.
  return text.substr(0, i);
}

// Answers an export's questions from the command line: without a rule a
// clash is skipped. Exported and failed items get a line each (skipped ones
// only with --verbose); on a terminal a last line, rewritten in place,
// follows the whole export.
class TerminalExchange : public ExportExchange {
 public:
  TerminalExchange(const std::string& folder, bool verbose)
      : folder_(folder), verbose_(verbose), terminal_(isatty(STDOUT_FILENO) == 1) {}
  // Clears the line even when the engine returns without calling Finished, so that the closing
  // lines of the export start on an empty one.
  ~TerminalExchange() override { ClearProgress(); }

  void CurrentFile(const ExportPosition& position) override {
    // Cleaned here once and kept, because the title is drawn again with every progress step. The
    // new title appears with the next drawing.
    title_ = Printable(position.title.utf8_string(), false);
  }
  // Reached when no rule was given: the copy rule is then kCopyRuleAsk, and there is nobody to ask
  // on a command line.
  void FileExists(FileExistData& question) override { question.action = kCopyRuleSkip; }
  void ProgressStep(const ExportProgress& progress) override {
    progress_ = progress;
    DrawProgress();
  }
  void Finished(const ExportSummary&) override { ClearProgress(); }
  bool StopRequested() override { return g_signal != 0; }

  void Settled(const ExportItemInfo&, const ExportOutcome& outcome) override {
    if (outcome.kind == ExportOutcome::kSkipped && !verbose_) return;
    const std::string shown = Printable(Relative(outcome.destination), false);
    // The progress line has to go before an item's line is printed, else the two would share a
    // row. It is drawn again below the new line.
    ClearProgress();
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
    DrawProgress();
  }

 private:
  // The path below the destination folder, as the user named it.
  std::string Relative(const std::string& path) const {
    // A path that does not start with the folder is shown whole. With the folder "/out",
    // "/out/Jazz/a.mp3" is shown as "Jazz/a.mp3"; the loop also drops the slash, or several of
    // them.
    if (path.compare(0, folder_.size(), folder_) != 0) return path;
    size_t start = folder_.size();
    while (start < path.size() && path[start] == '/') ++start;
    return path.substr(start);
  }

  void DrawProgress() {
    // Nothing is drawn into a file or pipe, nor before the first ProgressStep has brought a total.
    // Thus `drawn_` stays false there, and ClearProgress writes no escape sequences either.
    if (!terminal_ || progress_.items_total == 0) return;
    // Asked anew for each drawing, so that a resized window is followed. When the terminal does
    // not tell its width, or gives 0, 80 columns are assumed.
    struct winsize size = {};
    const size_t width =
        ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
    std::string line = std::to_string(progress_.items_done) + "/" +
                       std::to_string(progress_.items_total) + " files";
    if (progress_.bytes_total > 0) {
      line += ", " + ZLStringHelper::GetCapacityFromBytes(progress_.bytes_done).utf8_string() +
              " of " + ZLStringHelper::GetCapacityFromBytes(progress_.bytes_total).utf8_string();
    }
    if (!title_.empty()) line += ": " + title_;
    // One column short of the width, so that the line never wraps.
    printf("\r%s\033[K", FitColumns(line, width - 1).c_str());
    // The line has no line break, so a line-buffered terminal would not show it without the flush.
    fflush(stdout);
    drawn_ = true;
  }

  void ClearProgress() {
    // Makes a repeated call harmless: Finished and the destructor both call it, and the second
    // does nothing.
    if (!drawn_) return;
    fputs("\r\033[K", stdout);
    drawn_ = false;
  }

  std::string folder_;
  bool verbose_;
  bool terminal_;
  bool drawn_ = false;
  std::string title_;
  ExportProgress progress_;
};

// Filled by ParseExport, with the syntax checked but not yet whether the options suit the
// category. The `const char*` members for patterns and album point into the argument strings, so
// those must outlive this struct; null means not given.
struct ExportOptions {
  std::string device, category, folder;
  const char* group_option = nullptr;  // --playlist or --collection
  std::string group;
  int index = 0;  // --index among groups or albums so named, from 1; 0 when not given
  int32_t rule = kCopyRuleAsk;
  const char* folder_pattern = nullptr;
  const char* name_pattern = nullptr;
  bool only_new = false;
  bool write_tags = false;
  bool verbose = false;
  std::string memory;  // "" for the program's own
  // Camera roll.
  const char* album = nullptr;
  bool hidden = false;
  picture_export::PictureOptions pictures;
};

bool ParseIndex(const std::string& text, int* index) {
  // Digits only, at most six, so atoi cannot overflow or meet a sign: "999999" is the largest
  // index. "0" passes this test but is refused below, as 0 stands for no index.
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  *index = std::atoi(text.c_str());
  return *index >= 1;
}

// Returns "" when the arguments are usable, else what is wrong with them.
std::string ParseExport(const Args& args, ExportOptions* options) {
  // Options may stand before, between or after the three positional arguments, which are sorted
  // out here and counted at the end.
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    // Bound to the string, not to the position, so `arg` still names the option after `++i` has
    // moved on to its value.
    const std::string& arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == "--playlist" || arg == "--collection") {
      if (!has_value) return arg + " needs a NAME";
      // A second group is refused, as only one can be exported. Options such as --rule or --index
      // may be repeated instead, and the last one holds.
      if (options->group_option != nullptr) return "give one --playlist or --collection";
      options->group_option = arg == "--playlist" ? "--playlist" : "--collection";
      options->group = args[++i];
    } else if (arg == "--index") {
      if (!has_value || !ParseIndex(args[++i], &options->index))
        return "--index takes a number from 1";
    } else if (arg == "--rule") {
      // A missing value becomes an empty text, which matches no rule and so leads to the same
      // message as a wrong one.
      const std::string rule = has_value ? args[++i] : "";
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
      if (!has_value) return arg + " needs a PATTERN";
      (arg == "--folder-pattern" ? options->folder_pattern : options->name_pattern) =
          args[++i].c_str();
    } else if (arg == "--only-new") {
      options->only_new = true;
    } else if (arg == "--write-tags") {
      options->write_tags = true;
    } else if (arg == "--verbose") {
      options->verbose = true;
    } else if (arg == "--album") {
      if (!has_value) return "--album needs a NAME";
      if (options->album != nullptr) return "give one --album";
      options->album = args[++i].c_str();
    } else if (arg == "--hidden") {
      options->hidden = true;
    } else if (arg == "--live-still") {
      options->pictures.live_still = true;
    } else if (arg == "--convert-heic") {
      options->pictures.convert_heic = true;
    } else if (arg == "--edited") {
      const std::string which = has_value ? args[++i] : "";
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
      if (!has_value) return "--memory needs a FILE";
      options->memory = args[++i];
    } else if (arg.compare(0, 1, "-") == 0 && arg.size() > 1) {
      return "unknown option: " + arg;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 3) return "export takes DEVICE CATEGORY DEST";
  // Checked after the loop because the options can come in any order; the same holds for --index,
  // which needs a group or an album.
  if (options->album != nullptr && options->group_option != nullptr)
    return "give one --playlist, --collection or --album";
  if (options->index != 0 && options->group_option == nullptr && options->album == nullptr)
    return "--index goes with --playlist, --collection or --album";
  options->device = positional[0];
  options->category = positional[1];
  options->folder = positional[2];
  return std::string();
}

std::string Quoted(const wxString& name) {
  return "\"" + Printable(name.utf8_string(), false) + "\"";
}

// One playlist or book collection by name: the exact name, else the same
// letters in any case, trailing blanks left out on both sides (they are left
// out of the folder too). Of several so named, `index` picks one in the
// device's order; without it they are listed, since which one is meant
// cannot be told.
plist_t ChooseGroup(plist_t groups, const char* key, const char* what, const std::string& wanted,
                    int index, std::string* error) {
  // The wanted name loses its trailing blanks once here, and each label in the loop below, so
  // "Road Trip " finds "Road Trip".
  const wxString name = wxString::FromUTF8(wanted).Trim(true);
  // Both lists are filled in one pass, and the folded one is used only when no exact match exists.
  // With "Jazz" and "jazz" on the device, asking for "jazz" finds one; asking for "JAZZ" finds
  // both and needs an index. The nodes returned belong to `groups`: they are not freed by the
  // caller and end with it.
  std::vector<plist_t> exact, folded;
  for (uint32_t i = 0; i < plist_array_get_size(groups); ++i) {
    plist_t group = plist_array_get_item(groups, i);
    const wxString label = wxString::FromUTF8(glidepath::DictString(group, key)).Trim(true);
    if (label == name) exact.push_back(group);
    if (label.CmpNoCase(name) == 0) folded.push_back(group);
  }
  const std::vector<plist_t>& matches = !exact.empty() ? exact : folded;
  if (matches.empty()) {
    *error = std::string("no ") + what + " is named " + Quoted(name);
    return nullptr;
  }
  // Counts among the matches, not among all groups. An index above their number is an error even
  // when a single one matches, so a script does not get another playlist than it asked for.
  if (index > 0) {
    if (static_cast<size_t>(index) <= matches.size()) return matches[index - 1];
    *error = std::to_string(matches.size()) + " " + what + (matches.size() == 1 ? " is" : "s are") +
             " named " + Quoted(name) + ", not " + std::to_string(index);
    return nullptr;
  }
  if (matches.size() == 1) return matches[0];
  *error = std::to_string(matches.size()) + " " + what + "s are named " + Quoted(name) +
           "; pick one with --index N:";
  int number = 0;
  for (plist_t group : matches) {
    uint64_t items = glidepath::DictUint(group, "number");
    *error += "\n  " + std::to_string(++number) + ": " +
              Quoted(wxString::FromUTF8(glidepath::DictString(group, key))) + " (" +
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
  // May be null when the catalogue has no albums; the loop then does not run, and the favourites
  // can still be chosen below.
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
    // The favourites exist once, so no index or index 1 selects them; a higher one falls through
    // to the message that no such album exists. The returned node belongs to `camera_roll`, as an
    // album's does.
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
  // Pairs each pattern with its option's name, so that one loop checks both and the messages name
  // the option the user typed.
  const struct {
    const char* option;
    const char* text;
  } given[] = {{"--folder-pattern", options.folder_pattern},
               {"--name-pattern", options.name_pattern}};
  for (const auto& pattern : given) {
    if (pattern.text == nullptr) continue;
    // Compares addresses, not texts: the two patterns come from different arguments, so equal
    // contents are still told apart. Null was ruled out just before.
    const bool name = pattern.text == options.name_pattern;
    // Some categories take no pattern at all, and pictures take one for folders but not for file
    // names.
    if (kind == PatternKind::kNone || (name && kind == PatternKind::kPicture)) {
      return std::string(pattern.option) + " does not go with " + options.category;
    }
    const wxString text = wxString::FromUTF8(pattern.text);
    const wxString problem = name_pattern::Problem(text, kind);
    if (!problem.empty()) return std::string(pattern.option) + ": " + problem.utf8_string();
    // Picks the field by kind and option; a pattern not given leaves its field as it was. The
    // field is written only after Problem has found nothing wrong with the text.
    wxString& field = kind == PatternKind::kPicture ? patterns->picture_folder
                      : name                        ? patterns->music_name
                                                    : patterns->music_folder;
    field = text;
  }
  return std::string();
}

// The device as the memory knows it: by serial number where its information
// has one, else by its USB identifier or folder.
std::string DeviceKey(const OpenDevice& device, const std::string& id) {
  plist_t info = device.get()->GetInfo(device.get());
  // The information is passed along so that the same device can be recognised by its serial
  // number; the identifier alone would change with the folder a copy is mounted at.
  std::string key = ExportDeviceKey(device.folder() ? "path" : "usb", id, info);
  plist_free(info);
  return key;
}

// Why the export folder cannot take the export, as the user is told.
std::string FolderProblem(int error) {
  // Takes an errno value, as returned by MakeExportFolder. Both ENOTDIR and EEXIST mean that a
  // file stands where a folder is needed; values not listed get the system's own text.
  switch (error) {
    case EROFS:
      return "the disk is read-only";
    case ENOTDIR:
    case EEXIST:
      return "its path leads to a file, not a folder";
    case EACCES:
    case EPERM:
      return "permission denied";
    default:
      return strerror(error);
  }
}

// The line that says why an export ended early; "" when it did not.
std::string EndLine(const ExportSummary& summary) {
  // Stays null only for an end that has no case here, so a new ExportEnd needs a line in this
  // switch before the text is built from it.
  const char* why = nullptr;
  switch (summary.end) {
    case ExportEnd::kCompleted:
      return std::string();
    case ExportEnd::kDiskFull:
      why = "the disk is full";
      break;
    case ExportEnd::kDeviceGone:
      why = "the device was unplugged";
      break;
    case ExportEnd::kStopped:
      why = "interrupted";
      break;
    case ExportEnd::kReadOnly:
      why = "the export folder is on a read-only disk";
      break;
    case ExportEnd::kNotAFolder:
      why = "the export folder's path leads to a file, not a folder";
      break;
    case ExportEnd::kNoPermission:
      why = "permission to write into the export folder is denied";
      break;
  }
  return std::string("stopped: ") + why + "; " + std::to_string(summary.not_tried) + " not tried";
}

// The closing lines before the counts: skips and failures by reason, bytes
// and time, the report file and the playlist files that failed.
void PrintReport(const ExportSummary& summary) {
  const ExportReport& report = summary.report;
  for (const ExportReport::Failure& failure : report.failures) {
    // Failed items already had their line from TerminalExchange::Settled while the export ran;
    // playlist files have not, so they are named here.
    if (!failure.playlist) continue;
    printf("failed: %s (%s)\n", Printable(failure.name, false).c_str(), ReasonText(failure.reason));
  }
  printf("%s\n",
         Printable(ExportReportCounts(summary.exported, report).utf8_string(), true).c_str());
  // The report lies in DEST, beside the files.
  if (!report.file.empty()) {
    printf("report: %s\n",
           Printable(report.file.substr(report.file.rfind('/') + 1), false).c_str());
  } else if (report.file_failed) {
    printf("report: could not be written into the export folder\n");
  }
}

int Export(PodDeviceService* service, const Args& args) {
  // What can be judged from the arguments is checked before the device is opened, so a usage error
  // costs no connection and leaves DEST untouched.
  ExportOptions options;
  const std::string usage = ParseExport(args, &options);
  if (!usage.empty()) return UsageError(usage);
  std::string error;
  const CategoryName* chosen = FindCategory(options.category, &error);
  if (chosen == nullptr) return UsageError(error);
  ExportSettings settings;
  settings.copy_rule = options.rule;
  settings.write_tags = options.write_tags;
  const std::string pattern_error = ReadPatterns(options, chosen->export_type, &settings.patterns);
  if (!pattern_error.empty()) return UsageError(pattern_error);
  // Known from the option, not from the category; the test below makes sure that the two agree,
  // and later code relies on this flag.
  const bool playlist =
      options.group_option != nullptr && strcmp(options.group_option, "--playlist") == 0;
  if (options.group_option != nullptr && options.category != (playlist ? "playlists" : "books")) {
    return UsageError(std::string(options.group_option) + " goes with the category " +
                      (playlist ? "playlists" : "books"));
  }
  if (options.album != nullptr && chosen->export_type != kCategoryCameraRoll) {
    return UsageError("--album goes with the category cameraroll");
  }
  ExportCatalogInfo request;
  request.type = chosen->export_type;
  request.folder = wxString::FromUTF8(options.folder);
  // wxString turns invalid UTF-8 into an empty string, so converting back and comparing shows
  // whether DEST survived. Otherwise the export could go to another folder than the one named.
  if (request.folder.utf8_string() != options.folder) return UsageError("DEST must be UTF-8 text");
  OpenDevice device(service);
  if (!device.Open(options.device, &error)) return Fail(error);
  device.TellUnreadable();
  plist_t catalog = (device.get()->*(chosen->getter))(device.get(), 0, 0);
  // An array is handled as a list of groups: ChooseGroup walks it by name, and the names of its
  // entries are passed on further down. ChooseGroup is called only when this holds.
  const bool grouped = catalog != nullptr && plist_get_node_type(catalog) == PLIST_ARRAY;
  if (chosen->export_type == kCategoryCameraRoll) {
    // Done before an album is chosen or items are read, as both work on the catalogue this
    // changes.
    camera_roll::ApplyShowHidden(catalog, options.hidden);
  }
  settings.pictures = options.pictures;
  if (options.album != nullptr) {
    plist_t album = ChooseAlbum(catalog, options.album, options.index, &error);
    if (album == nullptr) {
      plist_free(catalog);
      return Fail(error);
    }
    export_reader::GetPictureExportList(request.items, album);
    // ChooseAlbum returns the favourites as the very node of the catalogue, so comparing pointers
    // tells them from a user's album, even from one named "Favourites".
    const wxString name = album == camera_roll::Favorites(catalog)
                              ? wxString("Favourites")
                              : wxString::FromUTF8(glidepath::DictString(album, "name"));
    for (ExportItemInfo& item : request.items) item.catalog = name;
    const camera_roll::LeftOut left_out = camera_roll::LeftOutOf(album);
    request.left_out_hidden = left_out.hidden;
    request.left_out_trashed = left_out.trashed;
  } else if (options.group_option != nullptr) {
    const char* what = playlist ? "playlist" : "book collection";
    plist_t group = grouped ? ChooseGroup(catalog, playlist ? "name" : "catalog", what,
                                          options.group, options.index, &error)
                            : nullptr;
    if (group == nullptr) {
      plist_free(catalog);
      // An empty `error` means that ChooseGroup was not called because there were no groups; a
      // name that was not found brings its own message.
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
  if (grouped) request.groups = export_reader::GroupNames(catalog);
  // The item list and group names have been taken out by now. `album` and `group` above point into
  // the catalogue and must not be used after this.
  plist_free(catalog);
  // Ends before DEST is made, so an empty category leaves no folder behind. The counts are printed
  // all the same, for a script that reads the last line.
  if (request.items.empty()) {
    fprintf(stderr, "glidepath-device: the device holds no %s\n", options.category.c_str());
    printf("0 exported, 0 skipped, 0 failed\n");
    return 0;
  }
  const int made = export_files::MakeExportFolder(options.folder);
  if (made != 0) return Fail("cannot export into " + options.folder + ": " + FolderProblem(made));

  // Installed only now: until here nothing has been copied, and Ctrl-C may end the program in the
  // ordinary way.
  StopOnSignals();
  settings.memory.database = !options.memory.empty() ? options.memory : ExportMemoryFile();
  settings.memory.device = DeviceKey(device, options.device);
  settings.memory.only_new = options.only_new;
  // Without its memory "only new" would export everything again.
  if (options.only_new && !ExportMemory(settings.memory.database).ok()) {
    return Fail("cannot open the export memory " + settings.memory.database);
  }
  ExportSummary summary;
  {
    // The inner block ends the exchange before the closing lines, so that its destructor has
    // removed the progress line by then.
    TerminalExchange exchange(options.folder, options.verbose);
    summary = ExportEngine(device.get(), exchange, settings).Run(request);
  }
  const std::string end = EndLine(summary);
  if (!end.empty()) printf("%s\n", end.c_str());
  PrintReport(summary);
  printf("%d exported, %d skipped, %d failed\n", summary.exported, summary.skipped, summary.failed);
  fflush(stdout);
  // 130 for SIGINT (2) and 143 for SIGTERM (15). A signal that came too late to stop the export
  // does not count: the end must be kStopped as well.
  if (summary.end == ExportEnd::kStopped && g_signal != 0) return 128 + g_signal;
  return summary.NeedsReport() ? kExitFailure : 0;
}

// Asks a USB device to trust this computer and waits for its answer, as the
// program does; Ctrl-C or a termination request stops the wait.
int Pair(PodDeviceService*, const Args& args) {
  if (args.size() != 1) return UsageError("pair takes DEVICE");
  const std::string& id = args[0];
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
  // Blocked before the thread starts, since a new thread inherits the mask and sigwait needs the
  // signals blocked. Were it done later, a Ctrl-C could reach a thread that does not wait for it
  // and end the program.
  pthread_sigmask(SIG_BLOCK, &signals, &old);
  std::thread waiter([&signals, &pairing] {
    int signal = 0;
    // Waits for a single signal and ends. SIGINT and SIGTERM interrupt the pairing, SIGUSR2 just
    // lets the thread finish. `pairing` and `signals` are captured by reference, which holds
    // because the thread is joined before either goes away.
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
  // Sent to this thread alone, so it cannot hit the main thread once the old mask is back. If the
  // waiter has not reached sigwait yet, the blocked signal stays pending and is not lost. The join
  // must follow before the mask is restored.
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

// All commands share this signature so that the table can hold them; Pair therefore takes a
// service it does not use. The returned value becomes the exit status.
struct Command {
  const char* name;
  int (*run)(PodDeviceService* service, const Args& args);
};

const Command kCommands[] = {
    {"list", List}, {"info", Info}, {"catalog", Catalog}, {"export", Export}, {"pair", Pair},
};

// Looks at every argument of a command, so `export --help` shows the usage without the other
// arguments being checked, and before any device is touched.
bool AsksForHelp(const Args& args) {
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  // The minimum keeps the range valid without a command: with argc 1 both ends are argv + 1, and
  // the list is empty.
  const Args args(argv + std::min(argc, 2), argv + argc);
  if (command == "--help" || command == "-h" || AsksForHelp(args)) {
    fputs(kUsage, stdout);
    return 0;
  }
  if (command == "--version") {
    fputs(VersionText().c_str(), stdout);
    return 0;
  }
  const Command* chosen = nullptr;
  for (const Command& known : kCommands) {
    if (command == known.name) chosen = &known;
  }
  if (chosen == nullptr) {
    if (command.empty()) {
      return UsageError("a command is needed: list, info, catalog, export or pair");
    }
    return UsageError("unknown command: " + command);
  }
  // The program's folders (the export memory's) come from the toolkit's
  // standard paths, which need it started.
  wxInitializer toolkit;
  PodDeviceService* service = CreatePodDeviceService();
  const int status = chosen->run(service, args);
  // Comes after the command has returned, when its OpenDevice is already destroyed; that
  // destructor still calls the service to free its device.
  FreePodDeviceService(service);
  return status;
}
