// A hidraw node's identity from sysfs over arbitrary files: the input holds the HID device's
// uevent, its report descriptor and the USB device's bcdDevice, manufacturer and product, parted
// by lines "%%". They are written into a sysfs tree of the shape the kernel makes, and the node is
// read as the device list reads it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/hid/hidraw_backend.h"
#include "tests/fuzz/fuzz_temp_folder.h"

namespace {

struct FakeSysfs {
  std::string root = FuzzTempFolder() + "/sys";
  std::string usb = root + "/devices/usb1/1-2";
  std::string hid = usb + "/1-2:1.0/0003:05F3:00FD.0001";

  FakeSysfs() {
    for (const std::string& folder :
         {root, root + "/class", root + "/class/hidraw", root + "/devices", root + "/devices/usb1",
          usb, usb + "/1-2:1.0", hid, hid + "/hidraw", hid + "/hidraw/hidraw0"})
      if (mkdir(folder.c_str(), 0700) != 0)
        abort();
    if (symlink("../..", (hid + "/hidraw/hidraw0/device").c_str()) != 0 ||
        symlink((hid + "/hidraw/hidraw0").c_str(), (root + "/class/hidraw/hidraw0").c_str()) != 0)
      abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const FakeSysfs sys;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string files[] = {sys.hid + "/uevent", sys.hid + "/report_descriptor",
                               sys.usb + "/bcdDevice", sys.usb + "/manufacturer",
                               sys.usb + "/product"};
  size_t at = 0;
  for (const std::string& file : files) {
    const size_t end = input.find("\n%%\n", at);
    const std::string part =
        at > input.size() ? std::string() : input.substr(at, end == input.npos ? end : end - at);
    at = end == input.npos ? input.size() + 1 : end + 4;
    FILE* f = fopen(file.c_str(), "wb");
    if (!f || fwrite(part.data(), 1, part.size(), f) != part.size() || fclose(f) != 0)
      abort();
  }
  hid::HidrawBackend backend(sys.root, [](const std::string&) { return -1; });
  hid::DeviceInfo info;
  (void)backend.ReadIdentity("hidraw0", &info);
  (void)backend.Enumerate();
  return 0;
}
