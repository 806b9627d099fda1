#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid/hid_device.h"

namespace hid {

// One in-process HID device of the virtual back end: tests feed it input reports, read what the
// program wrote to it, and may let it answer each write. Shared by the back end, its open channels
// and the test; any thread.
class VirtualHidDevice {
 public:
  // Given one written report (report id first), the input report to answer with; empty: none.
  using Responder = std::function<std::vector<uint8_t>(const std::vector<uint8_t>& written)>;

  explicit VirtualHidDevice(DeviceInfo info);
  ~VirtualHidDevice();
  VirtualHidDevice(const VirtualHidDevice&) = delete;
  VirtualHidDevice& operator=(const VirtualHidDevice&) = delete;

  const DeviceInfo& Info() const { return info_; }
  // Queues one input report.
  void Feed(std::vector<uint8_t> report);
  void SetResponder(Responder responder);
  // Makes every write fail from now on.
  void FailWrites(bool fail);
  // Makes every open fail from now on, as a node the user has no access to.
  void RefuseOpens(bool refuse);
  // The reports written so far, each with its report id first.
  std::vector<std::vector<uint8_t>> Written();
  bool IsOpen();

 private:
  friend class VirtualHid;
  friend class VirtualChannel;
  void MarkRemoved();
  void WakeLocked();

  const DeviceInfo info_;
  std::mutex mutex_;
  std::vector<std::vector<uint8_t>> reports_;  // waiting input reports, oldest first
  std::vector<std::vector<uint8_t>> written_;
  Responder responder_;
  bool failWrites_ = false;
  bool refuseOpens_ = false;
  bool removed_ = false;
  int openCount_ = 0;
  bool grabbed_ = false;  // an open channel holds the device's grab, as one process can
  int wakeFd_ = -1;       // eventfd: non-zero while a report or the removal waits
};

// The virtual back end: devices plugged in and out by the test, USB devices that are merely
// present, and a monitor that reports each plug and unplug. Install it with
// InstallBackendForTesting. Any thread.
class VirtualHid : public Backend {
 public:
  VirtualHid();
  ~VirtualHid() override;

  // Plugs a device in (an arrival event follows); returns it for feeding.
  std::shared_ptr<VirtualHidDevice> Plug(DeviceInfo info);
  // Unplugs it: its open channels see the removal, and a removal event follows.
  void Unplug(const std::shared_ptr<VirtualHidDevice>& device);
  // A USB device that is present but is no HID device.
  void AddUsbDevice(uint16_t vendorId, uint16_t productId);

  std::vector<DeviceInfo> Enumerate() override;
  std::unique_ptr<Channel> Open(const std::string& path, bool grab, DeviceInfo* info) override;
  bool IsUsbDevicePresent(uint16_t vendorId, uint16_t productId) override;
  std::unique_ptr<Monitor> StartMonitor() override;

  // Whether the last Open of the path got the grab it asked for: as on a real device, a second grab
  // is refused while another open channel holds one.
  bool GrabbedForTesting(const std::string& path);

 private:
  class VirtualMonitor;
  void PostEvent(bool arrived, const std::string& name);

  std::mutex mutex_;
  std::vector<std::shared_ptr<VirtualHidDevice>> devices_;
  std::vector<std::pair<uint16_t, uint16_t>> usbDevices_;
  std::vector<VirtualMonitor*> monitors_;
  std::vector<std::pair<std::string, bool>> grabs_;
};

}  // namespace hid
