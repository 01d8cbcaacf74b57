// SPDX-License-Identifier: GPL-3.0-or-later
// The device list: USB devices first, then the folders the program was given,
// then the devices the desktop or ifuse mounted.
#include <glidepath/local_files.h>
#include <gtest/gtest.h>

#include "afc_mounts.h"
#include "device_fixture.h"
#include "device_list.h"
#include "plist_values.h"

namespace {

using device_test::TempFolder;

// Checks how mounted devices are found and how they join the USB devices and the given folders in
// one list. FindAfcMounts reads a mount table, here a file the test writes, and returns folders
// that hold a media area; GvfsMountUdid tells which device a desktop mount belongs to.
// ComposeDeviceList merges the three sources in a fixed order and drops repeats. The last tests go
// through the public service, from adding folders to freeing the list.
TEST(MountTableTest, FindsMountedMediaAreas) {
  TempFolder root;
  root.MakeFolder("ifuse mount/iTunes_Control");
  root.MakeFolder("empty ifuse");
  root.MakeFolder("gvfs/afc:host=00008030-AAAA/iTunes_Control");
  // Same device as above, but this mount holds an app's folder and no media area, so it must not
  // appear.
  root.MakeFolder("gvfs/afc:host=00008030-AAAA,port=3/com.example.app");
  root.MakeFolder("gvfs/afc:host=00008030-BBBB/DCIM");
  root.MakeFolder("gvfs/afc:host=00008030-BBBB/PhotoData");
  root.MakeFolder("gvfs/smb-share:server=nas/iTunes_Control");
  // Has the right folder inside, but its table entry below is ext4, so the file system type must
  // rule it out.
  root.MakeFolder("plain/iTunes_Control");
  // Blanks in mount points are written as \040.
  std::string escaped_ifuse = root.path() + "/ifuse\\040mount";
  // The single gvfsd-fuse line stands for a parent folder whose children are separate mounts, so
  // it yields two results. The last line has too few fields and must be passed over.
  root.Write("mounts",
             "sysfs /sys sysfs rw 0 0\n"
             "ifuse " +
                 escaped_ifuse +
                 " fuse.ifuse rw,nosuid 0 0\n"
                 "ifuse " +
                 root.path() +
                 "/empty\\040ifuse fuse.ifuse rw 0 0\n"
                 "gvfsd-fuse " +
                 (root / "gvfs") +
                 " fuse.gvfsd-fuse rw 0 0\n"
                 "/dev/sda1 " +
                 (root / "plain") +
                 " ext4 rw 0 0\n"
                 "broken line\n");
  EXPECT_EQ(glidepath::FindAfcMounts(root / "mounts"),
            (std::vector<std::string>{root / "ifuse mount", root / "gvfs/afc:host=00008030-AAAA",
                                      root / "gvfs/afc:host=00008030-BBBB"}));
  // A table that cannot be read counts as one without mounts.
  EXPECT_TRUE(glidepath::FindAfcMounts(root / "no-such-table").empty());
}

// The digits are octal: 040 is 32, a blank, and 011 is 9, a tab. A sequence that is too short or
// has digits above 7 stays as written.
TEST(MountTableTest, UndoesEscapes) {
  EXPECT_EQ(glidepath::UnescapeMountField("/media/My\\040Phone\\011x"), "/media/My Phone\tx");
  EXPECT_EQ(glidepath::UnescapeMountField("a\\0"), "a\\0");
  EXPECT_EQ(glidepath::UnescapeMountField("a\\999"), "a\\999");
}

TEST(DeviceListTest, OrdersAndDeduplicates) {
  TempFolder root;
  root.MakeFolder("demo");
  root.MakeFolder("mounted");
  // The list holds resolved paths, so the expected ones must be resolved too in case the temporary
  // folder lies behind a link.
  std::string canonical = glidepath::RealPath(root.path());
  // "demo" comes three times, once with a trailing slash and once as a mount, and is kept at its
  // first place; "missing" is dropped because it does not exist.
  auto list = glidepath::ComposeDeviceList({"UDID-1", "UDID-2"},
                                           {root / "demo", root / "demo/", root / "missing"},
                                           {root / "mounted", root / "demo"});
  std::vector<std::pair<std::string, std::string>> expected = {{"usb", "UDID-1"},
                                                               {"usb", "UDID-2"},
                                                               {"path", canonical + "/demo"},
                                                               {"path", canonical + "/mounted"}};
  EXPECT_EQ(list, expected);
}

// The desktop mounts a device it also sees through usbmuxd: one entry, USB.
TEST(DeviceListTest, AMountedDeviceAlsoOnUsbIsListedOnceAsUsb) {
  TempFolder root;
  root.MakeFolder("gvfs/afc:host=UDID-1");
  // UDID-9 is not among the USB devices, so its mount is the only entry for it and must stay.
  root.MakeFolder("gvfs/afc:host=UDID-9");
  root.MakeFolder("given/afc:host=UDID-2");
  std::string canonical = glidepath::RealPath(root.path());
  auto list =
      glidepath::ComposeDeviceList({"UDID-1", "UDID-2"}, {root / "given/afc:host=UDID-2"},
                                   {root / "gvfs/afc:host=UDID-1", root / "gvfs/afc:host=UDID-9"});
  std::vector<std::pair<std::string, std::string>> expected = {
      {"usb", "UDID-1"},
      {"usb", "UDID-2"},
      // A folder the user named is theirs to keep.
      {"path", canonical + "/given/afc:host=UDID-2"},
      {"path", canonical + "/gvfs/afc:host=UDID-9"}};
  EXPECT_EQ(list, expected);
}

// An empty answer means the folder is not a device's media mount; port 1 names the device just as
// no port does, while port 3 does not.
TEST(MountTableTest, DesktopMountsNameTheirDevice) {
  const struct {
    const char* folder;
    const char* udid;
  } cases[] = {{"/run/user/1000/gvfs/afc:host=00008030-AAAA", "00008030-AAAA"},
               {"/run/user/1000/gvfs/afc:host=00008030-AAAA,port=1", "00008030-AAAA"},
               {"/run/user/1000/gvfs/afc:host=00008030-AAAA,port=3", ""},
               {"/media/phone", ""},
               {"/run/user/1000/gvfs/smb-share:server=nas", ""}};
  for (const auto& c : cases) EXPECT_EQ(glidepath::GvfsMountUdid(c.folder), c.udid) << c.folder;
}

TEST(DeviceListTest, ServiceReportsAddedFolders) {
  TempFolder root;
  root.MakeFolder("device");
  PodDeviceService* service = CreatePodDeviceService();
  PodDeviceServiceAddFolder(service, (root / "device").c_str());
  // Null and empty names must add nothing, which the size of 1 below confirms.
  PodDeviceServiceAddFolder(service, nullptr);
  PodDeviceServiceAddFolder(service, "");
  glidepath::PlistHandle list(service->GetDeviceList(service));
  ASSERT_EQ(plist_get_node_type(list.get()), PLIST_ARRAY);
  // No usbmuxd and no mounted device on a build machine: only the folder.
  ASSERT_EQ(plist_array_get_size(list.get()), 1u);
  plist_t entry = plist_array_get_item(list.get(), 0);
  EXPECT_EQ(glidepath::DictString(entry, "type"), "path");
  EXPECT_EQ(glidepath::DictString(entry, "value"), glidepath::RealPath(root / "device"));
  // Freeing a null device or service must do nothing; getting past these calls is the whole check.
  service->FreeDevice(service, nullptr);
  FreePodDeviceService(service);
  FreePodDeviceService(nullptr);
}

TEST(DeviceListTest, ForeignTablesAreLeftAlone) {
  // A table made elsewhere (a test's fake) is neither freed nor written to.
  PodDeviceService fake = {};
  // The fake lives on the stack, so freeing it would break the program, and impl staying null
  // shows that no folder was stored.
  PodDeviceServiceAddFolder(&fake, "/tmp");
  FreePodDeviceService(&fake);
  EXPECT_EQ(fake.impl, nullptr);
}

}  // namespace
