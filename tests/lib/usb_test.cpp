// SPDX-License-Identifier: GPL-3.0-or-later
// The USB back end without a device: how connection failures map to Init's
// results, how file information is read, and listing and opening against a
// stand-in for usbmuxd on a socket of the test's own.
#include <gtest/gtest.h>
#include <libimobiledevice/lockdown.h>
#include <plist/plist.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "afc_source.h"
#include "device_fixture.h"
#include "plist_values.h"
#include "sigpipe_guard.h"
#include "usb_device.h"

namespace {

using device_test::TempFolder;

// Each row pairs one lockdown error with both answers derived from it: the number Init returns and
// the finer status. The number alone is ambiguous: 4 covers a passcode, a pending trust question
// and a denied one, and 1 covers a failed secure session as well as a timeout, so a change to
// either function has to keep both columns in step.
TEST(UsbInitTest, LockdownErrorsMapToInitResults) {
  struct Case {
    int error;
    int result;
    int status;
  };
  const Case cases[] = {{LOCKDOWN_E_SUCCESS, 0, POD_STATUS_READY},
                        {LOCKDOWN_E_MUX_ERROR, 3, POD_STATUS_GONE},
                        {LOCKDOWN_E_PASSWORD_PROTECTED, 4, POD_STATUS_PASSCODE},
                        {LOCKDOWN_E_ESCROW_LOCKED, 4, POD_STATUS_PASSCODE},
                        {LOCKDOWN_E_PAIRING_DIALOG_RESPONSE_PENDING, 4, POD_STATUS_TRUST_PENDING},
                        {LOCKDOWN_E_INVALID_HOST_ID, 4, POD_STATUS_TRUST_PENDING},
                        {LOCKDOWN_E_INVALID_CONF, 4, POD_STATUS_TRUST_PENDING},
                        {LOCKDOWN_E_USER_DENIED_PAIRING, 4, POD_STATUS_TRUST_DENIED},
                        {LOCKDOWN_E_SSL_ERROR, 1, POD_STATUS_SECURE_SESSION_FAILED},
                        {LOCKDOWN_E_RECEIVE_TIMEOUT, 1, POD_STATUS_FAILED},
                        {LOCKDOWN_E_UNKNOWN_ERROR, 1, POD_STATUS_FAILED}};
  for (const Case& c : cases) {
    EXPECT_EQ(glidepath::InitResultForLockdown(c.error), c.result) << c.error;
    EXPECT_EQ(glidepath::StatusForLockdown(c.error), c.status) << c.error;
  }
}

// The two accepted forms are 8 characters, a dash and 16 more, and 40 characters without a dash.
TEST(UsbInitTest, IdentifiersAreChecked) {
  EXPECT_TRUE(glidepath::IsPlausibleUdid("00008030-001A2B3C4D5E6F70"));
  EXPECT_TRUE(glidepath::IsPlausibleUdid("a1b2c3d4e5f60718293a4b5c6d7e8f9012345678"));
  for (const char* bad : {"", "../../etc", "UDID 1", "a/b", "x;rm"}) {
    EXPECT_FALSE(glidepath::IsPlausibleUdid(bad)) << bad;
  }
  // The letter A is accepted in the first identifier above, so it is the length of 65 that must
  // cause the refusal here.
  EXPECT_FALSE(glidepath::IsPlausibleUdid(std::string(65, 'A')));
}

// The parser gets a flat list of key, value, key, value, closed by a null pointer, and must find
// the keys in whatever order they come.
TEST(AfcInfoTest, ReadsFileInformation) {
  struct Case {
    std::vector<const char*> pairs;
    bool ok;
    glidepath::SourceEntry::Kind kind;
    uint64_t size;
    int64_t mtime;
  };
  // Times arrive in nanoseconds and are kept in seconds, and the birth time wins over the
  // modification time: the first row gives 1600000000, not 1700000000. The folder has no birth
  // time and falls back to st_mtime; its reported size of 160 is dropped to 0. Without st_ifmt the
  // whole list is refused, while a negative size merely becomes 0.
  const Case cases[] = {
      {{"st_size", "1234", "st_blocks", "8", "st_nlink", "1", "st_ifmt", "S_IFREG", "st_mtime",
        "1700000000123456789", "st_birthtime", "1600000000000000000"},
       true,
       glidepath::SourceEntry::kFile,
       1234,
       1600000000},
      {{"st_ifmt", "S_IFDIR", "st_size", "160", "st_mtime", "1700000000000000000"},
       true,
       glidepath::SourceEntry::kFolder,
       0,
       1700000000},
      {{"st_ifmt", "S_IFLNK", "LinkTarget", "/var/mobile", "st_size", "11"},
       true,
       glidepath::SourceEntry::kOther,
       0,
       0},
      {{"st_size", "12"}, false, glidepath::SourceEntry::kOther, 0, 0},
      {{"st_ifmt", "S_IFREG", "st_size", "-5", "st_mtime"},
       true,
       glidepath::SourceEntry::kFile,
       0,
       0},
  };
  for (const Case& c : cases) {
    std::vector<char*> info;
    for (const char* text : c.pairs) info.push_back(const_cast<char*>(text));
    // In the last row this null stands where the value of st_mtime belongs, so the parser has to
    // stop at a key without a value instead of reading past the list.
    info.push_back(nullptr);
    glidepath::SourceEntry entry;
    ASSERT_EQ(glidepath::ParseAfcFileInfo(info.data(), &entry), c.ok) << c.pairs[0];
    // For a refused list the kind, size and time in the row are only fillers.
    if (!c.ok) continue;
    EXPECT_EQ(entry.kind, c.kind) << c.pairs[0];
    EXPECT_EQ(entry.size, c.size) << c.pairs[0];
    EXPECT_EQ(entry.mtime, c.mtime) << c.pairs[0];
  }
  // An empty path means the root, backslashes become slashes, and a path that climbs with ".."
  // gives an empty string, which callers can tell apart from the root's "/".
  EXPECT_EQ(glidepath::AfcPath(""), "/");
  EXPECT_EQ(glidepath::AfcPath("DCIM\\100APPLE"), "/DCIM/100APPLE");
  EXPECT_EQ(glidepath::AfcPath("../etc"), "");
}

TEST(SigpipeGuardTest, WritingToADroppedConnectionDoesNotEndTheProgram) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // With the read end closed, the write below raises SIGPIPE, whose default action would end the
  // whole test program. Under the guard the same write must fail with EPIPE instead.
  close(fds[0]);
  {
    glidepath::SigpipeGuard guard;
    EXPECT_EQ(write(fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
  }
  close(fds[1]);
  // Once the guard is gone, no SIGPIPE may be left waiting: a signal that was only held back would
  // still strike when it is unblocked later.
  sigset_t pending;
  ASSERT_EQ(sigpending(&pending), 0);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

// Answers usbmuxd's requests: lists the given devices and refuses every
// connection to them, as when a device is unplugged right after listing.
class FakeUsbmuxd {
 public:
  // The path is built from folder_, which works because folder_ is declared before socket_path_
  // and so is constructed first. The socket is already listening when the variable names it, so a
  // client that connects before the thread runs waits in the queue instead of being refused.
  explicit FakeUsbmuxd(std::vector<std::pair<int, std::string>> devices)
      : devices_(std::move(devices)), socket_path_(folder_ / "usbmuxd") {
    listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, socket_path_.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listener_, 8), 0);
    setenv("USBMUXD_SOCKET_ADDRESS", ("UNIX:" + socket_path_).c_str(), 1);
    thread_ = std::thread([this] { Serve(); });
  }
  // The thread uses the listener, so it is joined before the descriptor is closed. When idle it
  // notices stop_ within one 50 ms poll; a client being served is finished first.
  ~FakeUsbmuxd() {
    stop_ = true;
    thread_.join();
    close(listener_);
    unsetenv("USBMUXD_SOCKET_ADDRESS");
  }
  int connects() const { return connects_; }

 private:
  // Clients are served one after another. The short poll, in place of a blocking accept, is what
  // lets the loop look at stop_ again. A connection stays open for further requests until Answer
  // returns false.
  void Serve() {
    while (!stop_) {
      pollfd ready = {listener_, POLLIN, 0};
      if (poll(&ready, 1, 50) <= 0) continue;
      int client = accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      while (Answer(client)) {
      }
      close(client);
    }
  }

  // A stream may deliver a message in pieces, so this reads on until `length` bytes are there. The
  // 2000 ms limit applies to each piece, not to the whole. End of stream, an error or silence
  // gives false; a length of 0 succeeds at once without touching the socket.
  static bool ReadAll(int fd, char* data, size_t length) {
    while (length > 0) {
      pollfd ready = {fd, POLLIN, 0};
      if (poll(&ready, 1, 2000) <= 0) return false;
      ssize_t got = read(fd, data, length);
      if (got <= 0) return false;
      data += got;
      length -= static_cast<size_t>(got);
    }
    return true;
  }

  // Handles one request and tells Serve whether to keep the connection: false after a device list,
  // a broken request or a failed write.
  bool Answer(int client) {
    uint32_t header[4];
    if (!ReadAll(client, reinterpret_cast<char*>(header), sizeof header) || header[0] < 16) {
      return false;
    }
    // The first header word counts the 16 header bytes too: 300 means a body of 284 bytes. Lengths
    // below 16 were refused above, as the unsigned subtraction would wrap to a huge size.
    std::string body(header[0] - 16, '\0');
    if (!ReadAll(client, &body[0], body.size())) return false;
    glidepath::PlistHandle request(glidepath::ParsePlist(body));
    std::string type = glidepath::DictString(request.get(), "MessageType");
    plist_t reply = plist_new_dict();
    if (type == "ListDevices") {
      plist_t list = plist_new_array();
      for (const auto& device : devices_) {
        plist_t properties = plist_new_dict();
        // Setting an item hands it over to the dictionary, and appending does the same for the
        // array, so the single plist_free of the reply releases the whole tree.
        plist_dict_set_item(properties, "ConnectionType", plist_new_string("USB"));
        plist_dict_set_item(properties, "DeviceID", plist_new_uint(device.first));
        plist_dict_set_item(properties, "LocationID", plist_new_uint(0));
        plist_dict_set_item(properties, "ProductID", plist_new_uint(0x12a8));
        plist_dict_set_item(properties, "SerialNumber", plist_new_string(device.second.c_str()));
        plist_t entry = plist_new_dict();
        plist_dict_set_item(entry, "DeviceID", plist_new_uint(device.first));
        plist_dict_set_item(entry, "MessageType", plist_new_string("Attached"));
        plist_dict_set_item(entry, "Properties", properties);
        plist_array_append_item(list, entry);
      }
      plist_dict_set_item(reply, "DeviceList", list);
    } else {
      // Only "Connect" is counted, but any request other than "ListDevices" gets the same refusal.
      if (type == "Connect") ++connects_;
      plist_dict_set_item(reply, "MessageType", plist_new_string("Result"));
      plist_dict_set_item(reply, "Number", plist_new_uint(3));  // connection refused
    }
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(reply, &xml, &length);
    plist_free(reply);
    // The length again includes the header, and the request's last word is sent back so that the
    // client can match the reply to its request.
    uint32_t answer[4] = {16 + length, 1, 8, header[3]};
    bool sent = write(client, answer, sizeof answer) == sizeof answer &&
                write(client, xml, length) == static_cast<ssize_t>(length);
    free(xml);
    return sent && type != "ListDevices";
  }

  std::vector<std::pair<int, std::string>> devices_;
  TempFolder folder_;
  std::string socket_path_;
  int listener_ = -1;
  // The serving thread and the test's thread both use these two, hence the atomics; devices_ needs
  // none, as it is not changed after the thread starts.
  std::atomic<bool> stop_{false};
  std::atomic<int> connects_{0};
  std::thread thread_;
};

TEST(FakeUsbmuxdTest, ListsUsbDevicesOnceEach) {
  // Entries 7 and 9 carry the same serial number under different device numbers, so three entries
  // must come out as two identifiers.
  FakeUsbmuxd usbmuxd({{7, "00008030-AAAA"}, {8, "00008030-BBBB"}, {9, "00008030-AAAA"}});
  EXPECT_EQ(glidepath::ListUsbDevices(),
            (std::vector<std::string>{"00008030-AAAA", "00008030-BBBB"}));
}

TEST(FakeUsbmuxdTest, ADeviceThatRefusesConnectionsIsGone) {
  FakeUsbmuxd usbmuxd({{7, "00008030-AAAA"}});
  TempFolder work;
  device_test::FolderDevice device("00008030-AAAA", "usb");
  EXPECT_EQ(device->Init(device.get(), work.path().c_str()), 3);
  // Shows that Init really tried to connect, and did not give the same result merely because it
  // missed the device in the list.
  EXPECT_GT(usbmuxd.connects(), 0);
  // This identifier is not in the list at all, and must end in the same result as a refused
  // connection.
  device_test::FolderDevice absent("00008030-CCCC", "usb");
  EXPECT_EQ(absent->Init(absent.get(), work.path().c_str()), 3);
  // Nothing is listed or copied from a device that was never opened.
  EXPECT_EQ(device->GetMusicList(device.get(), 0, 0), nullptr);
  EXPECT_NE(device->ExportFile(device.get(), "DCIM/a.jpg", (work / "a.jpg").c_str(), nullptr), 0);
  EXPECT_TRUE(work.List("").empty());
}

TEST(FakeUsbmuxdTest, WithoutUsbmuxdThereIsNoDevice) {
  TempFolder folder;
  // The folder is fresh and nothing creates this socket in it, so connecting fails even on a
  // machine where a real usbmuxd is running.
  setenv("USBMUXD_SOCKET_ADDRESS", ("UNIX:" + (folder / "nobody-listens")).c_str(), 1);
  EXPECT_TRUE(glidepath::ListUsbDevices().empty());
  device_test::FolderDevice device("00008030-AAAA", "usb");
  EXPECT_EQ(device->Init(device.get(), folder.path().c_str()), 3);
  EXPECT_EQ(device->GetInfo(device.get()), nullptr);
  unsetenv("USBMUXD_SOCKET_ADDRESS");
}

}  // namespace
