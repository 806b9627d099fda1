#include "platform/disc/disc_linux.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "tests/support/temp_home.h"

namespace disc {
namespace {

// A sysfs block folder with optical drives sr0, sr2 and sr10 (listed out of order) and a disk.
TEST(LinuxDiscHardware, ListsTheSrDevicesInNumberOrderWithTheirNames) {
  const std::string sys = tarvel::test::TempPath("block");
  const std::string dev = tarvel::test::TempPath("dev");
  mkdir(sys.c_str(), 0700);
  mkdir(dev.c_str(), 0700);
  for (const char* name : {"sr10", "sda", "sr2", "sr0", "srx"}) {
    const std::string device = sys + "/" + name + "/device";
    mkdir((sys + "/" + name).c_str(), 0700);
    mkdir(device.c_str(), 0700);
    std::ofstream(device + "/vendor") << "VENDOR" << name << "  \n";
    std::ofstream(device + "/model") << "Model " << name << "\n";
  }
  LinuxDiscHardware hardware(sys, dev);
  auto drives = hardware.Drives();
  ASSERT_EQ(drives.size(), 3u);
  EXPECT_EQ(drives[0]->VendorName(), "VENDORsr0");
  EXPECT_EQ(drives[1]->ProductName(), "Model sr2");
  EXPECT_EQ(drives[2]->ProductName(), "Model sr10");
  // No device node: no medium, no volume, no exclusive open, no command.
  EXPECT_EQ(drives[0]->MediumBsdName(), "");
  EXPECT_EQ(drives[0]->VolumePath(), "");
  EXPECT_EQ(drives[0]->OpenExclusive(), ExclusiveOpen::kFailed);
  uint8_t command[10] = {0x43};
  uint8_t data[16];
  ScsiResult result;
  EXPECT_FALSE(drives[0]->Execute(command, sizeof command, data, sizeof data, 1000, &result));
  uint8_t block[kAudioBlockBytes];
  EXPECT_FALSE(drives[0]->ReadAudio(0, 1, block));
}

}  // namespace
}  // namespace disc
