// glidepath-device: the device library from the command line.
//   glidepath-device list [--device DIR]...
//   glidepath-device info DEVICE
//   glidepath-device catalog DEVICE CATEGORY
// DEVICE is a folder or a USB device identifier. Property lists are printed
// as XML; an error is one line on standard error and a non-zero exit.
#include <glidepath/local_files.h>
#include <glidepath/pod_device.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plist_values.h"

namespace {

constexpr const char* kUsage =
    "usage: glidepath-device list [--device DIR]...\n"
    "       glidepath-device info DEVICE\n"
    "       glidepath-device catalog DEVICE CATEGORY\n"
    "CATEGORY: music movies tvshows podcasts audiobooks books ringtones playlists\n"
    "          voicememos cameraroll photos\n";

using Getter = plist_t (*)(PodDevice*, uint32_t, uint32_t);

struct CategoryName {
  const char* name;
  Getter PodDevice::*getter;
};

const CategoryName kCategories[] = {
    {"music", &PodDevice::GetMusicList},          {"movies", &PodDevice::GetMovieList},
    {"tvshows", &PodDevice::GetTVShowList},       {"podcasts", &PodDevice::GetPodcastList},
    {"audiobooks", &PodDevice::GetAudiobookList}, {"books", &PodDevice::GetBookList},
    {"ringtones", &PodDevice::GetRingtoneList},   {"playlists", &PodDevice::GetPlaylistList},
    {"voicememos", &PodDevice::GetVoiceMemoList}, {"cameraroll", &PodDevice::GetCameraRollList},
    {"photos", &PodDevice::GetPhotoList},
};

int Fail(const std::string& message) {
  fprintf(stderr, "glidepath-device: %s\n", message.c_str());
  return 1;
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

// One device, opened for as long as the command runs. A USB device gets a
// working folder of its own that goes away with it.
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
    if (folder) return true;
    work_folder_ = glidepath::MakeTempDir("glidepath-device");
    if (work_folder_.empty()) {
      *error = "cannot make a working folder";
      return false;
    }
    switch (device_->Init(device_, work_folder_.c_str())) {
      case 0:
        return true;
      case 3:
        *error = "no device " + id + " is connected";
        return false;
      case 4:
        *error =
            device_->GetStatus(device_) == POD_STATUS_PASSCODE
                ? "device " + id + " is locked with its passcode: unlock it and retry"
                : "device " + id + " does not trust this computer: unlock it, tap Trust and retry";
        return false;
      default:
        *error = "cannot open device " + id;
        return false;
    }
  }

  PodDevice* get() const { return device_; }

 private:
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
  plist_t info = device.get()->GetInfo(device.get());
  if (info == nullptr) return Fail("cannot read device " + id);
  PrintXml(info);
  plist_free(info);
  return 0;
}

int Catalog(PodDeviceService* service, const std::string& id, const std::string& category) {
  const CategoryName* chosen = nullptr;
  for (const CategoryName& known : kCategories) {
    if (category == known.name) chosen = &known;
  }
  if (chosen == nullptr) return Fail("unknown category: " + category);
  OpenDevice device(service);
  std::string error;
  if (!device.Open(id, &error)) return Fail(error);
  plist_t catalog = (device.get()->*(chosen->getter))(device.get(), 0, 0);
  if (catalog == nullptr) {
    fprintf(stderr, "glidepath-device: the device holds no %s\n", category.c_str());
    return 0;
  }
  PrintXml(catalog);
  plist_free(catalog);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  PodDeviceService* service = CreatePodDeviceService();
  int status;
  if (command == "list") {
    status = List(service, argc, argv);
  } else if (command == "info" && argc == 3) {
    status = Info(service, argv[2]);
  } else if (command == "catalog" && argc == 4) {
    status = Catalog(service, argv[2], argv[3]);
  } else {
    fputs(kUsage, stderr);
    status = 2;
  }
  FreePodDeviceService(service);
  return status;
}
