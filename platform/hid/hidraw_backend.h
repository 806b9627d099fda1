#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/hid/hid_device.h"

namespace hid {

// HID devices through the kernel's hidraw nodes. Identity comes from sysfs below `sysfsRoot`:
// vendor and product from the HID device's uevent (HID_ID), usage page and usage from its
// report_descriptor, manufacturer, product text and version from the USB device above its
// interface. A node is opened by `openNode` ("hidraw0", "input/event3"), which tests replace with
// one end of a socket pair. Arrival and removal come from udev's monitor (the kernel's where no
// udevd runs). Any thread.
class HidrawBackend : public Backend {
 public:
  // Opens "/dev/<name>" read-write, non-blocking; -1 on failure.
  using NodeOpener = std::function<int(const std::string& name)>;

  explicit HidrawBackend(std::string sysfsRoot, NodeOpener openNode = nullptr);

  std::vector<DeviceInfo> Enumerate() override;
  std::unique_ptr<Channel> Open(const std::string& path, bool grab, DeviceInfo* info) override;
  bool IsUsbDevicePresent(uint16_t vendorId, uint16_t productId) override;
  std::unique_ptr<Monitor> StartMonitor() override;

  // The identity of the hidraw node `name` ("hidraw0"); false when sysfs does not give all of it.
  [[nodiscard]] bool ReadIdentity(const std::string& name, DeviceInfo* info) const;

 private:
  // The evdev nodes ("input/event3") that belong to the HID device of hidraw node `name`.
  std::vector<std::string> EventNodes(const std::string& name) const;

  std::string root_;
  NodeOpener openNode_;
};

// A channel on a descriptor that gives one report per read (a hidraw node, or a SOCK_SEQPACKET
// socket in tests). Owns `fd` and the grabbed descriptors, closing them when destroyed.
std::unique_ptr<Channel> MakeFdChannel(int fd, std::vector<int> grabbed);

}  // namespace hid
