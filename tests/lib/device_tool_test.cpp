// The glidepath-device tool, run as a user runs it.
#include <fcntl.h>
#include <glidepath/local_files.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "device_fixture.h"
#include "plist_values.h"

namespace {

using device_test::TempFolder;

struct ToolRun {
  int status;
  std::string out, err;
};

ToolRun Tool(const std::vector<std::string>& args) {
  TempFolder capture;
  pid_t child = fork();
  if (child == 0) {
    int out = open((capture / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open((capture / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv = {const_cast<char*>(GLIDEPATH_DEVICE_TOOL)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(GLIDEPATH_DEVICE_TOOL, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, capture.Read("out"), capture.Read("err")};
}

class DeviceToolTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("phone/DeviceInfo.plist",
               "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
               "<key>DeviceName</key><string>Test Phone</string>"
               "<key>ProductType</key><string>iPhone14,2</string></dict></plist>");
    dir_.Write("phone/DCIM/100APPLE/IMG_0001.JPG", "jpeg");
    dir_.Write("phone/DCIM/100APPLE/IMG_0002.JPG", "jpeg");
  }
  TempFolder dir_;
};

TEST_F(DeviceToolTest, PrintsInformationAndCatalogues) {
  ToolRun info = Tool({"info", dir_ / "phone"});
  ASSERT_EQ(info.status, 0) << info.err;
  glidepath::PlistHandle parsed(glidepath::ParsePlist(info.out));
  EXPECT_EQ(glidepath::DictString(parsed.get(), "DeviceName"), "Test Phone");
  EXPECT_EQ(glidepath::DictString(parsed.get(), "Type"), "iPhone14,2");

  ToolRun catalog = Tool({"catalog", dir_ / "phone", "cameraroll"});
  ASSERT_EQ(catalog.status, 0) << catalog.err;
  glidepath::PlistHandle roll(glidepath::ParsePlist(catalog.out));
  EXPECT_EQ(device_test::Column(roll.get(), "path"),
            (std::vector<std::string>{"DCIM/100APPLE/IMG_0001.JPG", "DCIM/100APPLE/IMG_0002.JPG"}));

  ToolRun empty = Tool({"catalog", dir_ / "phone", "music"});
  EXPECT_EQ(empty.status, 0);
  EXPECT_TRUE(empty.out.empty());

  ToolRun list = Tool({"list", "--device", dir_ / "phone"});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "path\t" + glidepath::RealPath(dir_ / "phone") + "\tTest Phone\n");
}

// A device names itself: its name may carry terminal control sequences.
TEST_F(DeviceToolTest, ControlCharactersFromTheDeviceNeverReachTheTerminal) {
  dir_.Write("odd/DeviceInfo.plist",
             "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>DeviceName</key>"
             "<string>Evil\x1b]0;title\x07\x1b[2J\tTab\xc2\x9b"
             "1mName\x7f</string>"
             "</dict></plist>");
  const std::string replaced = "\xef\xbf\xbd";
  ToolRun list = Tool({"list", "--device", dir_ / "odd"});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "path\t" + glidepath::RealPath(dir_ / "odd") + "\tEvil" + replaced +
                          "]0;title" + replaced + replaced + "[2J" + replaced + "Tab" + replaced +
                          "1mName" + replaced + "\n");
  ToolRun info = Tool({"info", dir_ / "odd"});
  ASSERT_EQ(info.status, 0) << info.err;
  for (size_t i = 0; i < info.out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(info.out[i]);
    bool c1 = c == 0xc2 && i + 1 < info.out.size() &&
              (static_cast<unsigned char>(info.out[i + 1]) & 0xe0) == 0x80;
    EXPECT_TRUE((c >= 0x20 && c != 0x7f && !c1) || c == '\n' || c == '\t') << "byte " << i;
  }
  EXPECT_NE(info.out.find("Evil" + replaced), std::string::npos);
}

TEST_F(DeviceToolTest, ErrorsAreOneLineAndAFailingExit) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;  // a part of the line on standard error
  };
  const Case cases[] = {
      {{"catalog", dir_ / "phone", "songs"}, 1, "unknown category: songs"},
      {{"info", dir_ / "nothing-here"}, 1, "no such folder"},
      {{"info", "00008030-0000000000000000"}, 1, "is connected"},
      {{"list", "--bogus"}, 1, "bad argument"},
      {{"info"}, 2, "usage"},
      {{}, 2, "usage"},
  };
  setenv("USBMUXD_SOCKET_ADDRESS", ("UNIX:" + (dir_ / "no-usbmuxd")).c_str(), 1);
  for (const Case& c : cases) {
    ToolRun run = Tool(c.args);
    EXPECT_EQ(run.status, c.status) << c.message;
    EXPECT_TRUE(run.out.empty()) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    if (c.status == 1) {
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
  }
  unsetenv("USBMUXD_SOCKET_ADDRESS");
}

}  // namespace
