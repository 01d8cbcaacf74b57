// The USB back end with the real libimobiledevice, against simulated devices.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "device_fixture.h"
#include "plist_values.h"
#include "usb_simulator.h"

namespace {

using device_test::SimDevice;
using device_test::TempFolder;
using device_test::UsbSimulator;

// The demo device's media area, written once for all tests and served by the
// simulated devices.
class UsbDeviceTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    media_ = new TempFolder();
    std::string out = *media_ / "media";
    pid_t child = fork();
    if (child == 0) {
      execl(GLIDEPATH_DEMO_DEVICE_TOOL, GLIDEPATH_DEMO_DEVICE_TOOL, "--out", out.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    snapshot_ = new std::string(device_test::TreeSnapshot(out));
  }
  static void TearDownTestSuite() {
    delete media_;
    delete snapshot_;
  }
  void TearDown() override {
    // Nothing any test did reached the device's folder.
    EXPECT_EQ(device_test::TreeSnapshot(media()), *snapshot_);
  }
  static std::string media() { return *media_ / "media"; }

  static TempFolder* media_;
  static std::string* snapshot_;
};

TempFolder* UsbDeviceTest::media_ = nullptr;
std::string* UsbDeviceTest::snapshot_ = nullptr;

TEST_F(UsbDeviceTest, ATrustedDeviceOpens) {
  UsbSimulator sim({{"00008030-000A11CE00000001", media()}});
  ASSERT_TRUE(sim.ready());
  TempFolder work;
  device_test::FolderDevice device("00008030-000A11CE00000001", "usb");
  EXPECT_EQ(device->Init(device.get(), work.path().c_str()), 0);
  glidepath::PlistHandle info(device->GetInfo(device.get()));
  EXPECT_EQ(glidepath::DictString(info.get(), "DeviceName"), "Simulated iPhone");
  EXPECT_TRUE(sim.WriteAttempts().empty());
}

}  // namespace
